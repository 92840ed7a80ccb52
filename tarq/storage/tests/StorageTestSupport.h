#pragma once
// Support of the storage tests: tables of labelled parameterised cases.

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <list>
#include <string>
#include <sys/types.h>
#include <vector>

#include "common/Device.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/DevShmMetaInfo.h"

namespace storagetest {

// Base of every table of parameterised cases: tests are named and printed by the label.
struct LabelledCase {
    const char* label;
};

std::ostream& operator<<(std::ostream& out, const LabelledCase& labelled);

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.label;
    }
};

// A record with its id and bytes that differ from record to record, secrets included.
DEVICE makeDevice(const std::string& id, unsigned seed);
std::list<DEVICE> makeDevices(unsigned count, const std::string& prefix = "dev");
std::string deviceId(const DEVICE& device);
bool sameBytes(const DEVICE& a, const DEVICE& b);

// Descriptors as the daemon and the readers set them up, on this test process's names.
DevShmInfo knownFileInfo();
DevShmInfo discoveredRecordsInfo();
DevShmInfo discoveredMetaInfo();

// The meta block and the object sizes as another process sees them, read without any lock.
DevShmMetaInfo rawMeta();
void writeRawMeta(const DevShmMetaInfo& meta);
long objectSize(const std::string& shmName);
// Blocks of 512 bytes the system holds for the object's bytes.
long objectBlocks(const std::string& shmName);
long fileSize(const std::string& path);
mode_t objectMode(const std::string& shmName);
mode_t fileMode(const std::string& path);

// Runs body in a forked process. What the body writes to the descriptor it is given comes
// back as output; its return value becomes the exit code. Empty output and code -1 when the
// child did not end within the limit (it is then killed).
struct ChildResult {
    int exitCode = -1;
    bool signaled = false;
    std::string output;
};
ChildResult runInChild(const std::function<int(int outFd)>& body, int limitMs = 20000);

// Forks `children` processes that each run `child` (its answer is the exit code) and meanwhile
// calls step(n) here, n counting from 0, until every child has ended, a step answers false or
// the limit has passed; children still running then are killed. Exit code -1: a child that did
// not end normally. The steps come a millisecond apart, as the daemon's writes of a list come on
// its changes: a writer that wrote back to back without end would leave no reader a moment to
// copy in, and a reader gives up such a list after its longest wait.
struct RaceResult {
    bool stepsOk = true;
    int steps = 0;
    std::vector<int> exitCodes;
};
RaceResult raceChildren(int children, const std::function<int()>& child, const std::function<bool(int)>& step,
                        int limitMs = 120000);
void writeAll(int fd, const void* data, std::size_t length);

// Level of the first captured line whose whole text is `text`; -1 when there is none.
int levelOf(const plumex::LogCapture& capture, const std::string& text);

} // namespace storagetest
