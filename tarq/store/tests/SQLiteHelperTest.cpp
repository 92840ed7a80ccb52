// Tests of SQLiteHelper.
#include "testsupport/LogMatchers.h"
#include "tarq/store/sqlite/SQLiteHelper.h"

#include "platform/plumex/LogCapture.h"
#include "tarq/store/sqlite/DatabaseFileCheck.h"
#include "tarq/store/tests/StoreTestSupport.h"
#include "testsupport/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sqlite3.h>

namespace tarq {
namespace {

using test::RawDb;

// Each test here drives one SQLiteHelper on a new database file that holds an empty table t, then
// checks the outcome. What the helper reports comes from its return codes and cursors; what really
// reached the file is read through RawDb, a separate connection, so a write not yet committed does
// not show there. The last tests, in the StoreSqliteHelperClosed suite, leave this fixture aside
// and use helpers that are closed, fail to open or are reopened.
class StoreSqliteHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("helper.db");
        ASSERT_TRUE(helper.openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        ASSERT_EQ(0, helper.executeSql("CREATE TABLE t ([id] INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "[name] TEXT, [value] TEXT) ;",
                                       true));
    }

    // Counts through a second connection, so rows of a transaction the helper still has open are
    // left out. The tests of transactions and units depend on this.
    int rowCount() { return static_cast<int>(RawDb(path).rows("SELECT * FROM t").size()); }

    zorv::test::TempDir dir;
    std::string path;
    // Declared last, so it is destroyed first: the connection goes before the directory object
    // that holds its file.
    SQLiteHelper helper;
};

TEST_F(StoreSqliteHelper, ValuesHoldingSqlAreStoredAndMatchedExactly)
{
    const std::vector<std::string> values = {
        "Anna's iPhone",
        "x'); DROP TABLE t; --",
        "a; DELETE FROM t",
        "DATETIME('now','localtime')",
        "\"quoted\" and ? marks",
        "",
    };
    for (const std::string& value : values) {
        // Starts at -1, an id the table does not hand out, so the comparison below cannot pass
        // unless insert sets it.
        int rowId = -1;
        ASSERT_EQ(0, helper.insert("t", {"name", "value"}, {value, "v"}, true, &rowId)) << value;
        // The values all differ, so looking one up by name must give exactly the row just written.
        // This covers the value as a condition as well as stored text.
        auto cursor = helper.query("t", {"id", "name"}, WHERE_CONDITION_NONE, {"name"}, {value});
        ASSERT_TRUE(cursor) << value;
        std::vector<std::string> ids;
        ASSERT_TRUE(cursor->getValues("id", ids)) << value;
        EXPECT_EQ(std::vector<std::string>{std::to_string(rowId)}, ids) << value;
        std::vector<std::string> names;
        cursor->getValues("name", names);
        EXPECT_EQ(value, names.front());
    }
    EXPECT_TRUE(helper.isTableExist("t"));
    // Six values, six rows: neither the DROP nor the DELETE inside the texts was run.
    EXPECT_EQ(static_cast<int>(values.size()), rowCount());
}

TEST_F(StoreSqliteHelper, RowsUnderAKeyAreWrittenAsSingleInsertsWriteThemAndStopAtAFailure)
{
    ASSERT_EQ(0, helper.executeSql("CREATE TABLE k ([key] INTEGER, [name] TEXT, [value] TEXT) ;", true));
    const std::vector<std::vector<std::string>> rows = {
        {"x'); DROP TABLE t; --", "1"}, {"DATETIME('now','localtime')", "007"}, {"", "? marks"}};
    const std::string insertSql = SQLiteHelper::insertText("k", {"key", "name", "value"});
    // The statement has three values: the key 7 is given once for the whole call, and each row
    // supplies the other two texts.
    ASSERT_EQ(0, helper.insertRows(insertSql, 7, rows));
    for (const std::vector<std::string>& row : rows) {
        ASSERT_EQ(0, helper.insert("k", {"key", "name", "value"}, {"7", row[0], row[1]}, true, nullptr));
    }
    RawDb raw(path);
    // In rowid order the three rows of insertRows come first, then the same three written one by
    // one, so both ways must give equal text in equal order.
    EXPECT_EQ((std::vector<std::vector<std::string>>{rows[0], rows[1], rows[2], rows[0], rows[1], rows[2]}),
              raw.rows("SELECT name, value FROM k ORDER BY rowid"));
    // The key is the integer itself, as the column's affinity makes of the text; the texts stay texts.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"integer", "7", "text"}}),
              raw.rows("SELECT DISTINCT typeof(key), key, typeof(value) FROM k"));

    // A row the table refuses ends the call; the rows after it are not written.
    ASSERT_TRUE(raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON k WHEN NEW.name = 'refused' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    EXPECT_NE(0, helper.insertRows(insertSql, 100, {{"a", "1"}, {"refused", "2"}, {"c", "3"}}));
    // Row "a" stays although the call failed: insertRows does not undo the rows before a refused
    // one. A caller that needs all or none has to put the call inside a transaction or unit of its
    // own.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"a"}}), raw.rows("SELECT name FROM k WHERE key = 100"));
}

