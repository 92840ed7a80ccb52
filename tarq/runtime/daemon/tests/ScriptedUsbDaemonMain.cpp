// The daemon whose USB device service meets the phone of the USB phone stand-in (platform/
// usbphone) instead of the hardware: the service's back end opens devices and carries their
// control transfers as lines on the stand-in's control socket (USBPHONE_SOCKET), which also
// writes the sysfs tree and sends the uevents the service reads (VORSK_SYS_ROOT,
// VORSK_UEVENT_SOCKET). Everything else runs as in the daemon of the head unit.
#include "common/ControlLineSocket.h"
#include "common/ProgramOptions.h"
#include "common/Settings.h"
#include "platform/usbphone/BusLines.h"
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/src/ports/UUsbBackend.h"
#include "tarq/runtime/daemon/DaemonEntry.h"
#include "tarq/runtime/daemon/DaemonHelp.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

const zorv::ProgramHelp kHelp{
    "tarq_on_scripted_usb",
    "The daemon tarq whose USB device service meets the phone of the USB phone stand-in (usbphone serve).",
    "[--help] [--version]", "",
    "  USBPHONE_SOCKET     control socket of the USB phone stand-in, usbphone serve (default usbphone)\n"
    "  USBPHONE_CLOCK_RATE how many times faster the USB service's time runs (default 1)\n"
    TARQ_HELP_SETTINGS};

constexpr int kNoDevice = -4;  // libusb's LIBUSB_ERROR_NO_DEVICE: the stand-in is gone
constexpr int kIoError = -1;   // libusb's LIBUSB_ERROR_IO: the open found no answer

// One line of the back end on standard error, in one write so that the daemon's lines cannot
// split it.
void say(const std::string& text)
{
    const std::string line = "scripted usb: " + text + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        std::perror("scripted usb");
    }
}

class StandInHandle : public qlm::usb::UUsbHandle {
public:
    StandInHandle(std::string socket, std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
        : mSocket(std::move(socket)), mVid(vid), mPid(pid), mPort(port)
    {
    }

    int ControlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                        unsigned char* data, std::uint16_t length, unsigned int) override
    {
        usbphone::ControlRequest asked{mVid, mPid, mPort, requestType, request, value, index, length, ""};
        const bool towardsHost = (requestType & 0x80) != 0;
        if (!towardsHost && data != nullptr) {
            asked.data.assign(reinterpret_cast<const char*>(data), length);
        }
        const auto answer = exchange(usbphone::controlLine(asked), length);
        if (!answer) {
            return kNoDevice;
        }
        if (towardsHost && data != nullptr) {
            std::memcpy(data, answer->data.data(), answer->data.size());
        }
        return answer->result;
    }

    int ResetDevice() override
    {
        const auto answer = exchange(usbphone::resetLine(mVid, mPid, mPort), 0);
        return answer ? answer->result : kNoDevice;
    }

private:
    std::optional<usbphone::ControlAnswer> exchange(const std::string& line, std::uint16_t length) const
    {
        const auto text = zorv::sendControlLine(mSocket, line);
        if (!text) {
            say("the stand-in does not answer on \"" + mSocket + "\"");
            return std::nullopt;
        }
        auto answer = usbphone::parseControlAnswer(*text, length);
        if (!answer) {
            say("malformed answer dropped: " + text->substr(0, 80));
        }
        return answer;
    }

    const std::string mSocket;
    const std::uint16_t mVid;
    const std::uint16_t mPid;
    const std::uint8_t mPort;
};

class StandInBus : public qlm::usb::UUsbBackend {
public:
    explicit StandInBus(std::string socket) : mSocket(std::move(socket)) {}

    qlm::usb::UUsbOpen Open(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) override
    {
        const auto answer = zorv::sendControlLine(mSocket, usbphone::openLine(vid, pid, port));
        if (!answer) {
            say("the stand-in does not answer on \"" + mSocket + "\"");
            return {nullptr, kIoError};
        }
        if (answer->compare(0, std::strlen(usbphone::kNoSuchDevice), usbphone::kNoSuchDevice) == 0) {
            return {nullptr, kNoDevice};  // unplugged, or never plugged in: no such device on the bus
        }
        if (answer->compare(0, 2, "ok") != 0) {
            say("open refused: " + answer->substr(0, 80));
            return {nullptr, kIoError};
        }
        return {std::make_unique<StandInHandle>(mSocket, vid, pid, port), 0};
    }

private:
    const std::string mSocket;
};

// The USB service's time running `rate` times faster than the real one: its waits for a phone
// (5 s after a reset, the 2 s polls of a port, 24 s for a mode change) and its pauses pass that
// many times sooner, so that a test of them waits none of their real durations.
class FasterClock : public qlm::usb::UClock {
public:
    explicit FasterClock(int rate) : mRate(rate) { UClock::Now(mStart); }

    bool Now(timespec& now) override
    {
        timespec real{};
        if (!UClock::Now(real)) {
            return false;
        }
        now = AddMs(mStart, DiffMs(mStart, real) * mRate);
        return true;
    }
    void SleepMs(int milliseconds) override { UClock::SleepMs(milliseconds / mRate); }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, const timespec& deadline,
                   const std::function<bool()>& woken) override
    {
        return UClock::WaitUntil(lock, changed, AddMs(mStart, DiffMs(mStart, deadline) / mRate), woken);
    }

private:
    const long mRate;
    timespec mStart{};
};

} // namespace

int main(int argc, char** argv)
{
    zorv::answerProgramOptions(argc, argv, kHelp);
    const std::string socket = zorv::setting("USBPHONE_SOCKET", "usbphone");
    const int rate = zorv::positiveSetting("USBPHONE_CLOCK_RATE", 1);
    if (rate > 1) {
        qlm::usb::UClock::Set(std::make_shared<FasterClock>(rate));
        say("the USB service's time runs " + std::to_string(rate) + " times faster");
    }
    qlm::usb::USingleton<qlm::usb::UDevAccessor>::GetInstance()->SetBackend(std::make_shared<StandInBus>(socket));
    say("the USB bus is the stand-in's on \"" + socket + "\"");
    tarq::runDaemon();
}
