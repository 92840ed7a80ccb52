#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorv::test {

namespace {

// The first line of a report of AddressSanitizer, LeakSanitizer, ThreadSanitizer or
// UndefinedBehaviorSanitizer.
bool isSanitizerReport(const std::string& line)
{
    return line.find("ERROR: AddressSanitizer") != std::string::npos ||
           line.find("ERROR: LeakSanitizer") != std::string::npos ||
           line.find("WARNING: ThreadSanitizer") != std::string::npos || line.find(": runtime error: ") != std::string::npos;
}

// The null-terminated array that execve takes; the texts stay owned by the caller's vector.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// How many of its last output lines a started program shows when a check fails.
constexpr std::size_t kTailLines = 40;

// The started programs that live now, and those whose output was already shown for the
// running test.
struct LiveProcesses {
    std::mutex mutex;
    std::set<const ChildProcess*> all;
    std::set<const ChildProcess*> shown;
};

LiveProcesses& liveProcesses()
{
    // Never destroyed: a process object may outlive the program's static objects.
    static auto* live = new LiveProcesses();
    return *live;
}

// Shows the output tails of the started programs at the first failing check of a test (a check
// in a suite's set-up or tear-down included), each program once per test.
class TailOnFailure : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(liveProcesses().mutex);
        liveProcesses().shown.clear();
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed()) {
            return;
        }
        LiveProcesses& live = liveProcesses();
        std::lock_guard<std::mutex> lock(live.mutex);
        for (const ChildProcess* process : live.all) {
            if (live.shown.insert(process).second) {
                process->printTail();
            }
        }
    }
};

// Joins the test program's listeners when the first process starts (before any of its checks).
void listenForFailures()
{
    static const bool installed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new TailOnFailure());
        return true;
    }();
    (void)installed;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnvironment, ChildInput input)
    : mProgram(program)
{
    // Everything the child needs is built before fork: only async-signal-safe calls follow.
    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(argStore);

    std::vector<std::string> envStore;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string current(*entry);
        const std::string name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const std::string& extra : extraEnvironment) {
            if (extra.substr(0, extra.find('=')) == name) {
                replaced = true;
            }
        }
        if (!replaced) {
            envStore.push_back(current);
        }
    }
    envStore.insert(envStore.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp = pointersTo(envStore);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // A socket rather than a pipe, so that writing to a child that has gone raises no SIGPIPE.
    int inputFds[2] = {-1, -1};
    if (input == ChildInput::FromTest && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputFds) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    mPid = ::fork();
    if (mPid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (mPid == 0) {
        // A fresh signal state: the test process may block signals that the program expects.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        if (inputFds[0] >= 0) {
            ::dup2(inputFds[0], STDIN_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    mOutputFd = pipeFds[0];
    if (inputFds[0] >= 0) {
        ::close(inputFds[0]);
        ::shutdown(inputFds[1], SHUT_RD);
        mInputFd = inputFds[1];
    }
    mReader = std::thread([this] { readOutput(); });
    listenForFailures();
    std::lock_guard<std::mutex> lock(liveProcesses().mutex);
    liveProcesses().all.insert(this);
}

ChildProcess::~ChildProcess()
{
    {
        std::lock_guard<std::mutex> lock(liveProcesses().mutex);
        liveProcesses().all.erase(this);
        liveProcesses().shown.erase(this);
    }
    if (running()) {
        ::kill(mPid, SIGKILL);
        reap(0);
    }
    if (mReader.joinable()) {
        mReader.join();
    }
    if (mOutputFd >= 0) {
        ::close(mOutputFd);
    }
    closeInput();
    // A sanitizer in the program does not end the test that started it (a thread sanitizer's
    // report lets the program run on, and nothing may look at its status): its report fails the
    // test here.
    if (!mSanitizerReport.empty()) {
        ADD_FAILURE() << mProgram << " reported a fault: " << mSanitizerReport;
        printTail();
    }
}

bool ChildProcess::writeInput(const std::string& text)
{
    std::size_t written = 0;
    while (mInputFd >= 0 && written < text.size()) {
        const ssize_t sent = ::send(mInputFd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0) {
            return false;
        }
        written += static_cast<std::size_t>(sent);
    }
    return mInputFd >= 0;
}

void ChildProcess::closeInput()
{
    if (mInputFd >= 0) {
        ::close(mInputFd);
        mInputFd = -1;
    }
}

void ChildProcess::readOutput()
{
    char buffer[4096];
    for (;;) {
        // Reading and keeping a chunk happen under the lock, so that output no longer in the
        // pipe is always in mLines (see waitForExit).
        pollfd readable{mOutputFd, POLLIN, 0};
        if (::poll(&readable, 1, -1) < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        ssize_t got = ::read(mOutputFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (!mPartial.empty()) {
                mLines.push_back(mPartial);
                mPartial.clear();
            }
            mOutputEnded = true;
            mChanged.notify_all();
            return;
        }
        mPartial.append(buffer, static_cast<size_t>(got));
        size_t end;
        while ((end = mPartial.find('\n')) != std::string::npos) {
            mLines.push_back(mPartial.substr(0, end));
            mPartial.erase(0, end + 1);
            if (mSanitizerReport.empty() && isSanitizerReport(mLines.back())) {
                mSanitizerReport = mLines.back();
            }
        }
        mChanged.notify_all();
    }
}

bool ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Once the output has ended no line can come: a program that failed to start is told at once.
    mChanged.wait_for(lock, limit, [&] { return mOutputEnded || countLinesLocked(text) > 0; });
    return countLinesLocked(text) > 0;
}

std::size_t ChildProcess::countLines(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return countLinesLocked(text);
}

std::size_t ChildProcess::countLinesLocked(const std::string& text) const
{
    LineCount& count = mLineCounts[text];
    for (; count.searched < mLines.size(); ++count.searched) {
        if (mLines[count.searched].find(text) != std::string::npos) {
            ++count.found;
        }
    }
    return count.found;
}

std::vector<std::string> ChildProcess::lines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

std::string ChildProcess::output() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::string all;
    for (const std::string& line : mLines) {
        all += line;
        all += '\n';
    }
    return all + mPartial;
}

void ChildProcess::sendSignal(int signal)
{
    if (!mExit) {
        ::kill(mPid, signal);
    }
}

bool ChildProcess::reap(int options)
{
    if (mExit) {
        return true;
    }
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(mPid, &status, options);
    } while (done < 0 && errno == EINTR);
    if (done != mPid) {
        return false;
    }
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.signal = WTERMSIG(status);
    }
    mExit = result;
    return true;
}

