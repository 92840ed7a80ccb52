// Text, sysfs-attribute, file and program helpers of the USB device service.
#include "qorvant/vorsk/src/base/UMisc.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UPaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlm::usb {

std::uint32_t UString::ConvertString2Int(const char* text)
{
    if (text == nullptr) {
        ULOG(kLogFailure, "parameter str is null");
        return 0;
    }
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<std::uint32_t>(*text - '0');
    }
    return value;
}

bool UString::IsParentString(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strncmp(a, b, std::strlen(a)) == 0;
}

bool UString::IsSameString(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

int UString::GetHexNum(int* out, int count, const char* text, char separator)
{
    if (text == nullptr) {
        ULOG(kLogFailure, "inbuf is null");
        return 0;
    }
    if (out == nullptr) {
        ULOG(kLogFailure, "outbuf is null");
        return 0;
    }
    if (count < 1) {
        ULOG(kLogFailure, "outbuf_size:%d is invalid", count);
        return 0;
    }
    char buffer[256];
    std::strncpy(buffer, text, 254);
    buffer[254] = '\0';
    int stored = 0;
    const char* cursor = buffer;
    while (*cursor != '\0' && stored < count) {
        if (*cursor == separator) {
            ++cursor;
            continue;
        }
        char* end = nullptr;
        out[stored++] = static_cast<int>(std::strtol(cursor, &end, 16));
        if (end == cursor) {
            continue;  // no digits: the slot is used up, the scan stays
        }
        cursor = end;
    }
    return stored;
}

void UString::CopyText(char* field, std::size_t size, const char* text)
{
    if (field == nullptr || size == 0) {
        return;
    }
    std::memset(field, 0, size);
    if (text == nullptr) {
        return;
    }
    std::size_t length = std::strlen(text);
    if (length >= size) {
        length = size - 1;
        // Step back over continuation bytes so that no character is cut in half.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(field, text, length);
}

namespace {

// The first line of an attribute file, empty when the file is; nothing when it cannot be opened.
// A sysfs attribute comes whole from its first read (the kernel fills up to a page per read): one
// open, one read. `got` is what the read answered.
std::optional<std::string> readFirstLine(const std::string& name, ssize_t& got)
{
    got = 0;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ULOG(kLogDetail, "open fail %s", name.c_str());
        return std::nullopt;
    }
    char buffer[4096];
    do {
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    const auto length = got > 0 ? static_cast<std::size_t>(got) : 0;
    const void* newline = std::memchr(buffer, '\n', length);
    return std::string(buffer, newline != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(newline) - buffer)
                                   : length);
}

} // namespace

std::optional<std::string> UString::GetInterfaceString(const std::string& path, const char* attr)
{
    if (attr == nullptr) {
        ULOG(kLogFailure, "parameter(%p %p) is null", static_cast<const void*>(path.c_str()), static_cast<const void*>(attr));
        return std::nullopt;
    }
    ssize_t got = 0;
    std::optional<std::string> line = readFirstLine(UPaths::Sys() + path + attr, got);
    if (!line) {
        return std::nullopt;
    }
    ULOG(kLogDetail, "GetInterfaceString [%s]", line->c_str());
    if (line->empty()) {
        return std::nullopt;
    }
    return line;
}

std::uint32_t UString::GetInterfaceValue(const std::string& path, const char* attr)
{
    if (attr == nullptr) {
        return 0xFFFFFFFFu;
    }
    ssize_t got = 0;
    const std::optional<std::string> line = readFirstLine(UPaths::Sys() + path + attr, got);
    if (!line) {
        return 0xFFFFFFFFu;
    }
    if (got <= 0) {
        ULOG(kLogFailure, "read fail %d", static_cast<int>(got));
        return 0xFFFFFFFFu;
    }
    int value = 0;
    if (GetHexNum(&value, 1, line->c_str(), '\n') != 1) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t UString::GetInterfaceString2Value(const std::string& path, const char* attr)
{
    const std::optional<std::string> text = GetInterfaceString(path, attr);
    return text ? static_cast<std::uint32_t>(std::strtol(text->c_str(), nullptr, 10)) : 0;
}

bool UFile::ReadData(const std::string& path, char* buffer, std::uint32_t length)
{
    ULOG(kLogDetail, "path:%s buf_len:%u", path.c_str(), length);
    if (buffer == nullptr) {
        ULOG(kLogFailure, "data is null");
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file not written yet (the accessory serial before the first accessory start) is
        // the caller's to judge; any other failure to open is one.
        ULOG(errno == ENOENT ? kLogDetail : kLogFailure, "failed to open %s", path.c_str());
        return false;
    }
    std::uint32_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(fd, buffer + done, length - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ULOG(kLogFailure, "failed to read, result:%d", static_cast<int>(got));
            break;
        }
        if (got == 0) {
            ULOG(kLogFailure, "failed to read, result size:%u", done);
            break;
        }
        done += static_cast<std::uint32_t>(got);
    }
    ::close(fd);
    return done == length;
}

bool UFile::WriteData(const std::string& path, const char* data, std::uint32_t length)
{
    if (data == nullptr) {
        ULOG(kLogFailure, "data is null");
        return false;
    }
    if (length == 0) {
        length = static_cast<std::uint32_t>(std::strlen(data));
    }
    ULOG(kLogDetail, "path:%s data:%.*s size:%u", path.c_str(), static_cast<int>(length), data, length);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        ULOG(kLogFailure, "failed to open %s", path.c_str());
        return false;
    }
    const ssize_t written = ::write(fd, data, length);
    const int savedErrno = errno;
    ::close(fd);
    if (written < 0) {
        ULOG(kLogFailure, "failed to write, result:%d", static_cast<int>(written));
        errno = savedErrno;
        return false;
    }
    if (static_cast<std::uint32_t>(written) != length) {
        ULOG(kLogFailure, "failed to write, result size:%d", static_cast<int>(written));
        return false;
    }
    return true;
}

