// A build of the daemon for the USB road tests: the whole daemon runs as it does on the head
// unit, only the USB device service inside it meets a played phone instead of the hardware.
// - uevents come from the Unix datagram socket that the service binds at the path given as the
//   first argument (the test plays the kernel there);
// - the USB back end knows an Android phone on head-unit port 1, before and after its switch to
//   accessory mode; every control transfer is answered as such a phone answers and written to
//   standard error as one line (usbroads::transferLine), for the test to read;
// - the service's sleeps are shortened, so that the test does not wait its pauses.
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/tests/ScriptedUsb.h"
#include "tarq/frame/tests/UsbRoadsPhone.h"
#include "tarq/runtime/daemon/DaemonEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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
    ::setenv("VORSK_UEVENT_SOCKET", argv[1], 1);
    UClock::Set(std::make_shared<ShortSleepClock>());

    auto backend = std::make_shared<ScriptedBackend>();
    using namespace usbroads;
    backend->devices[{kGoogle, kPhone, kPhonePort}] = reporting(kGoogle, kPhone, aoaPhone);
    backend->devices[{kGoogle, kAccessory, kPhonePort}] = reporting(kGoogle, kAccessory, nullptr);
    USingleton<UDevAccessor>::GetInstance()->SetBackend(backend);

    tarq::runDaemon();
}
