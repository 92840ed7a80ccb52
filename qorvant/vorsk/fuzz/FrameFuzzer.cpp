// Feeds arbitrary events to the USB device service's message frame: the daemon's requests and
// the service's own internal messages (event type 12), and the raw packets of the media service
// (23), the test interface (42), diagnosis (59), power (63) and the engineering menu (6003). The
// first byte of an input picks the event type, the rest is the event. The device tree, the
// mounts and the clock are the service's seams: a temporary folder stands for /sys, /dev and the
// mount root and the data folder, every mount call succeeds without mounting, no USB device of the host is opened, and
// sleeps and waits pass at once.
#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/include/MsgId.h"
#include "libmesquite/include/UsbMessages.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/frames/UFrame.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/mount/UMount.h"
#include "qorvant/vorsk/src/mount/UMountOps.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/src/ports/UUsbBackend.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/FuzzSeeds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libusb.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<unsigned short> kUsbEventTypes{qlm::kInternalMsgEventType, 23, 42, 59, 63, 6003};

// Sleeps and timed waits return at once and move the clock to their end.
class PassingClock final : public qlm::usb::UClock {
public:
    bool Now(timespec& now) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        now = mNow;
        return true;
    }
    void SleepMs(int milliseconds) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mNow = AddMs(mNow, milliseconds);
    }
    bool WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, const timespec& deadline,
                   const std::function<bool()>& woken) override
    {
        if (woken()) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        if (DiffMs(mNow, deadline) > 0) {
            mNow = deadline;
        }
        return true;
    }
    void Wait(std::unique_lock<std::mutex>&, std::condition_variable&, const std::function<bool()>&) override {}

private:
    // Guards mNow: the frames' threads read it and move it on through their waits.
    std::mutex mMutex;
    timespec mNow{1000, 0};
};

// Every mount and unmount succeeds and changes nothing.
class NoMountOps final : public qlm::usb::UMountOps {
public:
    int Mount(const std::string&, const std::string&, const std::string&, unsigned long, const std::string&) override
    {
        return 0;
    }
    int Unmount(const std::string&, int) override { return 0; }
};

// No USB device answers: the host's own devices are never opened, switched or reset.
class NoUsbBackend final : public qlm::usb::UUsbBackend {
public:
    qlm::usb::UUsbOpen Open(std::uint16_t, std::uint16_t, std::uint8_t) override
    {
        return {nullptr, LIBUSB_ERROR_NO_DEVICE};
    }
};

std::vector<zorv::fuzz::Seed> usbSeeds()
{
    std::vector<zorv::fuzz::Seed> seeds;
    // Internal messages 1 to 29 of the queue "USB", each at the size of the largest record.
    const std::size_t size = std::max({sizeof(qlm::usb::UMsgPort), sizeof(qlm::usb::UMsgNode),
                                       sizeof(qlm::usb::UMsgRemoveNode), sizeof(qlm::usb::UMsgChMode)});
    for (uint32_t id = 1; id <= 29; ++id) {
        qlm::BaseMsg header{};
        header.origin = qlm::MSG_ORIGIN_TARQ;
        header.msgId = id;
        std::string message(size, '\0');
        std::memcpy(&message[0], &header, sizeof(header));
        seeds.push_back({0, message, "msg" + std::to_string(id)});
    }
    // The peers' raw packets: a few bytes each, as the frame reads them.
    for (uint8_t peer = 1; peer < kUsbEventTypes.size(); ++peer) {
        seeds.push_back({peer, std::string(8, '\0'), "0"});
    }
    return seeds;
}

struct UsbHarness {
    UsbHarness()
    {
        const std::string root = zorv::fuzz::ownScratch("vorsk-fuzz");
        for (const char* setting : {"VORSK_SYS_ROOT", "VORSK_DEV_ROOT", "VORSK_MOUNT_ROOT", "TARQ_DATA_DIR"}) {
            ::setenv(setting, root.c_str(), 1);
        }
        ::setenv("VORSK_BLKID", "/bin/true", 1);
        ::setenv("VORSK_RANDOM", "/dev/zero", 1);
        qlm::usb::UClock::Set(std::make_shared<PassingClock>());
        qlm::usb::USingleton<qlm::usb::UMount>::GetInstance()->SetOps(mountOps);
        qlm::usb::USingleton<qlm::usb::UDevAccessor>::GetInstance()->SetBackend(std::make_shared<NoUsbBackend>());
        qlm::Mesquite* hub = qlm::Mesquite::getInstance();
        const std::vector<frame::QueueInfo> pushList{
            frame::QueueInfo("TARQ", hub->getMessage()->get(qlm::QlmMessage::INDEX_TARQ))};
        frame = new qlm::usb::UFrame(hub->getKFrame()->getInterface(),
                                     hub->getMessage()->get(qlm::QlmMessage::INDEX_USB), pushList);
    }

    // What the frame pushes to the daemon's queue, which no frame reads here.
    void drain()
    {
        const std::atomic<bool> stop{false};
        frame::Message::Item item;
        frame::Message* queue = qlm::Mesquite::getInstance()->getMessage()->get(qlm::QlmMessage::INDEX_TARQ);
        while (queue->take(item, stop, std::chrono::steady_clock::now())) {
        }
    }

    std::shared_ptr<NoMountOps> mountOps = std::make_shared<NoMountOps>();
    qlm::usb::UFrame* frame = nullptr;  // lives until the fuzzer exits
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zorv::fuzz::writeSeedsIfAsked(usbSeeds(), kUsbEventTypes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static UsbHarness harness;
    if (size == 0) {
        return 0;
    }
    const unsigned long type = kUsbEventTypes[data[0] % kUsbEventTypes.size()];
    std::vector<char> event(data + 1, data + size);
    event.push_back('\0');
    harness.frame->event_handler(type, static_cast<unsigned int>(size - 1), event.data());
    harness.drain();
    return 0;
}
