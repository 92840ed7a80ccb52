#include "platform/someip/CallRecord.h"

#include <deque>
#include <mutex>

namespace someip {
namespace {

constexpr std::size_t kKeptCalls = 1000;

std::mutex gMutex;
std::deque<std::string> gCalls;

} // namespace

void recordCall(std::string call)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.push_back(std::move(call));
    if (gCalls.size() > kKeptCalls) {
        gCalls.pop_front();
    }
}

std::vector<std::string> recordedCalls()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return {gCalls.begin(), gCalls.end()};
}

void clearRecordedCalls()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.clear();
}

} // namespace someip
