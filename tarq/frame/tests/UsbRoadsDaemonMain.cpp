// A build of the daemon for the USB road tests: the whole daemon runs as it does on the head
// unit, only the USB device service inside it meets a played phone instead of the hardware.
// - uevents come from a Unix datagram socket at the path given as the first argument (the test
//   plays the kernel there);
// - the USB back end knows an Android phone on head-unit port 1, before and after its switch to
//   accessory mode; every control transfer is answered as such a phone answers and written to
//   standard error as one line (usbroads::transferLine), for the test to read;
// - the service's sleeps are shortened, so that the test does not wait its pauses.
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/src/UUeventSource.h"
#include "qorvant/vorsk/tests/ScriptedUsb.h"
#include "tarq/frame/tests/UsbRoadsPhone.h"
#include "tarq/runtime/daemon/DaemonEntry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarq {

void beforeCommunicatorLoop() {}

} // namespace tarq

namespace {

using namespace qlm::usb;
using namespace qlm::usb::test;

// Real time, with every sleep cut to a few milliseconds; the timed waits keep their length.
class ShortSleepClock : public UClock {
public:
    void SleepMs(int milliseconds) override { UClock::SleepMs(std::min(milliseconds, 5)); }
};

// The kernel's uevents as the test sends them: one datagram each on a Unix socket.
class TestUeventSocket : public UUeventSource {
public:
    explicit TestUeventSocket(int socket) : mSocket(socket) {}
    int Open() override { return mSocket >= 0 ? 0 : -1; }
    Result Receive(char* buffer, std::size_t size, int timeoutMs, std::size_t& length) override
    {
        pollfd ready{mSocket, POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeoutMs);
        if (polled == 0) {
            return Result::Timeout;
        }
        if (polled < 0) {
            return errno == EINTR ? Result::Timeout : Result::Error;
        }
        const ssize_t received = ::recv(mSocket, buffer, size, 0);
        if (received <= 0) {
            return Result::Error;
        }
        length = static_cast<std::size_t>(received);
        return Result::Datagram;
    }

private:
    int mSocket;  // bound before the daemon starts; lives as long as the process
};

int bindUeventSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes one transfer as a line, in one write, so that the daemon's log lines cannot split it.
void report(std::uint16_t vid, std::uint16_t pid, const Transfer& transfer)
{
    const std::string line = usbroads::transferLine(vid, pid, transfer) + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        std::perror("transfer line");
    }
}

ScriptedDevice reporting(std::uint16_t vid, std::uint16_t pid,
                         int (*answer)(const Transfer&, unsigned char*, std::uint16_t))
{
    ScriptedDevice device;
    device.answer = [vid, pid, answer](const Transfer& transfer, unsigned char* in, std::uint16_t length) {
        report(vid, pid, transfer);
        return answer != nullptr ? answer(transfer, in, length) : static_cast<int>(length);
    };
    return device;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <uevent socket path>\n", argv[0]);
        return 2;
    }
    const int uevents = bindUeventSocket(argv[1]);
    if (uevents < 0) {
        std::perror("uevent socket");
        return 2;
    }
    UUeventSource::SetDefaultMaker([uevents] { return std::make_unique<TestUeventSocket>(uevents); });
    UClock::Set(std::make_shared<ShortSleepClock>());

    auto backend = std::make_shared<ScriptedBackend>();
    using namespace usbroads;
    backend->devices[{kGoogle, kPhone, kPhonePort}] = reporting(kGoogle, kPhone, aoaPhone);
    backend->devices[{kGoogle, kAccessory, kPhonePort}] = reporting(kGoogle, kAccessory, nullptr);
    USingleton<UDevAccessor>::GetInstance()->SetBackend(backend);

    tarq::runDaemon();
}
