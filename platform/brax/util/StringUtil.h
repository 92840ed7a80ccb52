#pragma once

#include <string>
#include <vector>

namespace kelp::Util {

class StringUtil {
public:
    // Appends the parts of `text` between separators to `parts`; with `trim` each part loses
    // its leading and trailing white space. An empty text gives no part.
    static void split(const std::string& text, char separator, std::vector<std::string>& parts, bool trim);
    static void split(const std::string& text, const std::string& separator, std::vector<std::string>& parts,
                      bool trim);
    static std::string trim(const std::string& text);

    static std::string toString(int value);
    static std::string toString(long value);
    static std::string toString(unsigned int value);
    static std::string toString(unsigned long value);
    // Shortest text that reads back as the same number ("1.5", "0.1", "100").
    static std::string toString(double value);
};

} // namespace kelp::Util
