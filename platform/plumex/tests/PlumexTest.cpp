/*
 * Checks the trace library from two sides: in this process through LogCapture, and in the log file
 * of a fresh child process. The child is needed because the sink reads its settings once, on the
 * first line, so a changed environment only counts in a new process. The file tests start the
 * writer program through runChildWritingToFile and compare what it left in the file, mostly
 * without the time stamps, which differ on each run. Line counts and texts expected here mirror
 * what the writer prints, so the two have to change together.
 */
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/plumex.h"
#include "platform/plumex/tests/WriterLines.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/TempDir.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using plumextest::expectedText;
using plumextest::kLinesPerThread;
using plumextest::kThreads;
using plumextest::writeLinesFromThreads;

// Runs the writer program in the given mode with its log file in a temporary directory (plus
// the given settings) and answers the lines of that file.
void runChildWritingToFile(const std::string& mode, const std::vector<std::string>& settings,
                           std::vector<std::string>& lines)
{
    zorv::test::TempDir dir;
    const std::string logFile = dir.file("trace.log");
    std::vector<std::string> environment = settings;
    environment.push_back("PLUMEX_LOG_FILE=" + logFile);
    zorv::test::ChildProcess child(PLUMEX_TEST_WRITER, {mode}, environment);
    const auto status = child.waitForExit();
    // ASSERT macros only work in functions that return void, which is why the lines go out through
    // a parameter. A failure here merely returns to the caller, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(status.has_value()) << child.output();
    // The writer returns 2 for a mode it does not know, so a misspelled mode fails here and not
    // later as an empty file.
    ASSERT_TRUE(status->exited && status->code == 0) << child.output();

    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
}

} // namespace

TEST(PlumexCapture, KeepsTextLevelAndChannelOfEachLine)
{
    plumex::LogCapture capture;
    zq_log_print("f.cpp", "fn", 1, 192, 2816, 0, "value %d and %s", 42, "text");
    // Level 64 lies below the default threshold of 128; the line is still formatted and kept
    // because a capture is alive.
    zq_log_print("f.cpp", "fn", 2, 64, 3584, 0, "plain");

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "value 42 and text");
    EXPECT_EQ(lines[0].level, 192);
    EXPECT_EQ(lines[0].channel, 2816);
    EXPECT_EQ(lines[1].text, "plain");
    EXPECT_EQ(lines[1].channel, 3584);
    EXPECT_THAT(capture, zorv::test::Logged("42 and"));
    // Lines are counted, not occurrences: "value 42 and text" holds two and "plain" one, yet the
    // answer is 2.
    EXPECT_EQ(capture.count("a"), 2u);
}

TEST(PlumexCapture, CapturesOnlyWhileAlive)
{
    zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "before");
    plumex::LogCapture capture;
    {
        // Captures nest: the print call adds each line to every attached capture, so "both"
        // reaches the inner and the outer one.
        plumex::LogCapture inner;
        zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "both");
        EXPECT_EQ(inner.texts(), std::vector<std::string>{"both"});
    }
    zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "outer only");
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"both", "outer only"}));
    capture.clear();
    EXPECT_TRUE(capture.texts().empty());
}

TEST(PlumexCapture, ConcurrentLinesArriveWhole)
{
    plumex::LogCapture capture;
    writeLinesFromThreads();
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesPerThread; ++i) {
            expected.insert(expectedText(t, i));
        }
    }
    // The threads were joined before writeLinesFromThreads returned, so nothing arrives after this
    // copy. Their order is not fixed, hence the comparison as sets; the size check beside it finds
    // duplicates, which a set would swallow.
    const auto texts = capture.texts();
    EXPECT_EQ(texts.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), expected);
}

TEST(PlumexFile, ConcurrentLinesLandWholeInTheFileAboveTheThreshold)
{
    std::vector<std::string> lines;
    // The repeat limit is switched off because these texts differ only in their numbers; it would
    // take them for one cause and hold most of them back.
    ASSERT_NO_FATAL_FAILURE(
        runChildWritingToFile("threads", {"PLUMEX_LOG_LEVEL=info", "PLUMEX_LOG_REPEATS=0"}, lines));
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        // Level names are padded to five characters, which gives the two spaces after INFO.
        EXPECT_NE(line.find(" INFO  [2816] thread "), std::string::npos) << line;
        seen.insert(line.substr(line.find("thread ")));
    }
    // 8 threads with 200 lines each make 1600; the writer's debug line is below the threshold and
    // must not add one.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread));
    EXPECT_EQ(seen.size(), lines.size());
    EXPECT_EQ(seen.count(expectedText(3, 17)), 1u);
}

