#pragma once
// Builds the parenthesised column list of a create statement, "([a] INTEGER, [b] TEXT)".

#include <string>
#include <vector>

namespace tarq {

// Builds the parenthesised column list of a create statement, "([a] INTEGER, [b] TEXT)": the
// first column with the given declaration, every further column as TEXT.
std::string composeColumnList(const std::string& firstColumn, const std::string& firstDeclaration,
                              const std::vector<std::string>& textColumns);

} // namespace tarq
