#include <benchmark/benchmark.h>

#include <cstdlib>

// The daemon logs every post and expiry; the lines are formatted as in
// production, but only fatal ones are written, so that the terminal does not
// set the pace. PLUMEX_LOG_LEVEL given by the caller wins.
int main(int argc, char** argv) {
    setenv("PLUMEX_LOG_LEVEL", "fatal", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
