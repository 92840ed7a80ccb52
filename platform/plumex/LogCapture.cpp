/*
 * Keeps copies of printed lines for as long as a capture lives, from attaching in the constructor
 * to detaching in the destructor. Lines come in through add while the printing side holds the line
 * mutex; the readers and clear take that same mutex, so none of them may be called with it held.
 */
#include "platform/plumex/LogCapture.h"

#include "platform/plumex/CaptureRegistry.h"

namespace plumex {

LogCapture::LogCapture()
{
    detail::attachCapture(this);
}

LogCapture::~LogCapture()
{
    // Runs before mLines is destroyed, so a capture leaves the list while it can still take a
    // line.
    detail::detachCapture(this);
}

void LogCapture::add(const LogLine& line)
{
    // Called with the line mutex held.
    mLines.push_back(line);
}

std::vector<LogLine> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(detail::lineMutex());
    return mLines;
}

std::vector<std::string> LogCapture::texts() const
{
    std::lock_guard<std::mutex> lock(detail::lineMutex());
    std::vector<std::string> result;
    result.reserve(mLines.size());
    for (const LogLine& line : mLines) {
        result.push_back(line.text);
    }
    return result;
}

bool LogCapture::contains(const std::string& needle) const
{
    // Takes no lock itself: count does, and std::mutex cannot be locked twice by one thread.
    return count(needle) > 0;
}

std::size_t LogCapture::count(const std::string& needle) const
{
    std::lock_guard<std::mutex> lock(detail::lineMutex());
    std::size_t found = 0;
    for (const LogLine& line : mLines) {
        if (line.text.find(needle) != std::string::npos) {
            ++found;
        }
    }
    return found;
}

int LogCapture::levelOf(const std::string& needle) const
{
    std::lock_guard<std::mutex> lock(detail::lineMutex());
    for (const LogLine& line : mLines) {
        if (line.text.find(needle) != std::string::npos) {
            return line.level;
        }
    }
    return -1;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(detail::lineMutex());
    mLines.clear();
}

} // namespace plumex