TEST_F(StoreSqliteHelper, OnlyTheLocalTimeMarkerBecomesTheTimeOfTheWrite)
{
    ASSERT_EQ(0, helper.insert("t", {"name", "value"}, {"marker", SqlValue::localTimeNow()}, true, nullptr));
    // The same time expression given as plain text is data and must come back letter for letter;
    // only the SqlValue marker asks for the clock.
    ASSERT_EQ(0, helper.insert("t", {"name", "value"}, {"text", kDateTimeNowLocal}, true, nullptr));
    RawDb raw(path);
    const std::regex dateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    EXPECT_TRUE(std::regex_match(raw.value("SELECT value FROM t WHERE name = 'marker'"), dateTime));
    EXPECT_EQ(kDateTimeNowLocal, raw.value("SELECT value FROM t WHERE name = 'text'"));
    int rowId = -1;
    // The third argument of insertText names a column that the statement fills with the local time
    // itself, so the row supplies one text, for name, and none for value.
    ASSERT_EQ(0, helper.insertRow(SQLiteHelper::insertText("t", {"name"}, "value"), {"kept"}, true, &rowId));
    EXPECT_EQ(std::to_string(rowId), raw.value("SELECT id FROM t WHERE name = 'kept'"));
    EXPECT_TRUE(std::regex_match(raw.value("SELECT value FROM t WHERE name = 'kept'"), dateTime));

    // This row held the plain text until now, so a date in it can only come from the marker
    // working in an update too.
    ASSERT_EQ(0, helper.update("t", {"value"}, {SqlValue::localTimeNow()}, WHERE_CONDITION_NONE,
                               {"name"}, {"text"}, true));
    EXPECT_TRUE(std::regex_match(raw.value("SELECT value FROM t WHERE name = 'text'"), dateTime));
}

// A call whose column and value lists do not fit together. It returns the helper's result, which
// must not be 0; the name is printed when a check fails.
struct MismatchCase {
    const char* name;
    std::function<int(SQLiteHelper&)> call;
};

