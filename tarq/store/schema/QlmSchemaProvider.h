#pragma once
// Base of the table classes of the known-device database.

#include "common/LatestWorkThread.h"
#include "tarq/store/schema/ProviderResult.h"
#include "tarq/store/sqlite/DeleteOptions.h"
#include "tarq/store/sqlite/SQLiteHelper.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarq {

// Column list of the table that records the version of every table and of the database.
extern const std::string kSchemaTableSchema;

// It holds the one connection of the process, the per-table versions in table "schema", the
// version rules (migrate a table with its rows, rebuild it empty, reset the whole database),
// the integrity probe, the recovery from the "_bak" copy and the making of that copy, and the
// statements that change tables.
class QlmSchemaProvider {
public:
    // "[QlmSchemaProvider][operation] ": the start of the lines of the schema provider (TARQ_LOG).
    static std::string tag(const char* operation);

    QlmSchemaProvider(std::string directory, std::string fileName);
    QlmSchemaProvider();
    virtual ~QlmSchemaProvider();
    QlmSchemaProvider(const QlmSchemaProvider&) = delete;
    QlmSchemaProvider& operator=(const QlmSchemaProvider&) = delete;

    virtual void createProvider();
    // Opens the store as createProvider does, then runs `prepareTables` (the tables'
    // createProvider calls): the schema table and all the tables are created, or checked, in
    // one transaction.
    void prepareStore(const std::function<void()>& prepareTables);
    virtual bool resetProvider(const DeleteOptions& _options);
    virtual void checkTableVersion(const std::string& table, const std::string& schema,
                                   int version, bool& reset);
    virtual void changeTableVersion(const std::string& table, const std::string& schema,
                                    int fromVersion, int toVersion);
    virtual void resetTableVersion(const std::string& table, const std::string& schema,
                                   int version);
    virtual bool addNewColumnsForMigration(const std::string& table, int fromVersion,
                                           std::vector<std::string>& columns,
                                           std::vector<std::string>& values) = 0;

    bool isAvailableSchema() const;
    int openDatabase();
    int createDatabase();
    int closeDatabase();
    void checkDatabaseVersion();
    int setSchemaVersion(std::string _name, int _version, bool _created);
    int getSchemaVersion(std::string name, int& version);
    void checkDatabaseRecovery();
    // Refreshes the "_bak" copy; true when a checked copy replaced it. A copy that cannot be
    // refreshed is removed rather than kept out of date.
    bool doBackup();
    // The copy of a write transaction about to be committed: the database with the pending
    // change, as the connection sees it, in memory. Empty when the connection gives none; then
    // the old copy is removed at once, as it would bring back what the commit changes.
    DatabaseImage imageBeforeCommit();
    // Once the commit is done: the image becomes the "_bak" copy (an empty one: the committed
    // file is copied and checked instead), and then the database file is synced, on the worker's
    // thread and in place of such work it has not taken up yet. The committing thread never
    // waits for the disk; until the worker is done, a power loss leaves the copy and the file of
    // the earlier list, or the file half written, which the next start restores from the copy.
    void makeDurableBehind(zorv::LatestWorkThread& worker, DatabaseImage image);
    // The worker that syncs the open connection's file behind its writes; the connection is
    // closed only once its tasks are done, as they sync through it. The worker's owner takes it
    // back before the worker goes (a worker that is not the one set is left).
    static void syncBehindOn(zorv::LatestWorkThread& worker);
    static void stopSyncingBehindOn(const zorv::LatestWorkThread& worker);
    bool isDebug();

    // Table and column changes.
    E_QLM_PROVIDER_RESULT_e createTable(std::string _table, std::string _schema);
    int addColumn(std::string _table, std::string _column);
    int renameTable(std::string _oldTable, std::string _newTable);
    int removeTable(std::string _table);
    int changeTable(std::string _table, std::string _schema, bool _sameColumn);
    int renameColumm(std::string _table, std::string _oldColumn, std::string _newColumn);

    // File helpers.
    int sizeFile(std::string path);
    bool existFile(std::string path);
    bool removeFile(std::string path);
    bool copyFile(std::string _src, std::string _dest);
    bool readFile(std::string path, unsigned int _size, void* _buffer);

protected:
    static std::string backupPath() { return mDbFullPathName + "_bak"; }

    // The start-up of one table: the database first, then create the table and record its
    // version, or compare the recorded version with the class's. Read-only objects only open.
    void prepareTable(const std::string& table, const std::string& schema, int version);

    static std::unique_ptr<SQLiteHelper> mDbHelper;
    static zorv::LatestWorkThread* mSyncWorker;
    static bool mDbOpen;
    static std::string mDbFileName;
    static std::string mDbFullPathName;
    static int mIsDebug;
    static bool mIsCheckedDbFile;

    bool mReadOnly;

private:
    // The two halves of createProvider: open, check and if need be recover or create the
    // database; then create the schema table or check its version.
    void openStore();
    void prepareSchemaTable();
    int openWithFlags(int flags, const char* operation, const char* failText);
    // Restores the database from its backup, or starts it empty; `reason` opens the error line.
    void recoverDamagedDatabase(const char* reason);
    // False when the open database holds none of the store's tables; a database that cannot be
    // asked counts as holding them, and is left to the checks of its own.
    bool holdsStoreTables();
    bool copyDatabaseFile(const std::string& source, const std::string& destination);
    bool writeTemporaryCopy(const std::string& source, const std::string& temporary);
    bool writeTemporaryImage(const DatabaseImage& image, const std::string& temporary);
    // Renames the complete copy into place and syncs the directory.
    bool installCopy(const std::string& temporary, const std::string& destination);
    // Writes the image as the new "_bak" copy; false when the old one stays.
    bool installBackupImage(const DatabaseImage& image);
    void removeStaleBackup();
    void removeJournalFiles(const std::string& database);
};

} // namespace tarq
