// The complete result of one query, held in memory as text cells.
#include "tarq/store/sqlite/SimpleCursor.h"

#include "tarq/store/log/StoreLog.h"

#include <algorithm>

namespace tarq {

// Names and rows are stored separately and tied together only by position: a lookup turns a name
// into the index of its first match, then reads that index in each row. A row may hold fewer cells
// than there are names, so the by-name readers check the index against each row.
int SimpleCursor::getColumnIndex(const std::string& column) const
{
    if (column.empty()) {
        return -1;
    }
    auto found = std::find(mColumnNames.begin(), mColumnNames.end(), column);
    if (found == mColumnNames.end()) {
        return -1;
    }
    return static_cast<int>(found - mColumnNames.begin());
}

bool SimpleCursor::getValues(const std::string& column, std::vector<std::string>& values) const
{
    values.clear();
    const int index = getColumnIndex(column);
    if (index < 0) {
        return false;
    }
    for (const DataType& row : mRows) {
        // A row too short for the column is skipped, not padded, so the list's positions need not
        // match row numbers.
        if (static_cast<std::size_t>(index) < row.mValues.size()) {
            values.push_back(row.mValues[static_cast<std::size_t>(index)]);
        }
    }
    // Also false for a known column when no row has a cell for it, as in an empty result.
    return !values.empty();
}

bool SimpleCursor::getValues(std::vector<std::vector<std::string>>& rows) const
{
    bool anyCell = false;
    for (const DataType& row : mRows) {
        rows.push_back(row.mValues);
        // Rows without cells are still appended but don't count here, nor does anything the
        // caller's list already held.
        anyCell = anyCell || !row.mValues.empty();
    }
    return anyCell;
}

bool SimpleCursor::findValue(const std::string& column, const std::string& value) const
{
    const int index = getColumnIndex(column);
    if (index < 0) {
        return false;
    }
    return std::any_of(mRows.begin(), mRows.end(), [&](const DataType& row) {
        return static_cast<std::size_t>(index) < row.mValues.size() &&
               row.mValues[static_cast<std::size_t>(index)] == value;
    });
}

void SimpleCursor::insertColumn(const std::string& column)
{
    if (column.empty()) {
        TARQ_LOG_START(TARQ_SQL_HELPER, DLT_LOG_ERROR, storeLineStart("[SQL3]", "insertColumn"), kErr,
                       "empty column is detected");
        // The placeholder keeps later names aligned with their cells: after "a", "", "b", the name
        // "b" stays at index 2 instead of sliding to 1.
        mColumnNames.emplace_back("unknown");
        return;
    }
    mColumnNames.push_back(column);
}

void SimpleCursor::insertRow(const std::vector<std::string>& row)
{
    mRows.push_back(DataType{row});
}

} // namespace tarq