bool UFile::WriteNumber(const std::string& path, long value)
{
    const std::string text = std::to_string(value) + "\n";
    return WriteData(path, text.c_str(), static_cast<std::uint32_t>(text.size()));
}

int UFile::RemoveFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0) {
        // A file that is not there is removed already (a reset before the file was ever written).
        if (errno == ENOENT) {
            ULOG(kLogDetail, "nothing to remove");
            return 0;
        }
        ULOG(kLogFailure, "failed to remove, %s", std::strerror(errno));
        return -1;
    }
    return 0;
}

int UFile::ChangeFullMode(const char* path)
{
    if (path == nullptr) {
        ULOG(kLogFailure, "path is null");
        return -1;
    }
    if (::chmod(path, 0777) != 0) {
        ULOG(kLogFailure, "chmod err:%s, %s", path, std::strerror(errno));
        return -1;
    }
    ULOG(kLogNormal, "success path:%s", path);
    return 0;
}

namespace {

std::vector<char*> ArgPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    return args;
}

// Waits for the child; its raw wait status, or -1 when the wait fails.
int WaitChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            ULOG(kLogFailure, "failed to waitpid");
            return -1;
        }
    }
    ULOG(kLogNormal, "child exited with status %i", status);
    return status;
}

// Whether the child ends (or has ended) before the deadline; it stays unreaped either way.
bool ExitsBefore(pid_t child, std::chrono::steady_clock::time_point deadline)
{
    // A kernel without process descriptors (before 5.3) is asked again every 10 ms.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    bool exited = false;
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
            exited = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // The descriptor of a process becomes readable when it ends.
        pollfd ended{pidFd, POLLIN, 0};
        const int waitMs = pidFd >= 0 ? static_cast<int>(left.count()) : std::min(10, static_cast<int>(left.count()));
        if (::poll(pidFd >= 0 ? &ended : nullptr, pidFd >= 0 ? 1 : 0, waitMs) < 0 && errno != EINTR) {
            break;
        }
    }
    if (pidFd >= 0) {
        ::close(pidFd);
    }
    return exited;
}

// A bare program name looked up on the system's default search path (never the caller's PATH,
// so that the environment cannot choose the program); empty when it is not there.
std::string FindOnDefaultPath(const std::string& name)
{
    char buffer[256] = {};
    if (::confstr(_CS_PATH, buffer, sizeof buffer) == 0) {
        return {};
    }
    std::string directories(buffer);
    std::size_t start = 0;
    while (start <= directories.size()) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

int USpawn::RunCmd(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty()) {
        ULOG(kLogFailure, "no program");
        return -1;
    }
    const std::string program = argv[0][0] == '/' ? argv[0] : FindOnDefaultPath(argv[0]);
    std::vector<char*> args = ArgPointers(argv);
    char* environment[] = {nullptr};
    pid_t child = -1;
    const int started = program.empty() ? ENOENT
                                        : ::posix_spawn(&child, program.c_str(), nullptr, nullptr, args.data(), environment);
    if (started != 0) {
        ULOG(kLogFailure, "failed to posix_spawn:%s", std::strerror(started));
        return -1;
    }
    return WaitChild(child) < 0 ? -1 : 0;
}

int USpawn::RunCapture(const std::vector<std::string>& argv, int timeoutMs, std::string& output)
{
    output.clear();
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
        ULOG(kLogFailure, "program must be an absolute path");
        return -1;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ULOG(kLogFailure, "pipe failed %s", std::strerror(errno));
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args = ArgPointers(argv);
    char* environment[] = {nullptr};
    pid_t child = -1;
    const int started = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (started != 0) {
        ULOG(kLogFailure, "failed to posix_spawn:%s", std::strerror(started));
        ::close(pipeFds[0]);
        return -1;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    char buffer[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Output beyond a sane size is not kept: the tool prints a few lines.
        if (output.size() < 64 * 1024) {
            output.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipeFds[0]);
    // The end of the output is not the end of the program: it may close its output and go
    // on, so its exit is awaited within the same limit.
    if (!timedOut && !ExitsBefore(child, deadline)) {
        timedOut = true;
    }
    if (timedOut) {
        ULOG(kLogFailure, "%s did not end within %d ms, killed", argv[0].c_str(), timeoutMs);
        ::kill(child, SIGKILL);
    }
    const int status = WaitChild(child);
    return timedOut ? -1 : status;
}

} // namespace qlm::usb
