#pragma once
// The complete result of one query, held in memory as text cells.

#include <cstddef>
#include <string>
#include <vector>

namespace tarq {

// It never refers back to the connection, so it stays valid after the database is closed.
class SimpleCursor {
public:
    struct DataType {
        std::vector<std::string> mValues;
    };

    std::size_t size() const { return mRows.size(); }

    // Position of the first column with exactly this name; -1 for an empty or unknown name.
    int getColumnIndex(const std::string& column) const;
    // The named column's cell of every row; false (and an empty list) when there is none.
    bool getValues(const std::string& column, std::vector<std::string>& values) const;
    // Appends every row's cells; true when at least one row holds a cell.
    bool getValues(std::vector<std::vector<std::string>>& rows) const;
    // Whether any cell of any row equals the value; false for an unknown column.
    bool findValue(const std::string& column, const std::string& value) const;

    void insertColumn(const std::string& column);
    void insertRow(const std::vector<std::string>& row);

private:
    std::vector<std::string> mColumnNames;
    std::vector<DataType> mRows;
};

} // namespace tarq
