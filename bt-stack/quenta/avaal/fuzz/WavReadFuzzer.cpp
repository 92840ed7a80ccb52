// Feeds arbitrary files to the WAV reader: the header checks of WavReadStart, then every part of
// files stored back to back through WavRead16, as an application replays a recording.
#include <quenta/qjlog.h>
#include <quenta/wav.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Harness {
    Harness()
    {
        // The reader's refusals are logged; the fuzzer's output stays its own.
        QJLOG_SetOutputMask(0);
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir != nullptr ? dir : "/tmp") + "/wav-fuzz-" + std::to_string(getpid()) + ".wav";
    }
    ~Harness() { std::remove(path.c_str()); }
    std::string path;
};

Harness& harness()
{
    static Harness h;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = harness().path;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    WavStream_t stream;
    if (WavReadStart(&stream, path.c_str())) {
        int16_t samples[256];
        // Every sample a file of this size can hold, and one read more: a reader that never ends
        // is a fault the fuzzer finds as a timeout.
        for (size_t reads = 0; reads <= size / 2 + 1 && WavRead16(&stream, samples, 256) == 256; ++reads) {
        }
        WavReadFinish(&stream);
    }
    return 0;
}
