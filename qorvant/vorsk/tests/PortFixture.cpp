// The port machines end to end on a device tree, scripted phones and simulated time.
#include "qorvant/vorsk/tests/PortFixture.h"

namespace qlm::usb::test {

namespace {

// Drives the port list the way the running service would, with no hardware: devices appear through
// a written device tree and uevents, and the messages this produces are recorded, then fed back
// into the list. Two cursors walk that one record independently, mConsumed for messages handed
// back to the list and mTarqFrom for what a test has read of the daemon's queue. Helpers that
// attach, detach or ask end with a pump, so the port's state can be checked as soon as they
// return.
std::uint32_t messageId(const std::string& bytes)
{
    std::uint32_t id = 0;
    // Copying the bytes out avoids a misaligned read; the record must reach at least to the end of
    // msgId, as no length is checked.
    std::memcpy(&id, bytes.data() + offsetof(BaseMsg, msgId), sizeof id);
    return id;
}

} // namespace

void PortFixture::SetUp()
{
    AttachFixture::SetUp();
    USingleton<UDevAccessor>::GetInstance()->SetBackend(mBackend);
    // The temporary stream closes at the end of this statement, so the eight bytes are on disk
    // before the setting names the file. They make the accessory serial predictable: the tests
    // expect 0123456789ABCDEF.
    std::ofstream(mRoot.file("random"), std::ios::binary) << std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
    mSettings.set("VORSK_RANDOM", mRoot.file("random"));
    // This count is static and would otherwise carry over from an earlier case in the same
    // process.
    UPort::m_hub_max_port = 0;
    setPortConnected(true);
    mList.SetNotifier(mNotifier.get());
}

void PortFixture::TearDown()
{
    // The list is a member and outlives this call, so its states are dropped while the base
    // fixture is still set up.
    mList.DeleteAllPortStates();
    AttachFixture::TearDown();
}

void PortFixture::pump()
{
    // Handing a push on may push more, after those already read: each round takes what came
    // since the last, in order, until nothing new comes.
    for (std::vector<Pushed> fresh = mOutput->pushedFrom(mConsumed); !fresh.empty();
         fresh = mOutput->pushedFrom(mConsumed)) {
        for (const Pushed& push : fresh) {
            // Counted before the queue check, because the cursor indexes the record of all queues:
            // a USB, a TARQ and a USB push move it by three, though only two are handed on.
            ++mConsumed;
            if (push.queue != Queue::USB) {
                continue;
            }
            switch (messageId(push.bytes)) {
            case MSGID_USB_NODE_ADD:
            case MSGID_USB_NODE_REMOVE:
                handOn(push.bytes, &UListPortState::ProcessUsbDetection);
                break;
            case MSGID_USB_HID_ADD:
            case MSGID_USB_HID_REMOVE:
                handOn(push.bytes, &UListPortState::ProcessHidDetection);
                break;
            case MSGID_USB_TTY_ADD:
            case MSGID_USB_TTY_REMOVE:
            case MSGID_USB_TTY_CHANGE:
                handOn(push.bytes, &UListPortState::ProcessTtyDetection);
                break;
            case MSGID_USB_UDC_ADD:
            case MSGID_USB_UDC_REMOVE:
            case MSGID_USB_UDC_CHANGE:
                handOn(push.bytes, &UListPortState::ProcessUdcDetection);
                break;
            case MSGID_USB_NET_ADD:
            case MSGID_USB_NET_REMOVE:
                handOn(push.bytes, &UListPortState::ProcessNetDetection);
                break;
            case MSGID_USB_MODE_TIMEOUT:
            case MSGID_USB_ENUM_TIMEOUT:
            case MSGID_USB_CP_ENUM_TIMEOUT:
                handOn(push.bytes, &UListPortState::ProcessTimeout);
                break;
            case MSGID_USB_CARPLAY_CAPA:
                handOn(push.bytes, &UListPortState::ProcessCarplayCapa);
                break;
            default:
                break;
            }
        }
    }
}

bool PortFixture::fire(E_MSGID id)
{
    const std::shared_ptr<UListItem> items = USingleton<UListItem>::GetInstance();
    // Each pass moves simulated time to the next due item (at most a second); what fires on
    // the way is handled in order, as the message thread would.
    for (int pass = 0; pass < 200; ++pass) {
        items->ProcessItems();
        bool seen = false;
        // This look must come before the pump, which moves mConsumed past these pushes. A matching
        // push left unread before the call counts too.
        for (const Pushed& push : mOutput->pushedFrom(mConsumed)) {
            seen = seen || (push.queue == Queue::USB && messageId(push.bytes) == id);
        }
        // Pumping even when the message was seen means its effects on the port are in place when
        // true is returned.
        pump();
        if (seen) {
            return true;
        }
    }
    return false;
}

ScriptedDevice& PortFixture::scriptedIphone(std::uint8_t port, const bool* carplay)
{
    ScriptedDevice& iphone = scripted(kApple, kIphone, port);
    // The pointer is captured, not the value, so a test can flip the answer between two queries;
    // the bool must outlive every transfer to this device.
    iphone.answer = [carplay](const Transfer& transfer, unsigned char* in, std::uint16_t length) {
        if (transfer.request == 0x53 && length == 4) {
            in[0] = *carplay ? 1 : 2;
            in[1] = in[2] = in[3] = 0;
        }
        return static_cast<int>(length);
    };
    return iphone;
}

std::string PortFixture::attachAndroid(const std::string& port, std::uint16_t vid, std::uint16_t pid,
                                       const std::string& serial)
{
    const std::string phone = addDevice(port, vid, pid, 1, "Phone", serial);
    addInterface(phone, vid, pid, 0, "ff", 2);
    pump();
    return phone;
}

std::string PortFixture::attachApple(const std::string& port, const std::string& serial)
{
    const std::string phone = addDevice(port, kApple, kIphone, 2, "iPhone", serial);
    addInterface(phone, kApple, kIphone, 0, "06", 3);
    addInterface(phone, kApple, kIphone, 1, "ff", 2);
    pump();
    return phone;
}

void PortFixture::detach(const std::string& device, int interfaces)
{
    // All datagrams go in before the single pump. The hub's port status stays as it was, so a test
    // that means an unplug, not a switch or reset, also calls setPortConnected(false).
    for (const std::string& datagram : removalOf(device, interfaces)) {
        mNetLink->ProcessDatagram(datagram.data(), datagram.size());
    }
    pump();
}

void PortFixture::setPortConnected(bool connected)
{
    writeSys(kHost + "/zq_hub_port_status", connected ? "1\n" : "0\n");
}

UMsgChMode PortFixture::request(E_MSGID id, const std::string& devpath, std::uint16_t vid, std::uint16_t pid,
                                const std::string& serial, const std::string& deviceId)
{
    UMsgChMode msg = makeMsg<UMsgChMode>(MSG_ORIGIN_TARQ, id);
    // The tests use ports 1 and 2, so an answer naming the right port shows that it came from the
    // device path.
    msg.port = 9;
    msg.vendorId = vid;
    msg.productId = pid;
    copyText(msg.serial, serial.c_str(), serial.size());
    copyText(msg.devPath, devpath.c_str(), devpath.size());
    copyText(msg.deviceId, deviceId.c_str(), deviceId.size());
    return msg;
}

void PortFixture::ask(E_MSGID id, const std::string& devpath, std::uint16_t vid, std::uint16_t pid,
                      const std::string& serial, const std::string& deviceId)
{
    UMsgChMode msg = request(id, devpath, vid, pid, serial, deviceId);
    mList.ProcessMode(&msg);
    pump();
}

std::vector<Pushed> PortFixture::takeTarq()
{
    std::vector<Pushed> taken;
    const std::vector<Pushed> fresh = mOutput->pushedFrom(mTarqFrom);
    // Advances by everything read, not only by what is returned: with five new pushes, two of them
    // for TARQ, the cursor moves by five.
    mTarqFrom += fresh.size();
    for (const Pushed& push : fresh) {
        if (push.queue == Queue::TARQ) {
            taken.push_back(push);
        }
    }
    return taken;
}

std::vector<std::uint32_t> PortFixture::ids(const std::vector<Pushed>& pushes)
{
    std::vector<std::uint32_t> result;
    for (const Pushed& push : pushes) {
        result.push_back(messageId(push.bytes));
    }
    return result;
}

std::vector<UMsgChMode> PortFixture::results(const std::vector<Pushed>& pushes)
{
    std::vector<UMsgChMode> result;
    for (const Pushed& push : pushes) {
        const std::uint32_t id = messageId(push.bytes);
        // Relies on the mode result ids lying between these two, both included; a result id added
        // outside the range would be dropped silently.
        if (id >= MSGID_USB_CHMODE_RESULT_AA && id <= MSGID_USB_CHMODE_RESULT_RESET) {
            result.push_back(recordFrom<UMsgChMode>(push.bytes));
        }
    }
    return result;
}

std::vector<UsbDetectMsg> PortFixture::detects(const std::vector<Pushed>& pushes)
{
    std::vector<UsbDetectMsg> result;
    for (const Pushed& push : pushes) {
        const std::uint32_t id = messageId(push.bytes);
        if (id == MSGID_USB_DETECT_ADD || id == MSGID_USB_DETECT_REMOVE) {
            result.push_back(recordFrom<UsbDetectMsg>(push.bytes));
        }
    }
    return result;
}

UPortState::E_CON_STATE PortFixture::state(unsigned char port)
{
    UPortState* portState = mList.GetPortState(port);
    // An ASSERT cannot be used in a function that returns a value, so a missing port is recorded
    // as a failure and STATE_MAX returned instead of following the null pointer. The cast prints
    // the port as a number, not as a character.
    EXPECT_NE(portState, nullptr) << "port " << static_cast<int>(port);
    return portState != nullptr ? portState->GetState() : UPortState::STATE_MAX;
}

} // namespace qlm::usb::test
