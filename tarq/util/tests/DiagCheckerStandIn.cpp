// A test stand-in for the diagnostic checker.
#include "tarq/util/tests/DiagCheckerStandIn.h"

#include <mutex>
#include <set>

#include "tarq/handlers/diag/QlmDiagChecker.h"

namespace {

// Answers support questions from a set that setSupported() edits and records each question for
// asked(), with one mutex guarding both process-wide containers.
std::mutex gMutex;
std::set<uint32_t> gDisabled;
// Keeps repeated questions and is not cleared between tests of one process, so a test should
// compare with the record it saw before acting.
std::vector<uint32_t> gAsked;

} // namespace

namespace diag_stand_in {

void setSupported(uint32_t technology, bool supported)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (supported) {
        gDisabled.erase(technology);
    } else {
        gDisabled.insert(technology);
    }
}

std::vector<uint32_t> asked()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gAsked;
}

} // namespace diag_stand_in

QlmDiagChecker& QlmDiagChecker::getInstance()
{
    static QlmDiagChecker instance;
    return instance;
}

QlmDiagChecker::QlmDiagChecker() = default;

QlmDiagChecker::~QlmDiagChecker() = default;

bool QlmDiagChecker::getSupportedPP(uint32_t _technology)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gAsked.push_back(_technology);
    return gDisabled.count(_technology) == 0;
}