bool ChildProcess::running()
{
    return !reap(WNOHANG);
}

std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the process wrote before it ended may still be in the pipe. A program that left a
    // child of its own behind keeps the pipe open, so the wait ends once the pipe is empty
    // rather than at its end.
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait_for(lock, kEventLimit, [this] {
        int unread = 0;
        return mOutputEnded || (::ioctl(mOutputFd, FIONREAD, &unread) == 0 && unread == 0);
    });
    return mExit;
}

std::string ChildProcess::endDescription() const
{
    std::optional<ExitStatus> end = mExit;
    if (!end) {
        // A tail is shown at the first failing check, often before the test has looked at the
        // process: whether it has ended is asked of the kernel without collecting its status,
        // which stays for the test's own checks.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(mPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == mPid) {
            end = ExitStatus{};
            end->exited = info.si_code == CLD_EXITED;
            end->code = end->exited ? info.si_status : 0;
            end->signaled = !end->exited;
            end->signal = end->exited ? 0 : info.si_status;
        }
    }
    if (!end) {
        return ", still running";
    }
    return end->exited ? ", ended with status " + std::to_string(end->code)
                       : ", ended by signal " + std::to_string(end->signal);
}

void ChildProcess::printTail() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const std::size_t shown = std::min(mLines.size(), kTailLines);
    std::string text = "--- " + mProgram + " (process " + std::to_string(mPid) + "): ";
    text += shown == mLines.size() ? "all " + std::to_string(shown) + " lines of its output"
                                   : "the last " + std::to_string(shown) + " of its " +
                                         std::to_string(mLines.size()) + " output lines";
    text += endDescription();
    text += " ---\n";
    for (std::size_t i = mLines.size() - shown; i < mLines.size(); ++i) {
        text += mLines[i];
        text += '\n';
    }
    if (!mPartial.empty()) {
        text += mPartial + "\n";
    }
    text += "--- end of " + mProgram + " ---\n";
    std::cout << text << std::flush;
}

std::string toolAnswer(const std::string& program, const std::string& socket, const std::vector<std::string>& words)
{
    std::vector<std::string> args{"--socket", socket};
    args.insert(args.end(), words.begin(), words.end());
    ChildProcess tool(program, args);
    const auto status = tool.waitForExit(kEventLimit);
    if (!status || !status->exited || status->code != 0) {
        return "exit " + std::to_string(status ? status->code : -1) + ": " + tool.output();
    }
    std::string answer = tool.output();
    while (!answer.empty() && answer.back() == '\n') {
        answer.pop_back();
    }
    return answer;
}

} // namespace zorv::test
