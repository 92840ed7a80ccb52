#include "testsupport/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorv::test {

namespace {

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

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnvironment, ChildInput input)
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
}

ChildProcess::~ChildProcess()
{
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
        ssize_t got = ::read(mOutputFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mMutex);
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
        }
        mChanged.notify_all();
    }
}

bool ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, limit, [&] { return countLinesLocked(text) > 0; });
}

std::size_t ChildProcess::countLines(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return countLinesLocked(text);
}

std::size_t ChildProcess::countLinesLocked(const std::string& text) const
{
    std::size_t found = 0;
    for (const std::string& line : mLines) {
        if (line.find(text) != std::string::npos) {
            ++found;
        }
    }
    return found;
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
    // The reader may still hold output that the process wrote just before it ended. A program
    // that left a child of its own behind keeps the pipe open, so this wait is bounded.
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait_for(lock, std::chrono::seconds(5), [this] { return mOutputEnded; });
    return mExit;
}

} // namespace zorv::test
