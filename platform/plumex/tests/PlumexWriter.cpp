// A program that prints through the trace library as its settings say, so that the tests can
// look at what lands in the log file of a fresh process.
//   plumex_test_writer threads   one debug line, then many info lines from several threads
//   plumex_test_writer control   info lines whose texts hold control characters

#include "platform/plumex/plumex.h"
#include "platform/plumex/tests/WriterLines.h"

#include <cstring>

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
    return 2;
}
