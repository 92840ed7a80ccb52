#pragma once

#include "testsupport/WaitFor.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zorv::test {

struct ExitStatus {
    bool exited = false;  // ended through exit; `code` holds its status
    int code = -1;
    bool signaled = false;  // ended by a signal; `signal` holds its number
    int signal = 0;
};

// Where a child's standard input comes from: the test's own, or what the test writes to it.
enum class ChildInput { Inherited, FromTest };

// A program started by a test, with the test's environment plus some variables of its own.
// Its standard output and error are collected line by line. A process still running when the
// object goes is killed. When a check of the test fails while the object lives, the last lines
// of the program's output are printed after the failure (once per test), so that a failure seen
// once can be understood from the test's output alone.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args = {},
                 const std::vector<std::string>& extraEnvironment = {}, ChildInput input = ChildInput::Inherited);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return mPid; }
    // Waits until an output line holds the text, or the output ends without one.
    bool waitForLine(const std::string& text, std::chrono::milliseconds limit = kEventLimit);
    // Number of output lines so far that hold the text.
    std::size_t countLines(const std::string& text) const;
    std::vector<std::string> lines() const;
    // Everything written so far, for failure messages.
    std::string output() const;

    // For ChildInput::FromTest: writes the text to the child's standard input (false when the
    // child no longer reads it); closing it gives the child end of input.
    bool writeInput(const std::string& text);
    void closeInput();

    void sendSignal(int signal);
    bool running();
    // Waits for the end of the process and for the last of its output; empty when it still
    // runs at the limit.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds limit = kEventLimit);

    // Prints the last lines of the output, with the program's name, to standard output.
    void printTail() const;

private:
    void readOutput();
    bool reap(int options);
    // ", ended with status N", ", ended by signal N" or ", still running", for the tail's heading.
    std::string endDescription() const;
    // countLines for a caller that holds mMutex.
    std::size_t countLinesLocked(const std::string& text) const;

    std::string mProgram;
    pid_t mPid = -1;
    int mOutputFd = -1;
    int mInputFd = -1;
    std::thread mReader;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mLines;
    // Per text asked for: how many lines have been searched for it and how many held it. Lines
    // are only ever added, so a count goes on from where it stopped: tests that poll a count
    // while a child writes hundreds of thousands of lines would otherwise search all of them at
    // every poll.
    struct LineCount {
        std::size_t searched = 0;
        std::size_t found = 0;
    };
    mutable std::map<std::string, LineCount> mLineCounts;
    std::string mPartial;
    // The first line of a sanitizer's report in the output, if one came.
    std::string mSanitizerReport;
    bool mOutputEnded = false;
    std::optional<ExitStatus> mExit;
};

// One command through a stand-in's control tool (`program --socket SOCKET WORDS...`): its
// answer without the closing new lines, or "exit <code>: <output>" when the tool failed.
std::string toolAnswer(const std::string& program, const std::string& socket, const std::vector<std::string>& words);

} // namespace zorv::test
