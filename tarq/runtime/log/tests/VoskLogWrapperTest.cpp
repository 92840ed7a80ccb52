// Tests of VoskLogWrapper: the process-wide log sink.
#include "testsupport/LogMatchers.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/TestIsolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

DltContext gContext;

enum SampleEnum { kSampleSeven = 7 };

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The wrapper announces itself with one line when first used; take it before capturing.
class VoskLog : public ::testing::Test {
protected:
    void SetUp() override { vosk::VoskLogWrapper::instance(true); }
};

class BootMarker : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }
    std::string path = zorv::test::isolatedSettings().bootKpiFile;
};

} // namespace

TEST_F(VoskLog, ValuesAreJoinedWithoutSeparators)
{
    plumex::LogCapture capture;
    const std::string name = "name";
    void* notNull = &gContext;
    void* null = nullptr;
    char modifiable[] = "modifiable";
    vosk::log(&gContext, DLT_LOG_INFO, "[TAG][fn] ", "flag:", true, ",", false, " uc:",
              static_cast<unsigned char>(200), " sc:", static_cast<signed char>(-5), " s:",
              static_cast<short>(-300), " us:", static_cast<unsigned short>(65535), " i:", -7,
              " u:", 4000000000u, " l:", -9000000000L, " ul:", 18000000000UL, " e:", kSampleSeven,
              " p:", notNull, null, " m:", static_cast<char*>(modifiable), " str:", name);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.texts()[0],
              "[TAG][fn] flag:1,0 uc:200 sc:-5 s:-300 us:65535 i:-7 u:4000000000 l:-9000000000 "
              "ul:18000000000 e:7 p:10 m:1 str:name");
}

TEST_F(VoskLog, NullTextCutsOnlyItsOwnLine)
{
    plumex::LogCapture capture;
    const char* missing = nullptr;
    vosk::log(&gContext, DLT_LOG_INFO, "[TAG][fn] ", missing, "dropped", 5);
    vosk::log(&gContext, DLT_LOG_INFO, "[TAG][fn] ", "next:", 6);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"[TAG][fn] ", "[TAG][fn] next:6"}));
}

TEST_F(VoskLog, LevelsMapToTraceLevelsOnOneChannel)
{
    const struct {
        DltLogLevelType level;
        int trace;
    } cases[] = {
        {DLT_LOG_FATAL, 224}, {DLT_LOG_ERROR, 192}, {DLT_LOG_WARN, 160},   {DLT_LOG_INFO, 128},
        {DLT_LOG_DEBUG, 64},  {DLT_LOG_VERBOSE, 32}, {DLT_LOG_OFF, 96},    {DLT_LOG_DEFAULT, 96},
        {static_cast<DltLogLevelType>(7), 96},
    };
    for (const auto& c : cases) {
        plumex::LogCapture capture;
        vosk::log(&gContext, c.level, "[T][f] ", "x");
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, c.trace) << "level " << c.level;
        EXPECT_EQ(lines[0].channel, 2816);
    }
}

TEST_F(VoskLog, ConcurrentLinesNeverMix)
{
    plumex::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i) {
                vosk::log(&gContext, DLT_LOG_INFO, "[T][f] ", "thread:", t, ", line:", i, ", end");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> seen;
    for (const std::string& text : capture.texts()) {
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 6u * 300u);
    EXPECT_EQ(seen.count("[T][f] thread:4, line:299, end"), 1u);
}

TEST_F(VoskLog, TraceSwitchStaysOnOnceSet)
{
    vosk::VoskLogWrapper* wrapper = vosk::VoskLogWrapper::instance(true);
    EXPECT_EQ(vosk::VoskLogWrapper::instance(false), wrapper);
    plumex::LogCapture capture;
    // Built by hand, so no instance(true) of vosk::log sets the switch again.
    const char* text = "still traced";
    wrapper->init(DLT_LOG_WARN, &gContext);
    wrapper->append(text);
    wrapper->send();
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "still traced");
    EXPECT_EQ(capture.lines()[0].level, 160);
}

