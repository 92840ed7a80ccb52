#pragma once

// A raw media dump for diagnosis (the H.264 stream, or a PCM stream): appended to a file only
// while the dump folder holds the trigger ("h264" or "pcm") and the file is below 10 MiB, so a
// dump is switched on and off from outside and never fills the disk.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace morvin {

class HiCarDumpUtil {
public:
    static constexpr std::uint64_t kMaxDumpBytes = 10 * 1024 * 1024;

    void startH264Dump(const std::string& name, const std::string& directory);
    void startPCMDump(const std::string& name, const std::string& directory);
    void writeH264Dump(const std::uint8_t* bytes, std::size_t count);
    void writePCMDump(const std::uint8_t* bytes, std::size_t count);
    void stopH264Dump();
    void stopPCMDump();

    // The trigger exists and the file is missing or still below the limit.
    static bool enableDump(const std::string& triggerPath, const std::string& filePath);
    static void dump(const std::string& filePath, const std::uint8_t* bytes, std::size_t count);

private:
    void start(const std::string& name, const std::string& directory);
    void write(const char* trigger, const std::uint8_t* bytes, std::size_t count);

    enum State { kNotStarted = -1, kStarted = 0, kWriting = 1, kStopped = 2 };
    // Guards the path, the file and the state: taken by the thread that writes a dump and by
    // the ones that start and stop it; a leaf.
    std::mutex mMutex;
    std::string mPath;
    std::string mDirectory;
    State mState = kNotStarted;
};

// The audio handler's dump of what goes to the speakers.
extern HiCarDumpUtil mPCMDump;

} // namespace morvin
