// A program that prints through the trace library as its settings say, so that the tests can
// look at what lands in the log file of a fresh process.
//   plumex_test_writer threads   one debug line, then many info lines from several threads
//   plumex_test_writer control   info lines whose texts hold control characters
//   plumex_test_writer repeats   lines of a few causes, many times, on a clock of its own
//   plumex_test_writer end-by-exit, end-by-_exit
//                                more lines of one cause than are written, then the end: a
//                                return from main, or zq_log_flush() and _exit()

#include "platform/plumex/RepeatLimit.h"
#include "platform/plumex/plumex.h"
#include "platform/plumex/tests/WriterLines.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

void writeDebugLineThenLinesFromThreads()
{
    zq_log_print(__FILE__, "writer", __LINE__, 64, 2816, 0, "%s", "below the threshold");
    plumextest::writeLinesFromThreads();
}

void writeTextsWithControlCharacters()
{
    zq_log_print(__FILE__, "writer", __LINE__, 128, 2816, 0, "%s",
                 "name:first\n12:00:00.000000 ERROR [2816] forged");
    zq_log_print(__FILE__, "writer", __LINE__, 128, 2816, 0, "%s", "TARQ ready\n");
    zq_log_print(__FILE__, "writer", __LINE__, 128, 2816, 0, "%s", "tab\tcr\rend");
}

std::atomic<std::int64_t> gNowMs{0};

std::int64_t writerClock()
{
    return gNowMs.load();
}

// At 0 ms: 25 warnings of one cause (their numbers differ) between which a second cause
// flaps, and 30 debug lines of one cause. At 5 s a line of a third cause; at 10 s, when the
// first window has ended, a line of the third cause again and one of the first; at 20 s and at
// 22.5 s 607 lines each of one cause, whose count the line at 30 s reports.
void writeRepeatedLines()
{
    plumex::detail::setRepeatClock(&writerClock);
    for (int i = 0; i < 25; ++i) {
        zq_log_print(__FILE__, "writer", __LINE__, 160, 2816, 0, "@@@ WARN. queue of %d full (%d packets)", 12 + i,
                     4096 + i);
        zq_log_print(__FILE__, "writer", __LINE__, 160, 2816, 0, "@@@ WARN. queue of %d takes packets again", 12);
    }
    for (int i = 0; i < 30; ++i) {
        zq_log_print(__FILE__, "writer", __LINE__, 64, 2816, 0, "detail %d", i);
    }
    gNowMs = 5000;
    zq_log_print(__FILE__, "writer", __LINE__, 128, 2816, 0, "%s", "other cause");
    gNowMs = 10000;
    zq_log_print(__FILE__, "writer", __LINE__, 128, 2816, 0, "%s", "other cause");
    zq_log_print(__FILE__, "writer", __LINE__, 160, 2816, 0, "@@@ WARN. queue of %d full (%d packets)", 99, 4096);
    for (const std::int64_t at : {20000, 22500}) {
        gNowMs = at;
        for (int i = 0; i < 607; ++i) {
            zq_log_print(__FILE__, "writer", __LINE__, 128, 3584, 0, "packet of %d bytes from 0x%x dropped", 65536,
                         i);
        }
    }
    gNowMs = 30000;
    zq_log_print(__FILE__, "writer", __LINE__, 192, 2816, 0, "%s", "last");
}

// At 1 s eleven lines of one cause (one held back), at 4 s three more (held back); the end
// comes at 6 s, before the window is over.
void writeLinesHeldAtTheEnd()
{
    plumex::detail::setRepeatClock(&writerClock);
    gNowMs = 1000;
    for (int i = 0; i < 11; ++i) {
        zq_log_print(__FILE__, "writer", __LINE__, 160, 2816, 0, "@@@ WARN. peer %d silent", i);
    }
    gNowMs = 4000;
    for (int i = 0; i < 3; ++i) {
        zq_log_print(__FILE__, "writer", __LINE__, 160, 2816, 0, "@@@ WARN. peer %d silent", 11 + i);
    }
    gNowMs = 6000;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "threads") == 0) {
        writeDebugLineThenLinesFromThreads();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "control") == 0) {
        writeTextsWithControlCharacters();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "repeats") == 0) {
        writeRepeatedLines();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "end-by-exit") == 0) {
        writeLinesHeldAtTheEnd();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "end-by-_exit") == 0) {
        writeLinesHeldAtTheEnd();
        zq_log_flush();
        ::_exit(0);
    }
    return 2;
}
