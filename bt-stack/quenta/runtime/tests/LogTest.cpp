// The log: filtering, prefixes, cut lines, overrun and starvation, hex dumps, the severe path.

#include <quenta/qjlog.h>

#include "bt-stack/testing/RuntimeFixture.h"
#include "bt-stack/testing/ThreadNames.h"

#include <csignal>
#include <future>
#include <thread>

namespace quenta::test {
namespace {

using zorv::test::waitFor;

class Log : public RuntimeFixture {
protected:
    // Logs one line through the queue and waits until the log task has written it: its text,
    // or "<dropped>". Lines of the library's own threads may come in between.
    std::string written(uint32_t level, const char* file, const char* function, uint32_t line, const char* message)
    {
        log_.clear();
        QJLOG_Log(level, 1, file, function, line, "%s", message);
        QJLOG_Log(QJLOG_LEVEL_INFO, 1, "f", "end_of_case", 1, "%s", "end-of-case");
        EXPECT_TRUE(logged("end-of-case"));
        std::string text = "<dropped>";
        for (const auto& l : log_.lines()) {
            if (l.function == function && l.line == line) {
                text = l.text;
            }
        }
        return text;
    }
};

TEST_F(Log, LevelsAboveTheLogLevelAreDropped)
{
    struct Case {
        uint32_t level;
        bool kept;
    };
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{6, true}, Case{7, true}, Case{8, false}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(written(c.level, "a.c", "fn", 1, "text") != "<dropped>", c.kept);
    }
    QJLOG_SetLogLevel(8);
    EXPECT_NE(written(8, "a.c", "fn", 1, "text"), "<dropped>");
}

TEST_F(Log, PrefixFollowsTheStyleMask)
{
    QJCLOCK_Advance(5678);
    struct Case {
        uint32_t style;
        std::string expected;
    };
    const Case cases[] = {
        {0, "msg\n"},
        {QJLOG_STYLE_TIME, "[5678]      : msg\n"},
        {29, "[5678]      twentycharac (42)   |W|: msg\n"},
        {QJLOG_STYLE_FUNCTION, "function_nam : msg\n"},
        {QJLOG_STYLE_LINE | QJLOG_STYLE_LEVEL, "(42)   |W|: msg\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        QJLOG_SetStyleMask(c.style);
        EXPECT_EQ(written(4, "/some/dir/twentycharacterslong.c", "function_name_long", 42, "msg"), c.expected);
    }
    QJLOG_SetStyleMask(29);
    EXPECT_EQ(written(4, "x.c", "f", 1, "m").size(), 37u + 2u) << "style 29 gives a 37-character prefix";
}

TEST_F(Log, LongLinesAreCutAndEmptyOnesReportAnError)
{
    QJLOG_SetStyleMask(0);
    const std::string text = written(6, "a.c", "f", 1, std::string(400, 'x').c_str());
    ASSERT_EQ(text.size(), 349u);
    EXPECT_EQ(text.substr(345), "xx#\n");
    EXPECT_EQ(written(6, "a.c", "f", 1, ""), "Log Error\n");
    EXPECT_EQ(written(6, "a.c", "f", 1, "has newline\n"), "has newline\n");
    QJLOG_SetStyleMask(29);
    EXPECT_EQ(written(6, "a.c", "f", 1, std::string(400, 'y').c_str()).size(), 349u);
}

TEST_F(Log, HexDumpAndOrigins)
{
    QJLOG_SetStyleMask(0);
    log_.clear();
    const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    QJLOG_LogHex(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "rx", bytes, sizeof bytes);
    ASSERT_TRUE(logged("rx "));
    EXPECT_EQ(log_.matching("rx ").front(), "rx 01 AB FF \n");
    std::vector<uint8_t> many(200, 0x5A);
    log_.clear();
    QJLOG_LogHex(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "big", many.data(), static_cast<uint32_t>(many.size()));
    ASSERT_TRUE(logged("big "));
    // 116 bytes make a line longer than a log line: it is cut.
    EXPECT_EQ(log_.matching("big ").front().substr(0, 10), "big 5A 5A ");
    EXPECT_EQ(log_.matching("big ").front().size(), 349u);
    log_.clear();
    QJLOG_Log(QJLOG_LEVEL_INFO, 176, "kit.c", "", 3, "%s", "from the kit");
    ASSERT_TRUE(logged("from the kit"));
    EXPECT_EQ(log_.lines().front().origin, QJLOG_ORIGIN_STACK_KIT);
    EXPECT_EQ(log_.lines().front().file, "kit.c");
}

TEST_F(Log, AssertionWithLoweredAbortLevelIsAnOrdinaryFatalLine)
{
    QJLOG_SetAbortLevel(1);
    log_.clear();
    // A semaphore under test, guarding nothing of its own.
    QJOSAL_SemaHandle_t none = nullptr;
    EXPECT_FALSE(QJOSAL_SemaPost(none));
    ASSERT_TRUE(logged("Assert failed: (_fail_)"));
    EXPECT_NE(log_.matching("Assert failed: (_fail_)").front().find("|F|: "), std::string::npos);
}

// An output that holds the log task inside chosen lines until the test lets it go.
struct GatedOutput {
    LogCapture capture;
    std::promise<void> releaseA;
    std::shared_future<void> gateA = releaseA.get_future().share();
    std::promise<void> releaseWarning;
    std::shared_future<void> gateWarning = releaseWarning.get_future().share();
    std::atomic<bool> inA{false};
    std::atomic<bool> inWarning{false};

    static void output(const char* text, uint32_t length, void* context, uint32_t timeStamp, uint32_t level,
                       uint32_t origin, const char* file, const char* function, uint32_t line)
    {
        auto* self = static_cast<GatedOutput*>(context);
        LogCapture::output(text, length, &self->capture, timeStamp, level, origin, file, function, line);

        if (strcmp(text, "BLOCK-A\n") == 0) {
            self->inA = true;
            self->gateA.wait();
        }
        if (strstr(text, "starved") != nullptr) {
            self->inWarning = true;
            self->gateWarning.wait();
        }
    }
};

TEST_F(Log, StarvationAndOverrunDropLinesAndSayWhereTheGapIs)
{
    QJLOG_DeInit();
    QJLOG_SetStyleMask(0);
    // The library's own threads log their start at the debug level: kept out of the counts.
    QJLOG_SetLogLevel(6);
    GatedOutput gated;
    QJLOG_Init(&GatedOutput::output, &gated);
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "%s", "BLOCK-A");
    ASSERT_TRUE(waitFor([&] { return gated.inA.load(); }));
    // The record of the line being written is the last free one: lines beyond the 399 others
    // find it still in use and are lost.
    for (int i = 1; i <= 401; ++i) {
        QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "line %d", i);
    }
    gated.releaseA.set_value();
    ASSERT_TRUE(waitFor([&] { return gated.inWarning.load(); }));
    // The log task now writes the starvation warning after line 1; two records are free.
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "%s", "B1");
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "%s", "B2");
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "%s", "C lost");
    gated.releaseWarning.set_value();
    ASSERT_TRUE(waitFor([&] { return !gated.capture.matching("overrun").empty(); }));
    std::vector<std::string> texts;
    for (const auto& line : gated.capture.lines()) {
        texts.push_back(line.text);
    }
    ASSERT_EQ(texts.size(), 1u + 399u + 1u + 2u + 1u);
    EXPECT_EQ(texts[0], "BLOCK-A\n");
    EXPECT_EQ(texts[1], "line 1\n");
    EXPECT_EQ(texts[2], "***QJLOG WARNING: Log callback thread starved: messages lost.***\n");
    EXPECT_EQ(texts[3], "line 2\n");
    EXPECT_EQ(texts[400], "line 399\n");
    EXPECT_EQ(texts[401], "B1\n");
    EXPECT_EQ(texts[402], "B2\n");
    EXPECT_EQ(texts[403], "***QJLOG WARNING: Log buffer overrun: messages lost.***\n");
    EXPECT_EQ(gated.capture.lines()[403].level, 4u);
    EXPECT_EQ(gated.capture.lines()[403].origin, QJLOG_ORIGIN_LOG);
}