// Run in a fresh process, where no line has been written yet.
static void firstLinesFromSeveralThreadsAndExit()
{
    plumex::LogCapture capture;
    std::vector<std::thread> threads;
    std::vector<vosk::VoskLogWrapper*> wrappers(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrappers] {
            vosk::log(&gContext, DLT_LOG_INFO, "[T][f] ", "first of thread:", t);
            wrappers[static_cast<size_t>(t)] = vosk::VoskLogWrapper::instance(false);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const bool oneWrapper = std::all_of(wrappers.begin(), wrappers.end(),
                                        [&wrappers](vosk::VoskLogWrapper* w) { return w == wrappers[0]; });
    const bool everyLine = capture.count("first of thread:") == 8;
    std::_Exit(oneWrapper && everyLine ? 0 : 1);
}

TEST(VoskLogInstance, ConcurrentFirstLinesShareOneWrapper)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstLinesFromSeveralThreadsAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST(VoskLogRegistration, ContextIdKeepsFourCharacters)
{
    const struct {
        const char* id;
        const char expected[4];
    } cases[] = {{"STUB", {'S', 'T', 'U', 'B'}}, {"PM", {'P', 'M', 0, 0}}, {"COMM_IF", {'C', 'O', 'M', 'M'}}};
    auto* wrapper = vosk::VoskLogWrapper::instance(true);
    for (const auto& c : cases) {
        DltContext context;
        std::memset(&context, 0x7f, sizeof context);
        wrapper->registerContext(context, c.id, "description");
        EXPECT_EQ(std::memcmp(context.contextID, c.expected, 4), 0) << c.id;
        wrapper->unregisterContext(context);
    }
}

TEST(VoskLogRegistration, BookkeepingLinesOnlyAfterTheApplication)
{
    auto* wrapper = vosk::VoskLogWrapper::instance(true);
    wrapper->registerApp("VOSK", "TARQ");
    plumex::LogCapture capture;
    DltContext context;
    wrapper->registerContext(context, "TEST", "test");
    wrapper->registerContext(context, "TEST", "test");
    wrapper->registerApp("VOSK", "TARQ");
    wrapper->unregisterContext(context);
    wrapper->unregisterContext(context);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                   "[QLMLOG][registerContext] contextid:TEST",
                                   "[QLMLOG][registerContext] contextid:TEST",
                                   "[QLMLOG][registerContext] @@@ WARN. Duplicated contextid:TEST",
                                   "[QLMLOG][registerApp] @@@ WARN. Duplicated appid:VOSK",
                                   "[QLMLOG][unregisterContext] Found. Earse this.",
                               }));
    for (const auto& line : capture.lines()) {
        EXPECT_EQ(line.level, 64) << line.text;
    }
}

TEST_F(BootMarker, MissingFileIsNeverCreated)
{
    std::remove(path.c_str());
    auto* wrapper = vosk::VoskLogWrapper::instance(true);
    plumex::LogCapture capture;
    wrapper->placeMarker("[Startup] TARQ start");
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"[QLMLOG][placeMarker] name:[Startup] TARQ start"});
}

TEST_F(BootMarker, FailedWriteIsReportedTwiceAndTheFileStillClosed)
{
    // A marker file on a full device: opening works, writing fails.
    ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
    auto* wrapper = vosk::VoskLogWrapper::instance(true);
    plumex::LogCapture capture;
    wrapper->placeMarker("[Startup] TARQ start");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "[QLMLOG][placeMarker] name:[Startup] TARQ start");
    EXPECT_EQ(lines[0].level, 128);
    EXPECT_EQ(lines[1].text, "[RVC] failed to write place_marker, placeMarker()");
    EXPECT_EQ(lines[1].level, 160);
    EXPECT_EQ(lines[1].channel, 3584);
    EXPECT_EQ(lines[2].text, "[QLMLOG][placeMarker] [RVC] failed to write place_marker, placeMarker()");
    EXPECT_EQ(lines[2].level, 160);
    EXPECT_EQ(lines[2].channel, 2816);
    EXPECT_EQ(lines[3].text, "[QLMLOG][placeMarker] file closed. name:[Startup] TARQ start");
    EXPECT_EQ(lines[3].level, 64);
}

// The projection service writes the same file: what is there stays, each marker is a line.
TEST_F(BootMarker, MarkersAreAppendedALineEach)
{
    std::ofstream(path) << "[Startup] vynd start\n";
    auto* wrapper = vosk::VoskLogWrapper::instance(true);
    plumex::LogCapture capture;
    wrapper->placeMarker("[Startup] TARQ start");
    EXPECT_EQ(readFile(path), "[Startup] vynd start\n[Startup] TARQ start\n");
    wrapper->placeMarker("[Startup] TARQ ready");
    EXPECT_EQ(readFile(path), "[Startup] vynd start\n[Startup] TARQ start\n[Startup] TARQ ready\n");
    EXPECT_THAT(capture, zorv::test::Logged("[QLMLOG][placeMarker] name:[Startup] TARQ ready"));
    EXPECT_THAT(capture, zorv::test::Logged("[QLMLOG][placeMarker] file closed. name:[Startup] TARQ ready"));
}

TEST_F(BootMarker, LongMarkerIsCutAfterFortyNineCharacters)
{
    std::ofstream(path) << "";
    const std::string marker(80, 'm');
    auto* wrapper = vosk::VoskLogWrapper::instance(true);
    plumex::LogCapture capture;
    wrapper->placeMarker(marker.c_str());
    EXPECT_EQ(readFile(path), std::string(49, 'm') + "\n");
    EXPECT_THAT(capture, zorv::test::Logged("[QLMLOG][placeMarker] name:" + marker));
}
