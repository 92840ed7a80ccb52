// A program that floods the library's own log output (no application handler: the lines go to
// the library's printer, standard output and its log file) with lines of one cause, then returns
// from main, so that the tests can look at what a fresh process printed, its end included.
//   quenta_log_flood_writer <file directory/> <lines> before-start   the log not started: each
//                                                                    line is printed at once
//   quenta_log_flood_writer <file directory/> <lines> started        the log runs, with the
//                                                                    library's default output
//   quenta_log_flood_writer <file directory/> <lines> started-slowly the same on the manual
//                                                                    clock, moved on by 1 ms
//                                                                    before each line: the time
//                                                                    stamps widen, as on a
//                                                                    loaded machine

#include <quenta/qjclock.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/quentautils.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4 || QUENTAUTILS_SetFileDirectory(argv[1]) != 1) {
        return 2;
    }
    const int lines = std::atoi(argv[2]);
    const bool slowly = std::strcmp(argv[3], "started-slowly") == 0;
    const bool started = slowly || std::strcmp(argv[3], "started") == 0;
    if (slowly) {
        QJCLOCK_UseManual(5000);
    }
    if (started && (QJOSAL_Init() != QJSTATUS_OK)) {
        return 2;
    }
    if (started) {
        QJLOG_Init(QJOSAL_defaultPrinter, nullptr);
    }
    for (int i = 0; i < lines; ++i) {
        if (slowly) {
            QJCLOCK_Advance(1);
        }
        QJLOG_Log(QJLOG_LEVEL_WARNING, 57, __FILE__, "flood", 10, "queue %d of the phone is full", i);
    }
    QJLOG_Log(QJLOG_LEVEL_WARNING, 57, __FILE__, "flood", 20, "%s", "the flood is over");
    if (started) {
        // The stop writes what is still queued.
        QJLOG_DeInit();
        QJOSAL_DeInit();
    }
    return 0;
}