// The log's end writes the lines still queued: a start that fails at once still tells why.
TEST_F(Log, TheEndWritesWhatIsQueued)
{
    QJLOG_DeInit();
    QJLOG_SetStyleMask(0);
    QJLOG_SetLogLevel(6);
    GatedOutput gated;
    QJLOG_Init(&GatedOutput::output, &gated);
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "%s", "BLOCK-A");
    ASSERT_TRUE(waitFor([&] { return gated.inA.load(); }));
    for (int i = 1; i <= 5; ++i) {
        QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "tail %d", i);
    }
    std::thread stopper([] { QJLOG_DeInit(); });
    gated.releaseA.set_value();
    stopper.join();
    EXPECT_EQ(gated.capture.matching("tail "),
              (std::vector<std::string>{"tail 1\n", "tail 2\n", "tail 3\n", "tail 4\n", "tail 5\n"}));
    QJLOG_Init(&LogCapture::output, &log_);
}

TEST_F(Log, BeforeInitLinesArePrintedAtOnce)
{
    QJLOG_DeInit();
    // The runtime's own tasks print their start and end lines the same way, whenever they get
    // to run: the capture starts once none of them is left, and the runtime starts again after.
    QJOSAL_DeInit();
    ASSERT_TRUE(waitFor([] {
        const std::multiset<std::string> names = threadNames();
        return names.count("logTask") == 0 && names.count("OSALTimer") == 0;
    }));
    testing::internal::CaptureStdout();
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "early_function", 12, "value %d", 7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[] early_function(12): value 7\n");
    ASSERT_EQ(QJOSAL_Init(), QJSTATUS_OK);
    QJLOG_Init(&LogCapture::output, &log_);
}

TEST_F(Log, InitWithoutOutputDropsEvenSevereLines)
{
    QJLOG_DeInit();
    QJLOG_Init(nullptr, nullptr);
    QJLOG_Log(QJLOG_LEVEL_FATAL, 1, "a.c", "f", 1, "%s", "would be fatal");
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "a.c", "f", 1, "%s", "dropped");
    SUCCEED() << "the process survived";
}

void severeToStderr(const char* text, uint32_t length, void*, uint32_t, uint32_t, uint32_t, const char*, const char*,
                    uint32_t)
{
    fwrite(text, 1, strnlen(text, length), stderr);
}

TEST_F(Log, SevereLineEndsTheProcessAfterItsReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QJLOG_Init(severeToStderr, nullptr);
            QJLOG_Log(QJLOG_LEVEL_FATAL, 1, "/dir/file.c", "f", 77, "bad %s", "thing");
        },
        testing::KilledBySignal(SIGABRT),
        // The log task may write a line of its own in between (the log file's directory may be
        // missing on the machine).
        "Severe Error! File: file.c, Line 77 \\*\\*\n\\*\\* Error message: bad thing\n(.|\n)*=== PROGRAM ABORTED ===");
}

} // namespace
} // namespace quenta::test
