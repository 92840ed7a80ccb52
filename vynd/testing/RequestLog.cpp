// The simulated services' request log and the wait for a line in it.

#include "vynd/testing/RequestLog.h"

#include "testsupport/WaitFor.h"

namespace vyn::testing {

// Builds one text line per request, keeps the newest ones under mMutex and wakes the threads that
// wait for a line. Counting and waiting share countLocked, which needs mMutex held; the public
// calls take it themselves, so none of them may be called with it held.
void RequestLog::add(const std::string& method, const std::string& uri, const std::string& body)
{
    std::string line = method + " " + uri;
    if (!body.empty()) {
        line += " " + body;
    }
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mLines.push_back(line);
        if (mLines.size() > kKeptLines) {
            mLines.pop_front();
        }
        if (mEcho != nullptr) {
            *mEcho << line << std::endl;
        }
    }
    mAdded.notify_all();
}

std::vector<std::string> RequestLog::lines() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return std::vector<std::string>(mLines.begin(), mLines.end());
}

std::size_t RequestLog::count(const std::vector<std::string>& texts) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return countLocked(texts);
}

bool RequestLog::waitFor(const std::vector<std::string>& texts, std::size_t count) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Lines already kept are counted before the first wait, and the mutex is released while
    // waiting, so that add can get in. A count above kKeptLines can only time out.
    return mAdded.wait_for(lock, zorv::test::kEventLimit, [&] { return countLocked(texts) >= count; });
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mLines.clear();
}

std::size_t RequestLog::countLocked(const std::vector<std::string>& texts) const
{
    // With no texts given, every kept line counts.
    std::size_t found = 0;
    for (const std::string& line : mLines) {
        bool all = true;
        for (const std::string& text : texts) {
            all = all && line.find(text) != std::string::npos;
        }
        found += all ? 1 : 0;
    }
    return found;
}

} // namespace vyn::testing
