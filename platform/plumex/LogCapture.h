#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plumex {

struct LogLine {
    int level;
    int channel;
    std::string text;
};

// Collects, in memory, every line printed while it exists, whatever the level threshold.
// Several captures may be alive at once; each sees every line.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // Texts of the captured lines, in order.
    std::vector<std::string> texts() const;
    bool contains(const std::string& needle) const;
    std::size_t count(const std::string& needle) const;
    // Level of the first captured line that holds the text; -1 when there is none.
    int levelOf(const std::string& needle) const;
    void clear();

    // Called by the print call for every line.
    void add(const LogLine& line);

private:
    std::vector<LogLine> mLines;
};

} // namespace plumex
