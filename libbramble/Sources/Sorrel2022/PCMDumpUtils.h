#pragma once

// One raw PCM dump file of a signal, for diagnosis.

#include <fstream>
#include <string>

// One raw PCM dump file of a signal, owned by its user and used from one thread at a time.
class PCMDumpUtils {
public:
    PCMDumpUtils() = default;
    ~PCMDumpUtils() { stopPCMDump(); }
    PCMDumpUtils(const PCMDumpUtils&) = delete;
    PCMDumpUtils& operator=(const PCMDumpUtils&) = delete;

    // When `enable`, opens "<folder>/carplay_<name>_<Y>-<M>-<D>_<h>h<m>m<s>s.pcm" (local time,
    // numbers without leading zeros; the folder text is taken as it is).
    void startPCMDump(std::string name, std::string folder, bool enable);
    // Appends the bytes while the file is open; null or empty is ignored.
    void writePCMDump(const unsigned char* buffer, unsigned long length);
    void stopPCMDump();
    bool isOpen() const { return mFile.is_open(); }

    // The file name for `name` in `folder` at the local time `when`.
    static std::string dumpPath(const std::string& name, const std::string& folder, time_t when);

private:
    std::ofstream mFile;
};
