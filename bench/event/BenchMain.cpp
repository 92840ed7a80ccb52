#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The daemon logs every post and expiry. The figures are taken at the level a head unit runs
// at in the car, warnings and errors, with the lines going to a file as the daemon's do
// (scripts/bench names one; otherwise a temporary file, removed at the end). PLUMEX_LOG_LEVEL and PLUMEX_LOG_FILE given
// by the caller win. Set before any static object logs its first line.
struct BenchTraceSettings {
    BenchTraceSettings() {
        setenv("PLUMEX_LOG_LEVEL", "warning", 0);
        if (std::getenv("PLUMEX_LOG_FILE") != nullptr) {
            return;
        }
        char pattern[] = "/tmp/bench_event_trace.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
            mPath = pattern;
            setenv("PLUMEX_LOG_FILE", pattern, 1);
        }
    }
    ~BenchTraceSettings() {
        if (!mPath.empty()) {
            unlink(mPath.c_str());
        }
    }
    std::string mPath;
};
__attribute__((init_priority(101))) BenchTraceSettings gTraceSettings;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
