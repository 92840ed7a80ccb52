// Support of the storage tests: tables of labelled parameterised cases.
#include "tarq/storage/tests/StorageTestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tarq/runtime/config/QlmConfig.h"

namespace storagetest {

std::ostream& operator<<(std::ostream& out, const LabelledCase& labelled)
{
    return out << labelled.label;
}

DEVICE makeDevice(const std::string& id, unsigned seed)
{
    DEVICE device {};
    writeDeviceText(device.mAttribute[ATTR_UNIQUE_ID], id);
    writeDeviceText(device.mAttribute[ATTR_DEVICE_NAME], "Phone " + id);
    writeDeviceText(device.mAttribute[ATTR_WLAN_PASSWD], "secret-" + std::to_string(seed));
    for (std::size_t i = 0; i < sizeof(device.mBtLinkKey); ++i) {
        device.mBtLinkKey[i] = static_cast<uint8_t>(seed * 31 + i);
    }
    for (std::size_t t = 0; t < sizeof(device.mSessionState); ++t) {
        device.mSessionState[t] = static_cast<uint8_t>((seed + t) & 0x7f);
        device.mLastUsedNavi[t] = static_cast<uint8_t>(seed ^ t);
    }
    device.mDeviceType = seed;
    device.mSkipPontiloOnFirstRound = static_cast<uint8_t>(seed & 1);
    return device;
}

std::list<DEVICE> makeDevices(unsigned count, const std::string& prefix)
{
    std::list<DEVICE> devices;
    for (unsigned i = 0; i < count; ++i) {
        devices.push_back(makeDevice(prefix + std::to_string(i), i + 1));
    }
    return devices;
}

std::string deviceId(const DEVICE& device)
{
    return readBoundedText(device.mAttribute[ATTR_UNIQUE_ID]);
}

bool sameBytes(const DEVICE& a, const DEVICE& b)
{
    return std::memcmp(&a, &b, sizeof(DEVICE)) == 0;
}

DevShmInfo knownFileInfo()
{
    DevShmInfo info = describeObject(QlmConfig::mKNOWN_DEVICES_PATH, kKnownDevicesFileSize, DEV_SHM_KNOWN_DEVICES_FILE);
    info.resized_size = static_cast<int32_t>(kKnownDevicesFileSize);
    return info;
}

DevShmInfo discoveredRecordsInfo()
{
    return describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                          DEV_SHM_DISCOVERED_RECORDS);
}

DevShmInfo discoveredMetaInfo()
{
    return describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo), DEV_SHM_DISCOVERED_META);
}

DevShmMetaInfo rawMeta()
{
    DevShmMetaInfo meta {};
    const int fd = shm_open(QlmConfig::mDISCOVERED_DEVICES_META_SHM.c_str(), O_RDONLY, 0);
    if (fd >= 0) {
        if (pread(fd, &meta, sizeof(meta), 0) != static_cast<ssize_t>(sizeof(meta))) {
            std::memset(&meta, 0xff, sizeof(meta));
        }
        close(fd);
    }
    return meta;
}

void writeRawMeta(const DevShmMetaInfo& meta)
{
    const int fd = shm_open(QlmConfig::mDISCOVERED_DEVICES_META_SHM.c_str(), O_RDWR, 0);
    if (fd >= 0) {
        (void)!pwrite(fd, &meta, sizeof(meta), 0);
        close(fd);
    }
}

namespace {

// A figure of a shared-memory object's status; -1 when it is not there.
template <typename Figure>
long objectFigure(const std::string& shmName, Figure figure)
{
    const int fd = shm_open(shmName.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    const long value = (fstat(fd, &info) == 0) ? static_cast<long>(figure(info)) : -1;
    close(fd);
    return value;
}

} // namespace

long objectSize(const std::string& shmName)
{
    return objectFigure(shmName, [](const struct stat& info) { return info.st_size; });
}

long objectBlocks(const std::string& shmName)
{
    return objectFigure(shmName, [](const struct stat& info) { return info.st_blocks; });
}

long fileSize(const std::string& path)
{
    struct stat info {};
    return (stat(path.c_str(), &info) == 0) ? static_cast<long>(info.st_size) : -1;
}

mode_t objectMode(const std::string& shmName)
{
    return fileMode("/dev/shm/" + shmName.substr(1));
}

mode_t fileMode(const std::string& path)
{
    struct stat info {};
    return (stat(path.c_str(), &info) == 0) ? (info.st_mode & 07777) : static_cast<mode_t>(-1);
}

void writeAll(int fd, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

ChildResult runInChild(const std::function<int(int outFd)>& body, int limitMs)
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) {
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int code = body(fds[1]);
        close(fds[1]);
        _exit(code);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd entry {fds[0], POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        const ssize_t got = read(fds[0], buffer, sizeof(buffer));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else {
        result.signaled = true;
    }
    return result;
}

RaceResult raceChildren(int children, const std::function<int()>& child, const std::function<bool(int)>& step,
                        int limitMs)
{
    constexpr int kRunning = -2;
    RaceResult result;
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            _exit(child());
        }
        pids.push_back(pid);
        result.exitCodes.push_back(pid > 0 ? kRunning : -1);
    }
    const auto anyRunning = [&] {
        bool running = false;
        for (std::size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            if (result.exitCodes[i] == kRunning && waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                result.exitCodes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            running = running || result.exitCodes[i] == kRunning;
        }
        return running;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (result.stepsOk && anyRunning() && std::chrono::steady_clock::now() < deadline) {
        result.stepsOk = step(result.steps);
        ++result.steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (result.exitCodes[i] == kRunning) {
            ::kill(pids[i], SIGKILL);
            waitpid(pids[i], nullptr, 0);
            result.exitCodes[i] = -1;
        }
    }
    return result;
}

int levelOf(const plumex::LogCapture& capture, const std::string& text)
{
    for (const plumex::LogLine& line : capture.lines()) {
        if (line.text == text) {
            return line.level;
        }
    }
    return -1;
}

} // namespace storagetest