TEST_F(StoreSqliteHelper, MismatchedListsAreRefusedAndChangeNothing)
{
    // Three rows marked "keep" are what each refused call must leave as they are. The cases share
    // the table, so a change made by one would fail the later ones too.
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_EQ(0, helper.insert("t", {"name", "value"}, {name, "keep"}, true, nullptr));
    }
    const std::vector<MismatchCase> cases = {
        {"update with more columns than values",
         [](SQLiteHelper& h) {
             return h.update("t", {"name", "value"}, {"x"}, WHERE_CONDITION_NONE, {"name"}, {"a"}, true);
         }},
        {"update whose where lists differ",
         [](SQLiteHelper& h) {
             return h.update("t", {"value"}, {"changed"}, WHERE_CONDITION_AND, {"name", "value"}, {"a"}, true);
         }},
        {"update whose where values lack their column",
         [](SQLiteHelper& h) { return h.update("t", {"value"}, {"changed"}, WHERE_CONDITION_NONE, {}, {"a"}, true); }},
        {"delete whose where lists differ",
         [](SQLiteHelper& h) {
             // A condition without its value must not turn into no condition, which would empty
             // the table.
             return h.deleteRecord("t", WHERE_CONDITION_NONE, {"name"}, {}, DeleteOptions().InTransaction());
         }},
        {"delete whose clause lacks a value",
         [](SQLiteHelper& h) {
             // SQLite reads a parameter without a value as NULL, so if this ran, name = 'a' would
             // still match and delete a row. The count has to be compared before the statement
             // runs.
             return h.deleteRecord("t", "WHERE name = ? OR name = ?", {"a"}, DeleteOptions().InTransaction());
         }},
        {"insert with fewer values",
         [](SQLiteHelper& h) {
             return h.insert("t", {"name", "value"}, {"only"}, true, nullptr);
         }},
        {"rows of which the last is short",
         [](SQLiteHelper& h) {
             // The first row fits its statement, yet it must not stay either. That differs from a
             // row refused by the table itself, where the rows before it remain.
             return h.insertRows(SQLiteHelper::insertText("t", {"id", "name", "value"}), 50, {{"x", "y"}, {"only"}});
         }},
        {"a row with more texts than its statement's values",
         [](SQLiteHelper& h) {
             return h.insertRow(SQLiteHelper::insertText("t", {"name", "value"}), {"x", "y", "z"}, true, nullptr);
         }},
    };
    for (const MismatchCase& mismatch : cases) {
        EXPECT_NE(0, mismatch.call(helper)) << mismatch.name;
        RawDb raw(path);
        // The count of "keep" shows an update or delete that got through; the count of all rows
        // below shows an insert.
        EXPECT_EQ("3", raw.value("SELECT COUNT(*) FROM t WHERE value = 'keep'")) << mismatch.name;
        EXPECT_EQ(3, rowCount()) << mismatch.name;
    }
    // A query with mismatched lists gives no cursor at all, rather than the whole table or an
    // empty result.
    auto cursor = helper.query("t", {}, WHERE_CONDITION_NONE, {"name"}, {});
    EXPECT_FALSE(cursor);
}

TEST_F(StoreSqliteHelper, StatementWithItsOwnFlagNeverEndsTheCallersTransaction)
{
    // The statements below pass the flag that asks for a transaction of their own. As one is
    // already open they must join it, since a commit by any of them would put the earlier rows
    // beyond the caller's rollback.
    ASSERT_EQ(0, helper.transaction());
    ASSERT_EQ(0, helper.insert("t", {"name"}, {"inside"}, true, nullptr));
    ASSERT_EQ(0, helper.executeSql("INSERT INTO t (name) VALUES ('raw') ;", true));
    ASSERT_EQ(0, helper.deleteRecord("t", WHERE_CONDITION_NONE, {"name"}, {"nothing"},
                                     DeleteOptions().InTransaction().ResettingSequence()));
    // A failing statement inside undoes itself only.
    EXPECT_NE(0, helper.insert("missing_table", {"name"}, {"x"}, true, nullptr));
    // Succeeds only if the transaction is still open: SQLite reports an error for a rollback with
    // none active.
    ASSERT_EQ(0, helper.rollback());
    EXPECT_EQ(0, rowCount());
}

TEST_F(StoreSqliteHelper, UnitStandsOrFallsAloneInsideTheCallersTransaction)
{
    // On its own a unit is a transaction: committed, its rows are there; rolled back, not.
    ASSERT_EQ(0, helper.beginUnit());
    // The insert's own flag must not commit here either, or rollbackUnit could not undo the same
    // kind of insert below.
    ASSERT_EQ(0, helper.insert("t", {"name"}, {"alone"}, true, nullptr));
    ASSERT_EQ(0, helper.commitUnit());
    EXPECT_FALSE(helper.isInTransaction());
    EXPECT_EQ(1, rowCount());
    ASSERT_EQ(0, helper.beginUnit());
    ASSERT_EQ(0, helper.insert("t", {"name"}, {"undone"}, true, nullptr));
    ASSERT_EQ(0, helper.rollbackUnit());
    EXPECT_FALSE(helper.isInTransaction());
    EXPECT_EQ(1, rowCount());

    // Inside a caller's transaction, a unit rolled back undoes only its own rows and one
    // committed ends nothing: the caller's commit decides for both.
    ASSERT_EQ(0, helper.transaction());
    ASSERT_EQ(0, helper.insert("t", {"name"}, {"caller"}, true, nullptr));
    ASSERT_EQ(0, helper.beginUnit());
    ASSERT_EQ(0, helper.insert("t", {"name"}, {"undone"}, true, nullptr));
    ASSERT_EQ(0, helper.rollbackUnit());
    ASSERT_EQ(0, helper.beginUnit());
    ASSERT_EQ(0, helper.insert("t", {"name"}, {"kept"}, true, nullptr));
    ASSERT_EQ(0, helper.commitUnit());
    EXPECT_TRUE(helper.isInTransaction());
    // Still only "alone": "caller" and "kept" wait for the outer commit, and the count's own
    // connection cannot see them yet.
    EXPECT_EQ(1, rowCount());
    ASSERT_EQ(0, helper.commit());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"alone"}, {"caller"}, {"kept"}}),
              RawDb(path).rows("SELECT name FROM t ORDER BY id"));
}

