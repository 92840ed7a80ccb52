// Checks the device accessor against scripted devices.
#include "qorvant/vorsk/src/UDevAccessor.h"

#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/src/ports/UUsbBackend.h"
#include "qorvant/vorsk/tests/FakeClock.h"
#include "qorvant/vorsk/tests/ScriptedUsb.h"
#include "qorvant/vorsk/tests/VorskTest.h"

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <libusb.h>
#include <map>

namespace qlm::usb::test {
namespace {

// Drives the device accessor against scripted USB devices, a fake clock and a made-up sysfs tree,
// and checks its results, the transfers it sends, the attributes it writes and the lines it logs.
// The fixture puts the clock and the scripted backend in place before each case. A case then sets
// a device's answer, calls the accessor and reads back what the device or the tree recorded. The
// last cases leave the accessor aside and run the libusb backend itself on made-up bus folders.
// The clock, the hub's port count and the accessory serial file outlive a single accessor, so the
// fixture resets or removes them around each case.
const std::string kHost = "/devices/platform/17300000.usb/xhci-hcd.4.auto";

class AccessorTest : public VorskTest {
protected:
    void SetUp() override
    {
        UClock::Set(mClock);
        mAccessor.SetBackend(mBackend);
        // These eight bytes become the accessory serial, two hexadecimal digits a byte: 01 23 ...
        // EF gives "0123456789ABCDEF". With the bytes fixed, the serial can be compared in full.
        std::ofstream(mRoot.file("random"), std::ios::binary) << std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
        mSettings.set("VORSK_RANDOM", mRoot.file("random"));
        // Shared by the whole process, and some cases set it to 2. Zero stands for a unit without
        // the hub, which is what a case gets unless it says otherwise.
        UPort::m_hub_max_port = 0;
    }
    void TearDown() override
    {
        // Taken back because the clock is set for the process, while mClock belongs to this one
        // case.
        UClock::Set(nullptr);
        // The accessory serial is kept in the process's data directory, as the service keeps it
        // across its restarts: a case that made one removes it, so that the next case, in any
        // order, makes its own from its own random bytes.
        std::filesystem::remove(std::string(getenv("TARQ_DATA_DIR")) + "qlm.accessory_serial");
    }

