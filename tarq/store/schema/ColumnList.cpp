// Builds the parenthesised column list of a create statement, "([a] INTEGER, [b] TEXT)".
#include "tarq/store/schema/ColumnList.h"

namespace tarq {

std::string composeColumnList(const std::string& firstColumn, const std::string& firstDeclaration,
                              const std::vector<std::string>& textColumns)
{
    std::string list = "([" + firstColumn + "] " + firstDeclaration;
    for (const std::string& column : textColumns) {
        list += ", [" + column + "] TEXT";
    }
    return list + ")";
}

} // namespace tarq