TEST(PlumexFile, ControlCharactersNeverSplitOrForgeALine)
{
    // Captured lines keep the text as it was printed.
    {
        plumex::LogCapture capture;
        // A capture receives the text before appendEscaped runs; only the line written to the sink
        // is escaped.
        zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "%s", "a\nb");
        EXPECT_EQ(capture.texts(), std::vector<std::string>{"a\nb"});
    }
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(runChildWritingToFile("control", {}, lines));
    // Three calls give three lines: the newline inside the first text becomes an escape, and the
    // one that ends the second text does not leave an empty line behind.
    ASSERT_EQ(lines.size(), 3u);
    const char* const endings[] = {
        " INFO  [2816] name:first\\x0a12:00:00.000000 ERROR [2816] forged",
        " INFO  [2816] TARQ ready",
        " INFO  [2816] tab\\x09cr\\x0dend",
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string ending = endings[i];
        ASSERT_GE(lines[i].size(), ending.size()) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - ending.size()), ending);
    }
}

TEST(PlumexFile, DetailLinesAreWrittenOnlyWhenTheLevelSettingAsksForThem)
{
    struct Case {
        const char* setting;
        bool detailWritten;
    };
    // The debug line has level 64. An empty setting counts as info (128) and drops it, "debug" is
    // exactly 64 and lets it through, and "all" is 0.
    const Case cases[] = {{"PLUMEX_LOG_LEVEL=", false},
                          {"PLUMEX_LOG_LEVEL=info", false},
                          {"PLUMEX_LOG_LEVEL=debug", true},
                          {"PLUMEX_LOG_LEVEL=all", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::vector<std::string> lines;
        ASSERT_NO_FATAL_FAILURE(runChildWritingToFile("threads", {c.setting, "PLUMEX_LOG_REPEATS=0"}, lines));
        const bool detailSeen = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" DEBUG [2816] below the threshold") != std::string::npos;
        });
        EXPECT_EQ(detailSeen, c.detailWritten);
        EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread) + (c.detailWritten ? 1 : 0));
    }
}

TEST(PlumexCapture, ALiveCaptureKeepsEveryLevel)
{
    // Lines below the threshold are only kept for a capture; the error level always is.
    EXPECT_NE(zq_log_is_enabled(192), 0);
    plumex::LogCapture capture;
    // Level 32 is under the default threshold, so here the count of live captures is what makes
    // the answer nonzero.
    EXPECT_NE(zq_log_is_enabled(32), 0);
    zq_log_print("f.cpp", "fn", 1, 32, 2816, 0, "verbose %d", 1);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"verbose 1"});
}

TEST(PlumexCapture, ALongLineArrivesWhole)
{
    plumex::LogCapture capture;
    const std::string shortText(10, 's');
    const std::string longText(5000, 'l');
    zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "%s", shortText.c_str());
    // These 5002 characters do not fit the room that the shorter lines left in the shared buffer,
    // so the print call has to format a second time. The short line that follows shows that no
    // rest of the long one remains in the buffer.
    zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "[%s]", longText.c_str());
    zq_log_print("f.cpp", "fn", 1, 128, 2816, 0, "%s", shortText.c_str());
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{shortText, "[" + longText + "]", shortText}));
}

namespace {

// The lines' texts after their time stamps.
std::vector<std::string> withoutStamps(const std::vector<std::string>& lines)
{
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        // The stamp holds no space, so the first one ends it. In a line without a space, npos + 1
        // wraps to 0 and the whole line is kept.
        texts.push_back(line.substr(line.find(' ') + 1));
    }
    return texts;
}

size_t countHolding(const std::vector<std::string>& lines, const std::string& needle)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(needle) != std::string::npos;
    }));
}

} // namespace

