// A raw media dump for diagnosis.

#include "morvin/impl/media/HiCarDumpUtil.h"

#include "morvin/impl/MorvinLog.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace morvin {

// Appends blocks of media data to one file per instance, under a mutex. A start call stores the
// folder and path, each write then tests the trigger file and the size limit before it appends,
// and a stop call makes later writes return until the next start. The H.264 and PCM calls share
// this state and differ only in the trigger name.
HiCarDumpUtil mPCMDump;

void HiCarDumpUtil::start(const std::string& name, const std::string& directory)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState = kStarted;
    mDirectory = directory;
    // Joined without a separator, so the directory has to end in a slash: "/x/" and "a.pcm" give
    // "/x/a.pcm", while "/x" would give "/xa.pcm".
    mPath = directory + name;
    struct stat info{};
    if (::stat(directory.c_str(), &info) != 0 && ::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        MLOG(kLogFailure, "Failed to create the folder : [%s]", directory.c_str());
    }
}

void HiCarDumpUtil::startH264Dump(const std::string& name, const std::string& directory)
{
    start(name, directory);
}

void HiCarDumpUtil::startPCMDump(const std::string& name, const std::string& directory)
{
    start(name, directory);
}

void HiCarDumpUtil::write(const char* trigger, const std::uint8_t* bytes, std::size_t count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mState == kStopped || mState == kNotStarted) {
        return;
    }
    mState = kWriting;
    if (enableDump(mDirectory + trigger, mPath)) {
        dump(mPath, bytes, count);
    }
}

void HiCarDumpUtil::writeH264Dump(const std::uint8_t* bytes, std::size_t count)
{
    write("h264", bytes, count);
}

void HiCarDumpUtil::writePCMDump(const std::uint8_t* bytes, std::size_t count)
{
    write("pcm", bytes, count);
}

void HiCarDumpUtil::stopH264Dump()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mState = kStopped;
}

void HiCarDumpUtil::stopPCMDump()
{
    stopH264Dump();
}

bool HiCarDumpUtil::enableDump(const std::string& triggerPath, const std::string& filePath)
{
    struct stat info{};
    if (::stat(triggerPath.c_str(), &info) != 0) {
        return false;
    }
    if (::stat(filePath.c_str(), &info) != 0) {
        return true;
    }
    // Tested before the block is appended, so the last block may cross the limit: a file of
    // 10,485,759 bytes still takes 4,000 more and ends at 10,489,759.
    return static_cast<std::uint64_t>(info.st_size) < kMaxDumpBytes;
}

void HiCarDumpUtil::dump(const std::string& filePath, const std::uint8_t* bytes, std::size_t count)
{
    std::FILE* file = std::fopen(filePath.c_str(), "ab");
    if (file == nullptr) {
        MLOG(kLogFailure, "dump failed");
        return;
    }
    if (count > 0 && (std::fwrite(bytes, 1, count, file) != count || std::fflush(file) != 0)) {
        MLOG(kLogFailure, "audio write failed");
    }
    std::fclose(file);
}

} // namespace morvin