TEST_F(StoreSqliteHelper, FailedStatementInItsOwnTransactionLeavesNothing)
{
    // The first statement succeeds and the second names a table that does not exist. Both share
    // one transaction, so "first" must go as well.
    EXPECT_NE(0, helper.executeSql("INSERT INTO t (name) VALUES ('first') ; INSERT INTO nowhere VALUES (1) ;", true));
    EXPECT_EQ(0, rowCount());
    // The connection is usable afterwards: no transaction was left open.
    EXPECT_EQ(0, helper.insert("t", {"name"}, {"after"}, true, nullptr));
    EXPECT_EQ(1, rowCount());
}

TEST_F(StoreSqliteHelper, SequenceResetStartsIdsAgainAtOneInEveryDeleteForm)
{
    // Three ways to delete every row: no condition, empty condition lists, and a clause text that
    // both names satisfy.
    const std::vector<std::function<int(SQLiteHelper&)>> deletes = {
        [](SQLiteHelper& h) { return h.deleteRecord("t", DeleteOptions().InTransaction().ResettingSequence()); },
        [](SQLiteHelper& h) {
            return h.deleteRecord("t", WHERE_CONDITION_NONE, {}, {},
                                  DeleteOptions().InTransaction().ResettingSequence());
        },
        [](SQLiteHelper& h) {
            return h.deleteRecord("t", "WHERE name <> ?", {""}, DeleteOptions().InTransaction().ResettingSequence());
        },
    };
    for (std::size_t i = 0; i < deletes.size(); ++i) {
        for (const char* name : {"a", "b"}) {
            ASSERT_EQ(0, helper.insert("t", {"name"}, {name}, true, nullptr));
        }
        ASSERT_EQ(0, deletes[i](helper)) << i;
        // The table's entry in sqlite_sequence is set to 0, not removed. AUTOINCREMENT gives the
        // next row one more than this number, so id 1; without the reset it would be 3 after "a"
        // and "b".
        EXPECT_EQ("0", RawDb(path).value("SELECT seq FROM sqlite_sequence WHERE name = 't'")) << i;
        int rowId = -1;
        ASSERT_EQ(0, helper.insert("t", {"name"}, {"next"}, true, &rowId));
        EXPECT_EQ(1, rowId) << i;
        // Removes "next" and resets the ids, so the next form starts from an empty table.
        ASSERT_EQ(0, helper.deleteRecord("t", DeleteOptions().InTransaction().ResettingSequence()));
    }
}

TEST_F(StoreSqliteHelper, CellsAreTextWithUnknownForNullRealAndBlob)
{
    // The columns have no declared type, so SQLite keeps each value in its own storage class:
    // NULL, real, blob and two integers.
    RawDb(path).exec("CREATE TABLE cells (a, b, c, d, e) ; "
                     "INSERT INTO cells VALUES (NULL, 1.5, x'0102', 300, -1) ;");
    auto cursor = helper.query("cells");
    ASSERT_TRUE(cursor);
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(cursor->getValues(rows));
    // Only the integers become digits. NULL, 1.5 and the blob all read as "unknown", so a caller
    // cannot tell them apart.
    EXPECT_EQ((std::vector<std::string>{"unknown", "unknown", "unknown", "300", "-1"}), rows.at(0));
}

