// Tests of reading the plug-in's debug configuration.

#include "libbramble/Sources/Sorrel2022/DebugUtils.h"
#include "libbramble/Sources/Sorrel2022/PCMDumpUtils.h"
#include "libbramble/Sources/Sorrel2022/ThreadDebugTracer.h"
#include "libpavane/tests/FrameworkLogRoute.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// DebugUtils is one instance for the whole process, so what a case reads stays behind for the next
// one. The cases therefore go through read(), which replaces the file and has the instance read it
// again, and the tear-down switches debug off.
class DebugConfiguration : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSettings.set("BRAMBLE_DEBUG_CONFIG", mDir.file("carplay.conf"));
        mSettings.set("BRAMBLE_DUMP_DIR", "/tmp/");
    }
    void TearDown() override
    {
        // Reading with the file gone turns debug off in the shared instance. This has to happen
        // here, while the setting still points at this case's directory. Other values may stay as
        // they were last read.
        std::remove(mDir.file("carplay.conf").c_str());
        DebugUtils::getInstance()->readConfig();
    }
    std::shared_ptr<const DebugValues> read(const std::string& text)
    {
        // Replaces the whole file, so keys of an earlier call do not remain in it. The temporary
        // stream closes it at the end of the statement, before it is read.
        std::ofstream(mDir.file("carplay.conf")) << text;
        auto debug = DebugUtils::getInstance();
        debug->readConfig();
        // Hands out the snapshot of this reading; a later reading makes a new one and leaves this
        // one as it is.
        return debug->values();
    }

    // Destroyed after the settings declared below it, so they are put back while the directory
    // exists.
    zorv::test::TempDir mDir;
    // This case's settings, put back as they were when it ends.
    zorv::test::ScopedSettings mSettings;
};

TEST_F(DebugConfiguration, KeysAreReadWithTheirTypesAndBounds)
{
    // Mixes valid values with edge cases: a key with nothing after its equals sign, a number out
    // of range, a negative number that is allowed, and two keys checked below that the text does
    // not contain.
    const auto values = read("debug = 1\n"
                             "mediaSynchronization = 1\n"
                             "pcmDump = 1\n"
                             "ecnrPcmDump = 0\n"
                             "ecnrDisable = 1\n"
                             "h264Dump = 1\n"
                             "gstLogLevel =\n"
                             "cinemoLogTarget = 300\n"
                             "cinemoLogLevel = -1\n"
                             "cinemoLogLayout = 4\n"
                             "decoderBufferingTest = 3\n"
                             "cinemoVideoDevice = /dev/video9\n"
                             "dumpFileLocation = /var/dump/\n");
    struct Case {
        const char* key;
        bool value;
        bool expected;
    };
    const Case flags[] = {
        {"debug", values->debug, true},
        {"mediaSynchronization", values->mediaSynchronization, true},
        {"pcmDump", values->pcmDump, true},
        {"ecnrPcmDump", values->ecnrPcmDump, false},
        {"ecnrDisable", values->ecnrDisable, true},
        {"h264Dump", values->h264Dump, true},
        {"traceTouchNScreen (missing)", values->traceTouchNScreen, false},
    };
    for (const Case& c : flags) {
        EXPECT_EQ(c.value, c.expected) << c.key;
    }
    // The empty value in the file does not give an empty string.
    EXPECT_EQ(values->gstLogLevel, "*:4");
    EXPECT_EQ(values->cinemoLogTarget, 0) << "outside its range, not taken";
    EXPECT_EQ(values->cinemoLogLevel, -1);
    EXPECT_EQ(values->cinemoLogLayout, 4);
    // This key is not in the text, so the value is the one that holds without it.
    EXPECT_EQ(values->cinemoLogSubset, "/");
    EXPECT_EQ(values->decoderBufferingTest, 3);
    EXPECT_EQ(values->cinemoVideoDevice, "/dev/video9");
    EXPECT_EQ(values->dumpFileLocation, "/var/dump/");
}

