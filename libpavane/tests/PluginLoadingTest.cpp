// Tests of loading the media plug-in, run in a probe process.

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the probe with the plug-in folder `variant` on the loader's search path ("none": a
// folder without a plug-in) and answers its result lines.
std::vector<std::string> probe(const std::string& variant, const std::string& mode,
                               const std::vector<std::string>& environment = {})
{
    zorv::test::TempDir empty;
    std::vector<std::string> settings = environment;
    settings.push_back("LD_LIBRARY_PATH=" + (variant == "none" ? empty.path() : std::string(PAVANE_TEST_PLUGINS) + "/" + variant));
    zorv::test::ChildProcess child(PAVANE_PLUGIN_PROBE, {mode}, settings);
    const auto status = child.waitForExit();
    EXPECT_TRUE(status && status->exited && status->code == 0) << child.output();
    std::vector<std::string> results;
    for (const std::string& line : child.lines()) {
        if (line.rfind("audio ", 0) == 0 || line.rfind("screen ", 0) == 0) {
            results.push_back(line);
        }
    }
    return results;
}

TEST(MediaPluginLoading, StatusesAndControlsPerPlugin)
{
    const struct {
        const char* variant;
        std::vector<std::string> loader;
        std::vector<std::string> manager;
    } kCases[] = {
        {"none",
         {"audio status=-6718 control=base", "screen status=-6718 control=base"},
         {"audio control=base", "screen control=base"}},
        {"AudioOnly",
         {"audio status=0 control=plugin", "screen status=-6734 control=base"},
         {"audio control=plugin", "screen control=base"}},
        {"Both",
         {"audio status=0 control=plugin", "screen status=0 control=plugin"},
         {"audio control=plugin", "screen control=plugin"}},
        // A factory that makes nothing: the manager puts the base control in its place.
        {"EmptyAudio",
         {"audio status=0 control=empty", "screen status=0 control=plugin"},
         {"audio control=base", "screen control=plugin"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(probe(c.variant, "loader"), c.loader) << c.variant;
        EXPECT_EQ(probe(c.variant, "manager"), c.manager) << c.variant;
    }
}

TEST(MediaPluginLoading, ManagerStartWritesVersionsAndFallbacksToTheTraceFile)
{
    zorv::test::TempDir dir;
    const std::string logFile = dir.file("trace.log");
    probe("none", "manager", {"PLUMEX_LOG_FILE=" + logFile});
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* expected : {"CarPlayContextManager: CarPlay engine version CarPlay.",
                                 "CarPlayContextManager: AirPlay source version 320.17.7",
                                 "initAudioControl: DLL is not loaded. Base class will be constructed.",
                                 "initScreenControl: DLL is not loaded. Base class will be constructed."}) {
        EXPECT_NE(text.str().find(expected), std::string::npos) << expected << "\n" << text.str();
    }
}

} // namespace