TEST_F(StoreSqliteHelper, EmptyResultKeepsColumnsAndHasNoRow)
{
    auto cursor = helper.query("t");
    // No matching row is not a failure: the cursor exists and knows its columns, while a failed
    // query gives none.
    ASSERT_TRUE(cursor);
    EXPECT_EQ(0u, cursor->size());
    EXPECT_EQ(1, cursor->getColumnIndex("name"));
    EXPECT_EQ(-1, cursor->getColumnIndex(""));
    // The old entry proves that getValues clears its output even when it returns false.
    std::vector<std::string> values{"stale"};
    EXPECT_FALSE(cursor->getValues("name", values));
    EXPECT_TRUE(values.empty());
    std::vector<std::vector<std::string>> rows;
    EXPECT_FALSE(cursor->getValues(rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(StoreSqliteHelper, WhereConditionsJoinPairsWithAndOrOr)
{
    for (const auto& pair : std::vector<std::pair<const char*, const char*>>{{"a", "1"}, {"a", "2"}, {"b", "2"}}) {
        ASSERT_EQ(0, helper.insert("t", {"name", "value"}, {pair.first, pair.second}, true, nullptr));
    }
    auto both = helper.query("t", {}, WHERE_CONDITION_AND, {"name", "value"}, {"a", "2"});
    auto either = helper.query("t", {}, WHERE_CONDITION_OR, {"name", "value"}, {"a", "2"});
    ASSERT_TRUE(both);
    ASSERT_TRUE(either);
    // Only (a, 2) meets both conditions. With OR all three rows match: (a, 1) by name, (b, 2) by
    // value and (a, 2) by both.
    EXPECT_EQ(1u, both->size());
    EXPECT_EQ(3u, either->size());
}

TEST_F(StoreSqliteHelper, InsertSetsTheRowIdOnlyOnSuccess)
{
    // A number the new table would not give, so the check after the failed insert shows that the
    // caller's variable was left alone.
    int rowId = 77;
    EXPECT_NE(0, helper.insert("t", {"nosuchcolumn"}, {"x"}, true, &rowId));
    EXPECT_EQ(77, rowId);
    EXPECT_EQ(0, helper.insert("t", {"name"}, {"x"}, true, &rowId));
    EXPECT_EQ(1, rowId);
    EXPECT_EQ(1, helper.getLastInsertRowId());
}

TEST_F(StoreSqliteHelper, TableExistenceIsAskedWithTheNameAsValue)
{
    plumex::LogCapture capture;
    EXPECT_TRUE(helper.isTableExist("t"));
    // Pasted into the SQL, this name would make the condition true for every row and report a
    // table that does not exist.
    EXPECT_FALSE(helper.isTableExist("t' OR '1'='1"));
    EXPECT_THAT(capture, zorv::test::Logged("no item attr:name"));
}

TEST_F(StoreSqliteHelper, IntegrityProbeSeparatesDatabasesFromOtherFiles)
{
    EXPECT_TRUE(helper.checkIntegrity());
    EXPECT_TRUE(isIntactDatabaseFile(path));
    const std::string garbage = dir.file("garbage.db");
    test::writeFile(garbage, std::string(4096, 'x'));
    EXPECT_FALSE(isIntactDatabaseFile(garbage));
    EXPECT_FALSE(isIntactDatabaseFile(dir.file("missing.db")));
    SQLiteHelper other;
    // Opening succeeds on a file of x's because SQLite does not read the content until it is first
    // needed. A successful open therefore says nothing about the file, and checkIntegrity has to
    // be asked.
    ASSERT_TRUE(other.openDatabase(garbage, SQLITE_OPEN_READWRITE));
    EXPECT_FALSE(other.checkIntegrity());
}

TEST_F(StoreSqliteHelper, KeptStatementsHoldNoLockAndFollowSchemaChanges)
{
    // This insert, the query and the delete leave statements of the helper that the later calls
    // repeat with the same text.
    ASSERT_EQ(0, helper.insert("t", {"name", "value"}, {"a", "1"}, false, nullptr));
    ASSERT_TRUE(helper.query("t", {}, WHERE_CONDITION_NONE, {"name"}, {"a"}));
    ASSERT_EQ(0, helper.deleteRecord("t", WHERE_CONDITION_NONE, {"name"}, {"none"}));

    // Another connection takes the whole file at once: no statement of the helper still reads.
    RawDb other(path);
    // With a busy timeout of 0 the exclusive lock is refused at once if the helper still holds a
    // read lock, so an unfinished statement fails here instead of being waited for.
    ASSERT_TRUE(other.exec("PRAGMA busy_timeout = 0 ; BEGIN EXCLUSIVE ; COMMIT ;"));
    // The table rebuilt in another shape is the one the same statement texts now reach.
    ASSERT_TRUE(other.exec("DROP TABLE t ; CREATE TABLE t ([name] TEXT, [value] TEXT, [extra] TEXT) ;"));
    // Same text as the first insert, but the table now lacks id and has extra. The statement must
    // be prepared against the new schema; the row with "1" went with the old table.
    ASSERT_EQ(0, helper.insert("t", {"name", "value"}, {"a", "2"}, false, nullptr));
    auto cursor = helper.query("t", {}, WHERE_CONDITION_NONE, {"name"}, {"a"});
    ASSERT_TRUE(cursor);
    EXPECT_EQ(2, cursor->getColumnIndex("extra"));
    std::vector<std::string> values;
    ASSERT_TRUE(cursor->getValues("value", values));
    EXPECT_EQ(std::vector<std::string>{"2"}, values);

    // The helper's own connection drops a table that its kept statements name.
    EXPECT_EQ(0, helper.executeSql("DROP TABLE t ;", true));
    // With the table gone, the same insert text has to fail rather than appear to work through a
    // statement kept from before.
    EXPECT_NE(0, helper.insert("t", {"name", "value"}, {"a", "3"}, false, nullptr));
    EXPECT_FALSE(helper.isTableExist("t"));
}

TEST(StoreSqliteHelperClosed, EveryOperationFailsQuietlyWithoutAConnection)
{
    plumex::LogCapture capture;
    SQLiteHelper helper;
    // Without a connection the int calls return 1, queries give an empty cursor pointer and
    // closeDatabase returns false, so callers get an ordinary failure and no crash.
    EXPECT_EQ(1, helper.executeSql("SELECT 1 ;", true));
    EXPECT_EQ(1, helper.insert("t", {"a"}, {"b"}, true, nullptr));
    EXPECT_FALSE(helper.query("t"));
    EXPECT_FALSE(helper.query("t", {}, WHERE_CONDITION_NONE, {"a"}, {"b"}));
    EXPECT_EQ(1, helper.close());
    EXPECT_THAT(capture, zorv::test::Logged("mDB is nullptr."));
    EXPECT_FALSE(helper.closeDatabase());
    EXPECT_THAT(capture, zorv::test::Logged("Already!!! DB was closed."));
}

TEST(StoreSqliteHelperClosed, FailedOpenLeavesNoHandle)
{
    zorv::test::TempDir dir;
    SQLiteHelper helper;
    // Without the CREATE flag a missing file is an error. SQLite usually hands out a handle even
    // when opening fails, so the helper has to release it and count as closed; the same object can
    // then open another file.
    EXPECT_FALSE(helper.openDatabase(dir.file("missing.db"), SQLITE_OPEN_READWRITE));
    EXPECT_FALSE(helper.isOpen());
    EXPECT_FALSE(helper.closeDatabase());
    EXPECT_TRUE(helper.openDatabase(dir.file("made.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    EXPECT_TRUE(helper.closeDatabase());
}

// Whether this process holds the file open.
bool openedByProcess(const std::string& path)
{
    // On Linux each entry here is a link to what a descriptor has open. The links hold absolute,
    // resolved paths, so the path asked about must have that form to match.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may be gone by the time its link is read. The error is then ignored, and
        // the empty path returned does not match.
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
            return true;
        }
    }
    return false;
}

TEST(StoreSqliteHelperClosed, ClosedConnectionLeavesNoOpenFileNorStatementBehind)
{
    zorv::test::TempDir dir;
    SQLiteHelper helper;
    // One helper opens both databases in turn and runs the same statement texts on each, so a
    // statement kept past the first close would show up in the second round.
    for (const std::string name : {"first.db", "second.db"}) {
        const std::string path = dir.file(name);
        ASSERT_TRUE(helper.openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        ASSERT_EQ(0, helper.executeSql("CREATE TABLE t ([name] TEXT) ;", true));
        ASSERT_EQ(0, helper.insert("t", {"name"}, {name}, false, nullptr));
        ASSERT_TRUE(helper.query("t"));
        ASSERT_TRUE(helper.closeDatabase());
        // Checked before RawDb opens the same file below, as that connection would hold a
        // descriptor of its own. An SQLite connection closed with statements left over can keep
        // its file open, which this would reveal.
        EXPECT_FALSE(openedByProcess(path)) << name;
        // Each database holds its own row only: no statement of the first reached the second.
        EXPECT_EQ((std::vector<std::vector<std::string>>{{name}}), RawDb(path).rows("SELECT name FROM t")) << name;
    }
}

} // namespace
} // namespace tarq