TEST(PlumexFile, RepeatedLinesOfOneCauseAreHeldBackAndCountedOncePerWindow)
{
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(runChildWritingToFile("repeats", {"PLUMEX_LOG_LEVEL=debug"}, lines));
    const auto texts = withoutStamps(lines);
    // Each of the two flapping causes writes its first ten lines; the numbers in a text do
    // not make a cause of their own (two count lines and one line of the next window follow).
    EXPECT_EQ(countHolding(texts, "WARN  [2816] @@@ WARN. queue of "), 10u + 10u + 2u + 1u);
    EXPECT_EQ(countHolding(texts, "takes packets again"), 10u + 1u);
    EXPECT_EQ(texts[0], "WARN  [2816] @@@ WARN. queue of 12 full (4096 packets)");
    // The two causes take turns, so index 18 is the tenth line of the first one: i = 9 gives queue
    // 12 + 9 = 21 and 4096 + 9 = 4105 packets.
    EXPECT_EQ(texts[18], "WARN  [2816] @@@ WARN. queue of 21 full (4105 packets)");
    // Detail lines were asked for: all of them are written.
    EXPECT_EQ(countHolding(texts, "DEBUG [2816] detail "), 30u);
    // The count comes with the first line written after the window, before that line, and
    // carries the last held text.
    const auto other = std::find(texts.begin(), texts.end(), "INFO  [2816] other cause");
    // Five entries are read from here on: the line of 5 s, two counts, the line of 10 s and the
    // queue of 99.
    ASSERT_GE(std::distance(other, texts.end()), 5);
    // The two counts may come in either order, so each is searched for in this pair.
    const std::vector<std::string> counts(other + 1, other + 3);
    // 25 lines less the ten written leave 15. The last held one had i = 24, hence 36 and 4120; all
    // came at 0 ms, 10 s before the line that brings out the count.
    EXPECT_NE(std::find(counts.begin(), counts.end(),
                        "WARN  [2816] @@@ WARN. queue of 36 full (4120 packets) (15 more over 0.000 s, the last 10.000 s ago)"),
              counts.end());
    EXPECT_NE(std::find(counts.begin(), counts.end(),
                        "WARN  [2816] @@@ WARN. queue of 12 takes packets again (15 more over 0.000 s, the last 10.000 s "
                        "ago)"),
              counts.end());
    EXPECT_EQ(other[3], "INFO  [2816] other cause");
    EXPECT_EQ(other[4], "WARN  [2816] @@@ WARN. queue of 99 full (4096 packets)");
    // The 1,214 drops of 20 s and 22.5 s: ten lines, the rest counted before the line of 30 s,
    // with the time they came over and how long before that line the last one came.
    EXPECT_EQ(countHolding(texts, "INFO  [3584] packet of 65536 bytes from "), 10u + 1u);
    // 1214 lines less ten are 1204, and the last one printed i = 606, which is 0x25e.
    EXPECT_EQ(texts[texts.size() - 2], "INFO  [3584] packet of 65536 bytes from 0x25e dropped (1,204 more over "
                                       "2.500 s, the last 7.500 s ago)");
    EXPECT_EQ(texts[texts.size() - 1], "ERROR [2816] last");
}

TEST(PlumexFile, TheRepeatSettingSetsHowManyLinesOfACauseAreWritten)
{
    struct Case {
        const char* setting;
        size_t queueLines; // lines of the first cause in the first window
    };
    // 0 turns the limit off, so all 25 lines appear; an empty setting or one that is no number
    // falls back to ten.
    const Case cases[] = {{"PLUMEX_LOG_REPEATS=0", 25}, {"PLUMEX_LOG_REPEATS=3", 3}, {"PLUMEX_LOG_REPEATS=", 10},
                          {"PLUMEX_LOG_REPEATS=many", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::vector<std::string> lines;
        ASSERT_NO_FATAL_FAILURE(runChildWritingToFile("repeats", {c.setting}, lines));
        // A count line repeats the last held text and would match " full (" too, so it is left
        // out, as is the queue of 99, which belongs to the next window.
        const size_t firstWindow = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" full (") != std::string::npos && line.find(" more over ") == std::string::npos &&
                   line.find("queue of 99 ") == std::string::npos;
        }));
        EXPECT_EQ(firstWindow, c.queueLines);
        // Count lines may be absent only where nothing was held back, which is the case with 25
        // lines.
        EXPECT_EQ(countHolding(lines, " more over ") == 0, c.queueLines == 25);
        EXPECT_EQ(countHolding(lines, "queue of 99 full"), 1u);
    }
}

TEST(PlumexFile, TheEndOfTheProcessWritesTheCountsStillHeld)
{
    // Returning from main runs the flush that the sink registered with atexit; _exit skips such
    // handlers, so in that mode the writer calls zq_log_flush itself.
    for (const char* end : {"end-by-exit", "end-by-_exit"}) {
        SCOPED_TRACE(end);
        std::vector<std::string> lines;
        ASSERT_NO_FATAL_FAILURE(runChildWritingToFile(end, {}, lines));
        const auto texts = withoutStamps(lines);
        // Of 14 lines, peers 0 to 9 are written and 10 to 13 held. They came from 1 s to 4 s and
        // the end is at 6 s, so one count line reports 4 over 3 s, the last 2 s ago.
        ASSERT_EQ(texts.size(), 11u);
        EXPECT_EQ(texts[9], "WARN  [2816] @@@ WARN. peer 9 silent");
        EXPECT_EQ(texts[10], "WARN  [2816] @@@ WARN. peer 13 silent (4 more over 3.000 s, the last 2.000 s ago)");
    }
}
