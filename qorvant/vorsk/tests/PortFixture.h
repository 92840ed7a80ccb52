#pragma once
// The port machines end to end on a device tree, scripted phones and simulated time.

#include "libmesquite/include/TarqMessages.h"
#include "qorvant/vorsk/src/lists/UListPortState.h"
#include "qorvant/vorsk/tests/AttachFixture.h"
#include "qorvant/vorsk/tests/ScriptedUsb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qlm::usb::test {

constexpr std::uint16_t kGoogle = 0x18D1;
constexpr std::uint16_t kPixel = 0x4EE2;
constexpr std::uint16_t kAccessoryAdb = 0x2D01;
constexpr std::uint16_t kAccessory = 0x2D00;
constexpr std::uint16_t kApple = 0x05AC;
constexpr std::uint16_t kIphone = 0x12A8;
constexpr std::uint16_t kHuawei = 0x12D1;
constexpr std::uint16_t kHuaweiPhone = 0x107E;

// The port machines end to end: devices attach through uevents, the messages the service
// pushes to its own queue are handed to the port list as the message frame does, phones answer
// the accessor's control transfers from a script, and the monitor's timers fire on simulated
// time. What reaches the daemon, the media and the CarLife service is recorded.
class PortFixture : public AttachFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Hands every message pushed to queue "USB" since the last call to the port list.
    void pump();
    // One recorded message handed to a route of the list.
    template <typename Record>
    void handOn(const std::string& bytes, void (UListPortState::*route)(Record*))
    {
        Record msg = recordFrom<Record>(bytes);
        (mList.*route)(&msg);
    }
    // Runs the monitor, handing on what it pushes, until it pushed `id`; false when it never does.
    bool fire(E_MSGID id);

    // A phone as the accessor sees it on head-unit port `port` (the port on its parent hub).
    ScriptedDevice& scripted(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
    {
        return mBackend->devices[{vid, pid, port}];
    }
    // An Apple phone that answers the CarPlay query with `*carplay` (1 supported, else 2).
    ScriptedDevice& scriptedIphone(std::uint8_t port, const bool* carplay);

    std::string attachAndroid(const std::string& port, std::uint16_t vid, std::uint16_t pid,
                              const std::string& serial);
    std::string attachApple(const std::string& port, const std::string& serial);
    // Every interface, then the device, as the kernel reports a removal.
    void detach(const std::string& device, int interfaces = 1);
    void setPortConnected(bool connected);

    // The daemon's mode request for the device at `devpath`; the port it names is not used.
    void ask(E_MSGID id, const std::string& devpath, std::uint16_t vid, std::uint16_t pid, const std::string& serial,
             const std::string& deviceId);
    static UMsgChMode request(E_MSGID id, const std::string& devpath, std::uint16_t vid, std::uint16_t pid,
                              const std::string& serial, const std::string& deviceId);

    // What reached the daemon since the last call, in order.
    std::vector<Pushed> takeTarq();
    static std::vector<std::uint32_t> ids(const std::vector<Pushed>& pushes);
    // The mode results among them.
    static std::vector<UMsgChMode> results(const std::vector<Pushed>& pushes);
    static std::vector<UsbDetectMsg> detects(const std::vector<Pushed>& pushes);

    UPortState::E_CON_STATE state(unsigned char port);

    std::shared_ptr<ScriptedBackend> mBackend = std::make_shared<ScriptedBackend>();
    UListPortState mList;
    std::size_t mConsumed = 0;
    std::size_t mTarqFrom = 0;  // the first push takeTarq has not read
};

} // namespace qlm::usb::test