TEST_F(DebugConfiguration, EveryFlagIsReadAndLoggedUnderItsName)
{
    struct Flag {
        const char* key;
        const char* label; // as its log line names it
        // A pointer to the member, so one loop can check flags that are separate fields.
        bool DebugValues::*value;
    };
    // A flag's position decides whether it is on or off in a round, and its label may differ from
    // its key: printEstimateRate is logged as printEstimatedRate.
    const Flag flags[] = {
        {"mediaSynchronization", "mediaSynchronization", &DebugValues::mediaSynchronization},
        {"printEstimateRate", "printEstimatedRate", &DebugValues::printEstimateRate},
        {"pcmDump", "pcmDump", &DebugValues::pcmDump},
        {"ecnrPcmDump", "ecnrPcmDump", &DebugValues::ecnrPcmDump},
        {"ecnrDisable", "ecnrDisable", &DebugValues::ecnrDisable},
        {"nuanceEcnrDebug", "nuanceEcnrDebug", &DebugValues::nuanceEcnrDebug},
        {"h264Dump", "h264Dump", &DebugValues::h264Dump},
        {"gstLogEnable", "gstLogEnable", &DebugValues::gstLogEnable},
        {"traceTouchNScreen", "traceTouchNScreen", &DebugValues::traceTouchNScreen},
        {"cinemoDump", "cinemoDump", &DebugValues::cinemoDump},
        {"cinemoSwDecode", "cinemoSwDecode", &DebugValues::cinemoSwDecode},
        {"cinemoResHD", "cinemoResHD", &DebugValues::cinemoResHD},
    };
    // Every other flag on, so that a flag read under another's key shows.
    for (const bool first : {true, false}) {
        std::string text = "debug = 1\n";
        bool on = first;
        for (const Flag& flag : flags) {
            text += std::string(flag.key) + " = " + (on ? "1" : "0") + "\n";
            on = !on;
        }
        // Made anew in each round and before the reading, so the lines found below come from this
        // round's file.
        pavanetest::FrameworkLogRoute route;
        plumex::LogCapture log;
        const auto values = read(text);
        // Starts the alternation again, so that it runs in step with the one that wrote the text.
        on = first;
        for (const Flag& flag : flags) {
            EXPECT_EQ((*values).*flag.value, on) << flag.key;
            EXPECT_THAT(log, zorv::test::Logged(std::string("DebugUtils::readConfig: ") + flag.label + " : " +
                                                (on ? "true" : "false")));
            on = !on;
        }
    }
}

TEST_F(DebugConfiguration, DebugOffOrMissingLeavesTheOtherValuesAndNoFileTurnsDebugOff)
{
    auto first = read("debug = 1\npcmDump = 1\n");
    // The file does not name a location; the value equals the directory that SetUp puts into
    // BRAMBLE_DUMP_DIR.
    EXPECT_EQ(first->dumpFileLocation, "/tmp/");
    // With debug off the remaining keys are not taken over, so the 0 for pcmDump has no effect and
    // the 1 from before stays.
    auto second = read("debug = 0\npcmDump = 0\n");
    EXPECT_FALSE(second->debug);
    EXPECT_TRUE(second->pcmDump) << "kept from the read before";
    EXPECT_TRUE(first->debug) << "a snapshot never changes under its reader";

    // Turns debug on again, so that the false below can only come from the missing file.
    read("debug = 1\n");
    std::remove(mDir.file("carplay.conf").c_str());
    DebugUtils::getInstance()->readConfig();
    EXPECT_FALSE(DebugUtils::getInstance()->values()->debug);

    // A file that does not parse changes nothing.
    read("debug = 1\n");
    EXPECT_TRUE(read("this is not ini\n")->debug);
}

TEST(PCMDump, FileNameAndContent)
{
    tm when{};
    when.tm_year = 2024 - 1900;
    // Months count from 0 in a tm, so 7 is August and appears as 8 in the name. The name has no
    // leading zeros: five past nine and seven seconds becomes 9h5m7s.
    when.tm_mon = 7;
    when.tm_mday = 30;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    // Leaves it to mktime to find out whether summer time applies, so the local hour stays 9 in
    // whichever zone the test runs.
    when.tm_isdst = -1;
    // The double slash is expected: a separator is added even though the directory already ends in
    // one.
    EXPECT_EQ(PCMDumpUtils::dumpPath("N", "/tmp/", mktime(&when)), "/tmp//carplay_N_2024-8-30_9h5m7s.pcm");

    zorv::test::TempDir dir;
    PCMDumpUtils dump;
    // With the last argument false no file is opened; the count at the end confirms that none
    // named "off" was left.
    dump.startPCMDump("off", dir.path(), false);
    EXPECT_FALSE(dump.isOpen());
    dump.startPCMDump("on", dir.path(), true);
    ASSERT_TRUE(dump.isOpen());
    const unsigned char bytes[] = {1, 2, 3};
    dump.writePCMDump(bytes, 3);
    // A null buffer adds nothing, although a length is given; the file size of 3 below shows it.
    dump.writePCMDump(nullptr, 3);
    dump.stopPCMDump();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
        // Only the beginning is compared, because the rest of the name depends on the time of the
        // run.
        EXPECT_EQ(entry.path().filename().string().rfind("carplay_on_", 0), 0u);
        EXPECT_EQ(std::filesystem::file_size(entry.path()), 3u);
    }
    EXPECT_EQ(files, 1);
}

TEST(ThreadDebugTracer, StepLabels)
{
    // Covers labels inside the table and both ways out of it: 25 and -1 give "none", the same text
    // as step 0, instead of reading outside the table.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "none"}, {1, "thread start"}, {10, "playback-2"}, {17, "ecnr extract recv-out"}, {19, "input callback"},
        {25, "none"}, {-1, "none"},
    };
    ThreadDebugTracer tracer;
    for (const auto& c : cases) {
        // Assigning a number sets the current step. One tracer serves all rows, so each assignment
        // has to replace the step before it.
        tracer = c.first;
        EXPECT_STREQ(tracer.getTraceString(), c.second) << c.first;
    }
}

} // namespace
