// Counts every call the host makes into the kit, by operation name, for the tests.

#include "kit_record.h"

#include <stackkit/kit_control.h>

#include <map>
#include <mutex>
#include <string>

namespace stackkit {
namespace {

std::mutex recordMutex;
std::map<std::string, U32>& calls()
{
    static std::map<std::string, U32> counts;
    return counts;
}

} // namespace

void recordCall(const char* name)
{
    std::lock_guard<std::mutex> lock(recordMutex);
    ++calls()[name];
}

void forgetCalls()
{
    std::lock_guard<std::mutex> lock(recordMutex);
    calls().clear();
}

} // namespace stackkit

extern "C" U32 STACKKIT_CallCount(const char* name)
{
    std::lock_guard<std::mutex> lock(stackkit::recordMutex);
    const auto found = stackkit::calls().find(name);
    return found == stackkit::calls().end() ? 0 : found->second;
}
