// Writes a raw PCM dump file of one signal.

#include "libbramble/Sources/Sorrel2022/PCMDumpUtils.h"

#include "libbramble/Sources/Sorrel2022/SorrelLog.h"

#include <ctime>

// localtime_r fills the caller's own tm, so no static buffer is shared between threads. tm_year
// counts from 1900 and tm_mon from 0: 124 and 2 come out as "2024-3".
std::string PCMDumpUtils::dumpPath(const std::string& name, const std::string& folder, time_t when)
{
    tm local{};
    localtime_r(&when, &local);
    return folder + "/carplay_" + name + "_" + std::to_string(local.tm_year + 1900) + "-" +
           std::to_string(local.tm_mon + 1) + "-" + std::to_string(local.tm_mday) + "_" +
           std::to_string(local.tm_hour) + "h" + std::to_string(local.tm_min) + "m" + std::to_string(local.tm_sec) +
           "s.pcm";
}

void PCMDumpUtils::startPCMDump(std::string name, std::string folder, bool enable)
{
    if (!enable) {
        return;
    }
    // Opening an ofstream that is already open fails, so a running dump is closed first. A call
    // with enable false returns above this and leaves a running dump going.
    stopPCMDump();
    const std::string path = dumpPath(name, folder, std::time(nullptr));
    // Names resolve to the second: restarting the same name and folder within one second truncates
    // the earlier file.
    mFile.open(path, std::ios::binary | std::ios::trunc);
    if (mFile.is_open()) {
        ILogUtils::printULog(&gLogCategory_PCMDumpUtils, kLogLevelInfo, "%s: create %s, fd = %p\n", "startPCMDump",
                             path.c_str(), static_cast<void*>(&mFile));
    } else {
        ILogUtils::printULog(&gLogCategory_PCMDumpUtils, kLogLevelError, "%s: CANNOT open pcm file.\n",
                             "startPCMDump");
    }
}

void PCMDumpUtils::writePCMDump(const unsigned char* buffer, unsigned long length)
{
    if (buffer == nullptr || length == 0 || !mFile.is_open()) {
        return;
    }
    mFile.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(length));
}

// Closing flushes what is still buffered; repeated calls do nothing.
void PCMDumpUtils::stopPCMDump()
{
    if (mFile.is_open()) {
        mFile.close();
    }
}