    // Looking a device up also adds it, so calling this puts the phone on the scripted bus. A case
    // that needs a device to be absent must not call it for those ids and that port.
    ScriptedDevice& phone(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
    {
        return mBackend->devices[{vid, pid, port}];
    }

    std::shared_ptr<FakeClock> mClock = std::make_shared<FakeClock>();
    std::shared_ptr<ScriptedBackend> mBackend = std::make_shared<ScriptedBackend>();
    UDevAccessor mAccessor;
};

TEST_F(AccessorTest, AndroidAccessorySwitchSendsTheIdentityAndKeepsTheSerial)
{
    ScriptedDevice& device = phone(0x18D1, 0x4EE2, 1);
    device.answer = aoaPhone;
    EXPECT_EQ(mAccessor.StartAOAP(0x18D1, 0x4EE2, 1), 0);

    // One protocol query (request 51), six identity strings (request 52) and one start (request
    // 53).
    ASSERT_EQ(device.transfers.size(), 8u);
    // 0xC0 is a vendor request that reads from the device. The strings below use 0x40, the same
    // kind of request in the other direction.
    EXPECT_EQ(device.transfers[0].requestType, 0xC0);
    EXPECT_EQ(device.transfers[0].request, 51);
    const std::vector<std::string> strings = {"Android", "Android Open Automotive Protocol",
                                              "Android Open Automotive Protocol", "1.0", UDevAccessor::kAccessoryURI,
                                              "0123456789ABCDEF"};
    for (std::size_t i = 0; i < strings.size(); ++i) {
        // The protocol query is transfer 0, so string i is transfer i + 1: the serial, string 5,
        // is transfer 6.
        const Transfer& sent = device.transfers[i + 1];
        EXPECT_EQ(sent.requestType, 0x40);
        EXPECT_EQ(sent.request, 52);
        EXPECT_EQ(sent.index, i);
        // The terminating zero is part of what is sent, so the expected data is one byte longer
        // than the text.
        EXPECT_EQ(sent.data, strings[i] + std::string(1, '\0'));
    }
    EXPECT_EQ(device.transfers[7].request, 53);
    for (const Transfer& transfer : device.transfers) {
        EXPECT_GT(transfer.timeoutMs, 0u);  // never wait without a limit
        EXPECT_LE(transfer.timeoutMs, UDevAccessor::kControlTimeoutMs);
    }

    const std::string serialFile = std::string(getenv("TARQ_DATA_DIR")) + "qlm.accessory_serial";
    std::ifstream in(serialFile);
    std::string stored;
    in >> stored;
    EXPECT_EQ(stored, "0123456789ABCDEF");

    // After a factory reset the next switch makes a new serial from fresh random bytes.
    mAccessor.ClearAccessorySerial();
    EXPECT_FALSE(std::filesystem::exists(serialFile));
    // Eight bytes of 0xAA come out as sixteen letters A. The source has to change here, or a new
    // serial could not be told from the old one.
    std::ofstream(mRoot.file("random"), std::ios::binary) << std::string(8, '\xAA');
    device.transfers.clear();
    EXPECT_EQ(mAccessor.StartAOAP(0x18D1, 0x4EE2, 1), 0);
    EXPECT_EQ(device.transfers[6].data, std::string("AAAAAAAAAAAAAAAA") + '\0');
}

TEST_F(AccessorTest, AccessorySwitchOutcomes)
{
    struct Case {
        const char* what;
        std::function<int(const Transfer&, unsigned char*, std::uint16_t)> answer;
        int result;
        std::size_t transfers;
    };
    // Captured by reference in the first case's answer, so it has to live as long as the cases do.
    int modelFailures = 0;
    // Each transfer count is written as a sum in the order of sending: the protocol query first,
    // then the strings of each round, then the start if it is reached.
    const std::vector<Case> cases = {
        {"model string fails once: the sequence runs again",
         [&](const Transfer& t, unsigned char* in, std::uint16_t length) {
             // The count goes up only when the model string (index 1) is sent, so just its first
             // sending fails. That makes 1 query, 2 strings up to the failure, 6 strings in the
             // second round and 1 start: 10 transfers. The protocol query is not repeated.
             if (t.request == 52 && t.index == 1 && modelFailures++ == 0) {
                 return static_cast<int>(LIBUSB_ERROR_TIMEOUT);
             }
             return aoaPhone(t, in, length);
         },
         0, 1 + 2 + 6 + 1},
        {"model string always fails",
         [](const Transfer& t, unsigned char* in, std::uint16_t length) {
             // Both rounds stop at the second string: 1 + 2 + 2 = 5 transfers. There is no third
             // round and no start.
             return t.request == 52 && t.index == 1 ? static_cast<int>(LIBUSB_ERROR_PIPE) : aoaPhone(t, in, length);
         },
         3, 1 + 2 + 2},
        {"protocol times out twice", [](const Transfer&, unsigned char*, std::uint16_t) { return static_cast<int>(LIBUSB_ERROR_TIMEOUT); },
         3, 2},
        {"protocol version 0",
         [](const Transfer& t, unsigned char* in, std::uint16_t length) {
             // The transfer itself succeeds with 2 bytes, but the version they hold is 0. That is
             // an answer and not a failure, so the query is not repeated as it is after a
             // time-out, and the count stays at 1.
             in[0] = 0;
             in[1] = 0;
             return t.request == 51 ? 2 : static_cast<int>(length);
         },
         3, 1},
        {"string cut short",
         [](const Transfer& t, unsigned char* in, std::uint16_t length) {
             // One byte less than asked for counts as a failed string, although the result is not
             // negative. The first string falls short in both rounds, which gives 1 + 2 transfers.
             return t.request == 52 ? length - 1 : aoaPhone(t, in, length);
         },
         3, 1 + 2},
        {"start refused",
         [](const Transfer& t, unsigned char* in, std::uint16_t length) {
             // A refused start has its own result, 2, where the failures before it give 3. It is
             // sent once: all 8 transfers happen and nothing is repeated.
             return t.request == 53 ? static_cast<int>(LIBUSB_ERROR_TIMEOUT) : aoaPhone(t, in, length);
         },
         2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDevice& device = phone(0x04E8, 0x6860, 2);
        // The cases share one device, so its record is emptied for the count to cover this case
        // alone.
        device.transfers.clear();
        device.answer = c.answer;
        EXPECT_EQ(mAccessor.StartAOAP(0x04E8, 0x6860, 2), c.result);
        EXPECT_EQ(device.transfers.size(), c.transfers);
    }

    // Already an accessory: answered without opening anything.
    const int opens = mBackend->opens;
    EXPECT_EQ(mAccessor.StartAOAP(0x18D1, 0x2D01, 1), 1);
    EXPECT_EQ(mAccessor.StartAOAP(0x18D1, 0x2D05, 1), 1);
    EXPECT_EQ(mBackend->opens, opens);
    // 0x2D02 is the audio-only id of the Android accessory protocol, without the accessory
    // interface. It does not count as already switched, so the accessor goes on to the backend,
    // and the number of opens rises by one.
    EXPECT_EQ(mAccessor.StartAOAP(0x18D1, 0x2D02, 1), 3);  // not present
    EXPECT_EQ(mBackend->opens, opens + 1);
}

TEST_F(AccessorTest, CapabilityQueriesAndCarLifeSwitch)
{
    ScriptedDevice& iphone = phone(0x05AC, 0x12A8, 1);
    std::uint32_t capability = 1;
    int failure = 0;
    // Reads capability and failure by reference, so the case changes what the phone says between
    // queries without setting a new answer.
    iphone.answer = [&](const Transfer&, unsigned char* in, std::uint16_t length) {
        if (failure != 0) {
            return failure;
        }
        std::memcpy(in, &capability, 4);
        return static_cast<int>(length);
    };
    EXPECT_EQ(mAccessor.DiscernCPCapability(0x05AC, 0x12A8, 1), 1);
    capability = 0;
    // An answer of 0 gives 2, "asked and not capable". The 0 below means that the question got no
    // answer.
    EXPECT_EQ(mAccessor.DiscernCPCapability(0x05AC, 0x12A8, 1), 2);
    {
        plumex::LogCapture log;
        failure = LIBUSB_ERROR_TIMEOUT;
        EXPECT_EQ(mAccessor.DiscernCPCapability(0x05AC, 0x12A8, 1), 0);
        EXPECT_EQ(log.levelOf("fail to send control transfer"), plumex::kTraceError);
        // A phone unplugged as it is asked: no fault of the host's.
        failure = LIBUSB_ERROR_NO_DEVICE;
        EXPECT_EQ(mAccessor.DiscernCPCapability(0x05AC, 0x12A8, 1), 0);
        // Still the one line from the time-out above: the second failure was logged in other words
        // and at a lower level.
        EXPECT_EQ(log.count("fail to send control transfer"), 1u);
        EXPECT_EQ(log.levelOf("no device for the control transfer: it has left"), plumex::kTraceInfo);
    }
    EXPECT_EQ(mAccessor.DiscernCPCapability(0x05AC, 0x12A8, 2), 0);  // nothing on port 2
    // One transfer for each of the four queries on port 1, the two failed ones included, so a
    // failure is not retried. The query on port 2 reached no device.
    ASSERT_EQ(iphone.transfers.size(), 4u);
    EXPECT_EQ(iphone.transfers[0].requestType, 0xC0);
    EXPECT_EQ(iphone.transfers[0].request, 0x53);
    EXPECT_EQ(iphone.transfers[0].timeoutMs, UDevAccessor::kControlTimeoutMs);

    ScriptedDevice& android = phone(0x12D1, 0x107E, 2);
    android.answer = aoaPhone;
    EXPECT_EQ(mAccessor.DiscernAACapability(0x12D1, 0x107E, 2), 1);
    EXPECT_EQ(mAccessor.StartCarLifeAOAP(0x12D1, 0x107E, 2), 0);
    // One transfer for the capability question, then the switch: protocol query, six strings,
    // start. The first string is therefore transfer 2, the serial transfer 7 and the start
    // transfer 8.
    ASSERT_EQ(android.transfers.size(), 1u + 1u + 6u + 1u);
    EXPECT_EQ(android.transfers[2].data, std::string("Baidu") + '\0');
    EXPECT_EQ(android.transfers[7].data, std::string(UDevAccessor::kCarLifeAccessorySerialNumber) + '\0');
    EXPECT_EQ(android.transfers[8].timeoutMs, UDevAccessor::kControlTimeoutMs);
    android.answer = [](const Transfer&, unsigned char*, std::uint16_t) { return static_cast<int>(LIBUSB_ERROR_TIMEOUT); };
    EXPECT_EQ(mAccessor.DiscernAACapability(0x12D1, 0x107E, 2), 2);
    EXPECT_EQ(mAccessor.StartCarLifeAOAP(0x12D1, 0x107E, 2), -1);
    // Gives libusb's error code as it is, unlike the CarLife switch above, which turns its failure
    // into -1.
    EXPECT_EQ(mAccessor.StartMirrorLink(0x12D1, 0x107E, 2), LIBUSB_ERROR_TIMEOUT);
    // The scripted device records a transfer even when its answer is an error, so the last entry
    // is the request that timed out.
    EXPECT_EQ(android.transfers.back().request, 0xF0);
    EXPECT_EQ(android.transfers.back().value, 0x0101);
    EXPECT_EQ(android.transfers.back().index, 0x1004);
}

// Every operation that opens its device, with the result it gives when it cannot: a device no
// longer on the bus (unplugged as it was asked for, its removal on its way) is an info line; one
// on the bus that cannot be opened stays an error.
TEST_F(AccessorTest, AnOpenOfADeviceThatHasLeftIsAnInfoLineAndAFailedOpenAnError)
{
    struct Operation {
        const char* what;
        std::function<int(UDevAccessor&)> run;
        int failure;
    };
    // The failure value differs between the operations: 3 or -1 for the switches, 0 for the
    // questions, -1 for role switches and resets. Callers tell outcomes apart by these numbers, so
    // each is pinned here.
    const std::vector<Operation> operations = {
        {"accessory switch", [](UDevAccessor& a) { return a.StartAOAP(0x18D1, 0x4EE2, 1); }, 3},
        {"CarLife accessory switch", [](UDevAccessor& a) { return a.StartCarLifeAOAP(0x18D1, 0x4EE2, 1); }, -1},
        {"MirrorLink switch", [](UDevAccessor& a) { return a.StartMirrorLink(0x18D1, 0x4EE2, 1); }, -1},
        {"Android Auto question", [](UDevAccessor& a) { return a.DiscernAACapability(0x18D1, 0x4EE2, 1); }, 0},
        {"CarPlay question", [](UDevAccessor& a) { return a.DiscernCPCapability(0x18D1, 0x4EE2, 1); }, 0},
        {"MirrorLink question", [](UDevAccessor& a) { return a.DiscernMLCapability(0x18D1, 0x4EE2, 1); }, 0},
        {"Apple role switch", [](UDevAccessor& a) { return a.RequestRoleSwitch(0x18D1, 0x4EE2, 1); }, -1},
        {"CarLife role switch", [](UDevAccessor& a) { return a.RequestCarLifeRoleSwitch(0x18D1, 0x4EE2, 1); }, -1},
        {"port reset", [](UDevAccessor& a) { return a.ResetPort(0x18D1, 0x4EE2, 1); }, -1},
        {"CarLife port reset", [](UDevAccessor& a) { return a.StartCLPortReset(0x18D1, 0x4EE2, 1); }, -1},
    };
    struct Bus {
        const char* what;
        bool present;  // the device is on the bus
        int openError;
        bool error;    // the open's line is an error
    };
    const Bus buses[] = {
        {"the device has left", false, 0, false},
        {"the device is there and refuses the open", true, LIBUSB_ERROR_ACCESS, true},
        {"the device is there and the open fails", true, LIBUSB_ERROR_IO, true},
    };
    for (const Bus& bus : buses) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(bus.what) + ", " + operation.what);
            // Emptied for every pair of bus and operation, so that no device or record is left
            // over from the pair before.
            mBackend->devices.clear();
            if (bus.present) {
                phone(0x18D1, 0x4EE2, 1).openError = bus.openError;
            }
            // A new capture for each operation, which is why the counts below are 0 or 1 and not
            // running totals.
            plumex::LogCapture log;
            EXPECT_EQ(operation.run(mAccessor), operation.failure);
            EXPECT_EQ(log.count("failed to open dev_handle"), bus.error ? 1u : 0u);
            if (bus.error) {
                EXPECT_EQ(log.levelOf("failed to open dev_handle"), plumex::kTraceError);
            } else {
                EXPECT_EQ(log.levelOf("no device to open: it has left"), plumex::kTraceInfo);
                // Not just the open's own line: nothing the operation logs on its way out may
                // reach warning level when the device has simply left.
                for (const plumex::LogLine& line : log.lines()) {
                    EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
                }
            }
            // Checked only for a present device, because phone() would add an absent one. An
            // operation whose open failed must not have sent or reset anything.
            if (bus.present) {
                EXPECT_TRUE(phone(0x18D1, 0x4EE2, 1).transfers.empty());
                EXPECT_EQ(phone(0x18D1, 0x4EE2, 1).resets, 0);
            }
        }
    }
}

TEST_F(AccessorTest, ResetsFollowTheHub)
{
    ScriptedDevice& device = phone(0x18D1, 0x4EE2, 1);
    device.resetResult = LIBUSB_ERROR_NOT_FOUND;  // gone from the bus: counts as reset
    EXPECT_EQ(mAccessor.StartAAPortReset(0x18D1, 0x4EE2, 1), 0);
    EXPECT_EQ(device.resets, 1);
    // The attributes are made empty beforehand, so that what is read afterwards came from the
    // accessor.
    writeSys("/bus/usb/drivers/usb/unbind", "");
    writeSys("/bus/usb/drivers/usb/bind", "");
    EXPECT_EQ(mAccessor.StartMLPortReset(2), 0);
    // Without the hub, port 2 is reset by unbinding and binding the device "1-1.2", the port
    // number being the last part of the name.
    EXPECT_EQ(readSys("/bus/usb/drivers/usb/unbind"), "1-1.2\n");
    EXPECT_EQ(readSys("/bus/usb/drivers/usb/bind"), "1-1.2\n");
    // The second between unbind and bind passes on the fake clock, so the case does not really
    // wait. The reset through the device above added no time.
    EXPECT_EQ(mClock->elapsedMs(), 1000);

    // With the head unit's hub every reset is hub off, one second, hub on.
    UPort::m_hub_max_port = 2;
    writeSys(kHost + "/port_sel", "");
    writeSys(kHost + "/zq_hub_control", "");
    EXPECT_EQ(mAccessor.StartCPPortReset(0x05AC, 0x12A8, 1), 0);
    EXPECT_EQ(device.resets, 1);
    // A read shows just the last value written, here the one that turns the hub on again.
    EXPECT_EQ(readSys(kHost + "/zq_hub_control"), "4\n");
    // Time adds up over the case: 1000 ms from the unbind and bind, and 1000 ms from this reset.
    EXPECT_EQ(mClock->elapsedMs(), 2000);
}

TEST_F(AccessorTest, HubAttributes)
{
    writeSys(kHost + "/port_sel", "");
    writeSys(kHost + "/zq_hub_control", "");
    // The first argument is the mode and the second the port. Modes 0 and 5 are refused before the
    // port is selected, so port_sel must still be empty afterwards.
    EXPECT_EQ(mAccessor.ControlZqHub(0, 1), -1);
    EXPECT_EQ(mAccessor.ControlZqHub(5, 1), -1);
    EXPECT_EQ(readSys(kHost + "/port_sel"), "");
    EXPECT_EQ(mAccessor.ControlZqHub(UDevAccessor::HUB_DEVICE, 1), 0);
    EXPECT_EQ(readSys(kHost + "/port_sel"), "1\n");
    EXPECT_EQ(readSys(kHost + "/zq_hub_control"), "2\n");
    EXPECT_EQ(mAccessor.StartEyePattern(2, true), 0);
    EXPECT_EQ(readSys(kHost + "/testmode"), "4\n");

    // The attribute's 0 becomes 2 and its 1 stays 1. Another value, such as 5, gives 0.
    for (const auto& [status, expected] : std::vector<std::pair<std::string, int>>{{"0\n", 2}, {"1\n", 1}, {"5\n", 0}}) {
        writeSys(kHost + "/zq_hub_port_status", status);
        EXPECT_EQ(mAccessor.DiscernPortStatus(1), expected);
    }

    writeSys("/class/gpio/gpio70/value", "");
    mAccessor.ResetHubPower();
    EXPECT_EQ(readSys("/class/gpio/gpio70/value"), "0\n");
    // The power reset waits half a second in all, again on the fake clock.
    EXPECT_EQ(mClock->elapsedMs(), 500);
}

TEST_F(AccessorTest, RemovalStaysBelowTheBoardHost)
{
    // A device behind a second hub: port 2 of the first hub, then port 3 of the next.
    const std::string device = kHost + "/usb1/1-1/1-1.2/1-1.2.3";
    writeSys(device + "/remove", "");
    writeSys(kHost + "/usb1/1-1/1-1.1/remove", "");
    writeSys("/devices/platform/other/remove", "");
    // A link whose path lies below the host while its target does not. Comparing the path's text
    // alone would let it through.
    std::filesystem::create_directory_symlink(sysPath("/devices/platform/other"), sysPath(kHost + "/usb1/1-1/escape"));

    // The digits are read from the right: 32 is port 2 and behind it port 3, so the device removed
    // is 1-1.2.3. A single digit, as in the call with 1 below, names a port of the first hub.
    EXPECT_EQ(mAccessor.StartRemoveUsb(32, nullptr), 0);
    EXPECT_EQ(readSys(device + "/remove"), "1\n");
    EXPECT_EQ(mAccessor.StartRemoveUsb(1, nullptr), 0);
    EXPECT_EQ(mAccessor.StartRemoveUsb(0, nullptr), -1);
    EXPECT_EQ(mAccessor.StartRemoveUsb(100, nullptr), -1);
    // Four ways to miss the board host's tree: a folder beside it, a link leading out of it, a
    // path that climbs out with "..", and the host itself, which is not below itself.
    for (const std::string& outside : {std::string("/devices/platform/other"), kHost + "/usb1/1-1/escape",
                                       kHost + "/usb1/../../other", kHost}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(mAccessor.StartRemoveUsb(1, outside.c_str()), -1);
    }
    // The refused calls must not have written to the folder outside, neither by its own path nor
    // through the link.
    EXPECT_EQ(readSys("/devices/platform/other/remove"), "");
}

TEST_F(AccessorTest, RoleSwitchesAndTheHubFollowUp)
{
    struct Case {
        const char* what;
        bool carLife;
        bool reachable;
        int transferResult;
        std::uint8_t hubPorts;
        int expected;
        const char* hubControl;  // what the hub's control attribute holds afterwards
    };
    // The hub is switched over only after a transfer that succeeded and only when the hub has
    // ports. In the last three rows one of these is missing, and the control attribute stays
    // empty.
    const Case cases[] = {
        {"apple, two-port hub", false, true, 0, 2, 0, "2\n"},
        {"carlife, two-port hub", true, true, 0, 2, 0, "2\n"},
        {"apple without the hub", false, true, 0, 0, 0, ""},
        {"switch refused", false, true, LIBUSB_ERROR_PIPE, 2, LIBUSB_ERROR_PIPE, ""},
        {"device gone", true, false, 0, 2, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or the "2" left by an earlier one would look like a follow-up of
        // this one.
        writeSys(kHost + "/port_sel", "");
        writeSys(kHost + "/zq_hub_control", "");
        mBackend->devices.clear();
        UPort::m_hub_max_port = c.hubPorts;
        // An unreachable device is one that was never looked up, since phone() would put it on the
        // bus.
        if (c.reachable) {
            phone(0x05AC, 0x12A8, 1).answer = [&c](const Transfer&, unsigned char*, std::uint16_t) {
                return c.transferResult;
            };
        }
        const int result = c.carLife ? mAccessor.StartCarLife(0x05AC, 0x12A8, 1) : mAccessor.StartCarplay(0x05AC, 0x12A8, 1);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(readSys(kHost + "/zq_hub_control"), c.hubControl);
        if (c.reachable) {
            const std::vector<Transfer>& sent = phone(0x05AC, 0x12A8, 1).transfers;
            // One transfer, also when the phone refuses it: a role switch is not tried again.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].requestType, 0x40);
            EXPECT_EQ(sent[0].request, 0x51);
            // The request is the same for both kinds of phone; the value alone tells them apart, 1
            // for Apple and 0 for CarLife.
            EXPECT_EQ(sent[0].value, c.carLife ? 0 : 1);
            EXPECT_EQ(sent[0].index, 0);
            // The request carries no data, so its whole meaning is in the request, value and
            // index.
            EXPECT_EQ(sent[0].data, "");
            EXPECT_GT(sent[0].timeoutMs, 0u);
        }
    }
}

// libusb says what it does on stderr when LIBUSB_DEBUG asks it to: a context's start is its first
// line. A kernel without USB gets no context, a kernel with USB the search as before.
TEST_F(AccessorTest, LibusbIsOnlyAskedForADeviceWhenTheKernelHasUsb)
{
    struct Case {
        const char* what;
        std::string usbBus;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"no USB bus folder", mRoot.file("no-usb-bus"), false},
        {"a USB bus folder", mRoot.file("usb-bus"), true},
    };
    // Only the second case's folder is made. The first case depends on its folder staying absent.
    std::filesystem::create_directories(mRoot.file("usb-bus"));
    // Has to be set before a backend's first open, because libusb reads the variable when a
    // context starts.
    const zorv::test::ScopedSetting libusbDebug("LIBUSB_DEBUG", "4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULibusbBackend backend(c.usbBus);
        ::testing::internal::CaptureStderr();
        // No such device on any bus: the search finds nothing either way.
        EXPECT_EQ(backend.Open(0x1234, 0x0001, 200).handle, nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The handle is null in both cases, so the debug output is what shows whether libusb was
        // started.
        EXPECT_EQ(said.find("libusb_init") != std::string::npos, c.asked) << said;
    }
}

// A device libusb does not list has left only when the kernel's bus no longer has it either: the
// kernel takes an unplugged device's folder away before its removal, while libusb may list a new
// device a moment after the kernel announced it. (No device of these ids is on this machine.)
TEST_F(AccessorTest, LibusbCallsADeviceGoneOnlyWhenTheKernelNoLongerHasIt)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> devices;  // folder, ids
        int error;
    };
    // In "other devices only" each folder misses by one thing: 1-1.7 has another product id, 1-1.6
    // another port, 1-1.7:1.0 is an interface and usb7 a root hub. The ids are also written with
    // an extra newline and without leading zeros ("1"), and both still have to match 0x0001.
    const std::vector<Case> cases = {
        {"no device at all", {}, LIBUSB_ERROR_NO_DEVICE},
        {"other devices only",
         {{"1-1.7", {"1234", "0002"}}, {"1-1.6", {"1234", "0001"}}, {"1-1.7:1.0", {"1234", "0001"}},
          {"usb7", {"1234", "0001"}}},
         LIBUSB_ERROR_NO_DEVICE},
        {"the device on port 7 of the head unit's hub", {{"1-1.7", {"1234", "0001"}}}, LIBUSB_ERROR_NOT_FOUND},
        {"the device on port 7 of a hub behind it", {{"1-1.2.7", {"1234", "0001\n"}}}, LIBUSB_ERROR_NOT_FOUND},
        {"the device on port 7 of the root hub", {{"3-7", {"1234", "1"}}}, LIBUSB_ERROR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's position in the list makes its folder name, such as usb-bus-2 for the third.
        // Each case has its own bus, so devices of an earlier one cannot be found. This needs c to
        // be a reference into cases, not a copy.
        const std::string bus = mRoot.file(std::string("usb-bus-") + std::to_string(&c - cases.data()));
        std::filesystem::create_directories(bus + "/devices");
        for (const auto& [folder, ids] : c.devices) {
            std::filesystem::create_directories(bus + "/devices/" + folder);
            // The newline is added because sysfs ends its attributes with one.
            std::ofstream(bus + "/devices/" + folder + "/idVendor") << ids.first << "\n";
            std::ofstream(bus + "/devices/" + folder + "/idProduct") << ids.second << "\n";
        }
        ULibusbBackend backend(bus);
        const UUsbOpen opened = backend.Open(0x1234, 0x0001, 7);
        EXPECT_EQ(opened.handle, nullptr);
        // The handle is null in each case, so the error is the only thing that tells a device that
        // has left from one libusb does not list yet.
        EXPECT_EQ(opened.error, c.error);
    }
    ULibusbBackend withoutUsb(mRoot.file("no-usb-bus"));
    EXPECT_EQ(withoutUsb.Open(0x1234, 0x0001, 7).error, LIBUSB_ERROR_NOT_SUPPORTED);
}

// Counts occurrences that do not overlap, as the search goes on behind each match: "aa" is found
// twice in "aaaa". The word must not be empty, or the search would stay where it is.
std::size_t countOf(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

// A context's start and end are libusb's own debug lines: every query after the first uses the
// context the first made, and it ends with the back end alone.
TEST_F(AccessorTest, LibusbKeepsOneContextForEveryQueryUntilTheBackendEnds)
{
    std::filesystem::create_directories(mRoot.file("usb-bus"));
    const zorv::test::ScopedSetting libusbDebug("LIBUSB_DEBUG", "4");
    ::testing::internal::CaptureStderr();
    {
        // The inner scope decides when the backend ends: after the first capture has been read and
        // while the second is running.
        ULibusbBackend backend(mRoot.file("usb-bus"));
        for (int query = 0; query < 3; ++query) {
            EXPECT_EQ(backend.Open(0x1234, 0x0001, 200).handle, nullptr);
        }
        // Read while the backend still lives, so that the line of the context's end cannot be in
        // it.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(said, "debug [libusb_init]"), 1u) << said;
        // Three lists for one start: each query looks at the devices anew, and only the context is
        // kept.
        EXPECT_EQ(countOf(said, "[libusb_get_device_list]"), 3u) << said;
        EXPECT_EQ(countOf(said, "[libusb_exit]"), 0u) << said;
        ::testing::internal::CaptureStderr();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    // No open gave a handle, so the backend was the context's last owner, and its end brings the
    // one exit line.
    EXPECT_EQ(countOf(said, "[libusb_exit]"), 1u) << said;
}

} // namespace
} // namespace qlm::usb::test
