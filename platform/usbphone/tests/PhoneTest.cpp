// The USB phone stand-in against a played USB device service: a datagram socket of the test
// takes its uevents, the test reads the sysfs tree it wrote and sends the bus lines that the
// daemon's scripted back end sends.
#include "platform/usbphone/BusLines.h"
#include "platform/usbphone/Phone.h"
#include "platform/usbphone/UsbRecords.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace usbphone {
namespace {

using usbphone::kHost;
const std::string kPhonePath = kHost + "/usb1/1-1/1-1.1";

class PhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(mSys);
        mService = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(mService, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, mUevents.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(mService, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { ::close(mService); }

    // The next uevent's first word ("add@/devices/..."); empty when none came within the limit.
    std::string nextUevent()
    {
        pollfd ready{mService, POLLIN, 0};
        const int limit = static_cast<int>(std::chrono::milliseconds(zorv::test::kEventLimit).count());
        if (::poll(&ready, 1, limit) != 1) {
            return "";
        }
        char bytes[4096];
        const ssize_t got = ::recv(mService, bytes, sizeof bytes, 0);
        return got > 0 ? std::string(bytes) : std::string();
    }

    std::string sys(const std::string& path) const
    {
        std::ifstream in(mSys + path);
        std::string text;
        std::getline(in, text);
        return text;
    }

    zorv::test::TempDir mDir;
    const std::string mSys = mDir.file("sys");
    const std::string mUevents = mDir.file("uevents");
    int mService = -1;
    Phone mPhone{{mSys, mUevents, 1}};
};

TEST_F(PhoneTest, IPhoneArrivesAnswersCarPlayAndTheRoleSwitchAndLeaves)
{
    ASSERT_TRUE(mPhone.writeHub());
    EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "1");
    EXPECT_EQ(mPhone.command("attach iphone SERIAL42"), "ok " + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath + "/1-1.1:1.0");
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath + "/1-1.1:1.1");
    EXPECT_EQ(sys(kPhonePath + "/serial"), "SERIAL42");
    EXPECT_EQ(sys(kPhonePath + "/product"), "iPhone");
    EXPECT_EQ(mPhone.command("status"), "ok iphone 05ac:12a8 SERIAL42 port 1");

    EXPECT_EQ(mPhone.command(openLine(0x05AC, 0x12A8, 1)), "ok");
    EXPECT_EQ(mPhone.command(openLine(0x05AC, 0x12A8, 2)), "error no such device");
    EXPECT_EQ(mPhone.command(controlLine({0x05AC, 0x12A8, 1, 0xC0, 0x53, 0, 0, 4, ""})), "ok 4 01000000");
    EXPECT_EQ(mPhone.command(controlLine({0x05AC, 0x12A8, 1, 0x40, 0x51, 1, 0, 0, ""})), "ok 0");
    EXPECT_EQ(mPhone.command(controlLine({0x05AC, 0x12A8, 1, 0xC0, 51, 0, 0, 2, ""})), "ok -9");
    EXPECT_EQ(mPhone.command(resetLine(0x05AC, 0x12A8, 1)), "ok 0");
    EXPECT_EQ(mPhone.command("status"), "ok iphone 05ac:12a8 SERIAL42 port 1 role-switched");
    EXPECT_EQ(mPhone.command("transfers"),
              "ok 4\n"
              "05ac:12a8 type:c0 request:83 value:0 index:0 length:4 data:\n"
              "05ac:12a8 type:40 request:81 value:1 index:0 length:0 data:\n"
              "05ac:12a8 type:c0 request:51 value:0 index:0 length:2 data:\n"
              "05ac:12a8 reset");

    EXPECT_EQ(mPhone.command("detach"), "ok");
    EXPECT_EQ(nextUevent(), "remove@" + kPhonePath + "/1-1.1:1.0");
    EXPECT_EQ(nextUevent(), "remove@" + kPhonePath + "/1-1.1:1.1");
    EXPECT_EQ(nextUevent(), "remove@" + kPhonePath);
    EXPECT_FALSE(std::filesystem::exists(mSys + kPhonePath));
    EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "0");
    EXPECT_EQ(mPhone.command("status"), "ok none");
    EXPECT_EQ(mPhone.command(controlLine({0x05AC, 0x12A8, 1, 0xC0, 0x53, 0, 0, 4, ""})), "ok -4");
    EXPECT_EQ(mPhone.command("forget"), "ok");
    EXPECT_EQ(mPhone.command("transfers"), "ok 0");
    // Plugged in again, the port reports the connection again.
    EXPECT_EQ(mPhone.command("attach iphone SERIAL42"), "ok " + kPhonePath);
    EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "1");
}

TEST_F(PhoneTest, AndroidPhoneAnswersTheAccessorySwitchAndComesBackInAccessoryMode)
{
    EXPECT_EQ(mPhone.command("attach android"), "ok " + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath + "/1-1.1:1.0");
    EXPECT_EQ(mPhone.command(controlLine({0x18D1, 0x4EE2, 1, 0xC0, 51, 0, 0, 2, ""})), "ok 2 0200");
    EXPECT_EQ(mPhone.command(controlLine({0x18D1, 0x4EE2, 1, 0x40, 52, 0, 0, 4, std::string("Zor\0", 4)})), "ok 4");
    EXPECT_EQ(mPhone.command(controlLine({0x18D1, 0x4EE2, 1, 0x40, 53, 0, 0, 0, ""})), "ok 0");
    // It leaves the bus and returns as an accessory, with the same serial.
    EXPECT_EQ(nextUevent(), "remove@" + kPhonePath + "/1-1.1:1.0");
    EXPECT_EQ(nextUevent(), "remove@" + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath + "/1-1.1:1.0");
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath + "/1-1.1:1.1");
    EXPECT_EQ(sys(kPhonePath + "/1-1.1:1.0/interface"), "Android Accessory Interface");
    EXPECT_EQ(mPhone.command("status"), "ok android-accessory 18d1:2d01 PIXEL1 port 1");
    EXPECT_EQ(mPhone.command(openLine(0x18D1, 0x4EE2, 1)), "error no such device");
    EXPECT_EQ(mPhone.command(openLine(0x18D1, 0x2D01, 1)), "ok");
}

TEST_F(PhoneTest, HiCarPhoneArrivesAsAHuaweiAndroidPhoneAndItsPortGoesQuietWhenItLeaves)
{
    ASSERT_TRUE(mPhone.writeHub());
    EXPECT_EQ(mPhone.command("attach hicar MATE7"), "ok " + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath + "/1-1.1:1.0");
    EXPECT_EQ(sys(kPhonePath + "/serial"), "MATE7");
    EXPECT_EQ(sys(kPhonePath + "/1-1.1:1.0/bInterfaceClass"), "ff");
    EXPECT_EQ(mPhone.command("status"), "ok hicar 12d1:107e MATE7 port 1");
    EXPECT_EQ(mPhone.command(controlLine({0x12D1, 0x107E, 1, 0xC0, 51, 0, 0, 2, ""})), "ok 2 0200");
    EXPECT_EQ(mPhone.command(controlLine({0x12D1, 0x107E, 1, 0x40, 0x51, 1, 0, 0, ""})), "ok -9");
    EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "1");

    // Unplugged, the hub's port reports no connection until the next phone arrives.
    EXPECT_EQ(mPhone.command("detach"), "ok");
    EXPECT_EQ(nextUevent(), "remove@" + kPhonePath + "/1-1.1:1.0");
    EXPECT_EQ(nextUevent(), "remove@" + kPhonePath);
    EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "0");
    EXPECT_EQ(mPhone.command("attach hicar"), "ok " + kPhonePath);
    EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "1");
    EXPECT_EQ(mPhone.command("status"), "ok hicar 12d1:107e MATE1 port 1");
}

TEST_F(PhoneTest, AResetPhoneEnumeratesAgainAsItArrivedOrStaysSilent)
{
    const std::string if0 = kPhonePath + "/1-1.1:1.0";
    const std::string if1 = kPhonePath + "/1-1.1:1.1";
    struct Case {
        const char* attach;
        int attachUevents;
        ControlRequest modeSwitch;
        std::vector<std::string> switchUevents;  // what the bus saw of the switch
        std::uint16_t vid, pid;                  // the switched phone, which the service resets
        std::vector<std::string> resetUevents;   // it leaves and comes back as it arrived
        const char* statusAfter;
    };
    const Case cases[] = {
        {"attach iphone SERIAL42", 3, {0x05AC, 0x12A8, 1, 0x40, 0x51, 1, 0, 0, ""}, {}, 0x05AC, 0x12A8,
         {"remove@" + if0, "remove@" + if1, "remove@" + kPhonePath, "add@" + kPhonePath, "add@" + if0, "add@" + if1},
         "ok iphone 05ac:12a8 SERIAL42 port 1"},
        {"attach android SERIAL42", 2, {0x18D1, 0x4EE2, 1, 0x40, 53, 0, 0, 0, ""},
         {"remove@" + if0, "remove@" + kPhonePath, "add@" + kPhonePath, "add@" + if0, "add@" + if1}, 0x18D1, 0x2D01,
         {"remove@" + if0, "remove@" + if1, "remove@" + kPhonePath, "add@" + kPhonePath, "add@" + if0},
         "ok android 18d1:4ee2 SERIAL42 port 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attach);
        ASSERT_EQ(mPhone.command(c.attach), "ok " + kPhonePath);
        for (int uevent = 0; uevent < c.attachUevents; ++uevent) {
            ASSERT_EQ(nextUevent().compare(0, 4, "add@"), 0);
        }
        ASSERT_EQ(mPhone.command(controlLine(c.modeSwitch)), "ok 0");
        for (const std::string& expected : c.switchUevents) {
            ASSERT_EQ(nextUevent(), expected);
        }
        ASSERT_EQ(mPhone.command("reset-return 0"), "ok");
        ASSERT_EQ(mPhone.command(resetLine(c.vid, c.pid, 1)), "ok 0");
        for (const std::string& expected : c.resetUevents) {
            EXPECT_EQ(nextUevent(), expected);
        }
        EXPECT_EQ(mPhone.command("status"), c.statusAfter);

        // Told never to come back, a reset phone stays as it is and sends nothing: the next
        // uevent is the removal of the unplug.
        ASSERT_EQ(mPhone.command("reset-return never"), "ok");
        ASSERT_EQ(mPhone.command(resetLine(c.vid, c.modeSwitch.pid, 1)), "ok 0");
        EXPECT_EQ(mPhone.command("status"), c.statusAfter);

        // Told to fail, a reset finds no device (-4, a phone pulled out before the host saw it
        // go) and the phone stays as it is; the reset is recorded all the same.
        ASSERT_EQ(mPhone.command("reset-return fail"), "ok");
        ASSERT_EQ(mPhone.command(resetLine(c.vid, c.modeSwitch.pid, 1)), "ok -4");
        EXPECT_EQ(mPhone.command("status"), c.statusAfter);
        ASSERT_EQ(mPhone.command("detach"), "ok");
        EXPECT_EQ(nextUevent(), "remove@" + if0);
        while (nextUevent() != "remove@" + kPhonePath) {
        }
    }
    for (const char* bad : {"reset-return", "reset-return soon", "reset-return 600001", "reset-return -1",
                            "reset-return 5 never"}) {
        EXPECT_EQ(mPhone.command(bad).compare(0, 6, "error "), 0) << bad;
    }
}

// The service takes an Android phone off the bus before it resets it (it writes 1 to the
// device's "remove" attribute): the removal comes at the reset, the port still reports the phone,
// and the phone comes back as it arrived, or never; its unplug then sends nothing more.
TEST_F(PhoneTest, APhoneTheServiceTookOffTheBusLeavesAtItsReset)
{
    const std::string if0 = kPhonePath + "/1-1.1:1.0";
    ASSERT_TRUE(mPhone.writeHub());
    for (const char* back : {"0", "never"}) {
        SCOPED_TRACE(back);
        ASSERT_EQ(mPhone.command("attach hicar MATE7"), "ok " + kPhonePath);
        ASSERT_EQ(nextUevent(), "add@" + kPhonePath);
        ASSERT_EQ(nextUevent(), "add@" + if0);
        ASSERT_EQ(mPhone.command(std::string("reset-return ") + back), "ok");
        std::ofstream(mSys + kPhonePath + "/remove") << "1\n";
        ASSERT_EQ(mPhone.command(resetLine(0x12D1, 0x107E, 1)), "ok 0");
        EXPECT_EQ(nextUevent(), "remove@" + if0);
        EXPECT_EQ(nextUevent(), "remove@" + kPhonePath);
        EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "1");
        if (std::string(back) == "0") {
            // Back once, with a fresh tree: its earlier removal is not written again.
            EXPECT_EQ(nextUevent(), "add@" + kPhonePath);
            EXPECT_EQ(nextUevent(), "add@" + if0);
            EXPECT_TRUE(zorv::test::waitFor(
                [&] { return mPhone.command("status") == "ok hicar 12d1:107e MATE7 port 1"; }, zorv::test::kEventLimit))
                << mPhone.command("status");
            EXPECT_FALSE(std::filesystem::exists(mSys + kPhonePath + "/remove"));
            ASSERT_EQ(mPhone.command("detach"), "ok");
            EXPECT_EQ(nextUevent(), "remove@" + if0);
            EXPECT_EQ(nextUevent(), "remove@" + kPhonePath);
        } else {
            EXPECT_EQ(mPhone.command("status"), "ok hicar 12d1:107e MATE7 port 1 off-bus");
            EXPECT_EQ(mPhone.command(openLine(0x12D1, 0x107E, 1)), "error no such device");
            EXPECT_FALSE(std::filesystem::exists(mSys + kPhonePath));
            ASSERT_EQ(mPhone.command("detach"), "ok");
            EXPECT_EQ(sys(kHost + "/zq_hub_port_status"), "0");
            EXPECT_EQ(mPhone.command("status"), "ok none");
        }
    }
    // Nothing more came: the next uevent is the next phone's arrival.
    ASSERT_EQ(mPhone.command("attach android"), "ok " + kPhonePath);
    EXPECT_EQ(nextUevent(), "add@" + kPhonePath);
}

TEST_F(PhoneTest, BadLinesAreAnsweredWithAnErrorAndChangeNothing)
{
    const char* const bad[] = {
        "",
        "attach",
        "attach nokia",
        "attach hicar A B",
        "attach iphone bad/serial",
        "attach iphone 123456789012345678901234567890123",
        "attach iphone A B",
        "detach now",
        "usb-open 05ac",
        "usb-open zzzz 12a8 1",
        "usb-open 05ac 12a8 256",
        "usb-control 05ac 12a8 1 c0 83 0 0",
        "usb-control 05ac 12a8 1 c0 83 0 0 4 00",       // bytes out on a transfer in
        "usb-control 05ac 12a8 1 40 81 0 0 1 0000",     // more bytes than announced
        "usb-control 05ac 12a8 1 40 81 70000 0 0",
        "usb-control 05ac 12a8 1 40 81 0 0 2 0g00",
        "usb-reset 05ac 12a8",
    };
    for (const char* line : bad) {
        EXPECT_EQ(mPhone.command(line).compare(0, 6, "error "), 0) << line;
    }
    EXPECT_EQ(mPhone.command("detach"), "error no phone is attached");
    EXPECT_EQ(mPhone.command("status"), "ok none");
    EXPECT_EQ(mPhone.command("transfers"), "ok 0");
    EXPECT_EQ(mPhone.command("attach iphone"), "ok " + kPhonePath);
    EXPECT_EQ(mPhone.command("attach android"), "error a phone is attached: detach it first");
}

// A dropped line is told on the stream the settings name, and nowhere without one.
TEST_F(PhoneTest, DroppedLinesAreToldOnlyWhereTheSettingsSay)
{
    std::FILE* const told = std::tmpfile();
    ASSERT_NE(told, nullptr);
    Phone telling({mSys, mUevents, 1, told});
    Phone silent({mSys, mUevents, 1, nullptr});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(silent.command("fly away").compare(0, 6, "error "), 0);
    EXPECT_EQ(telling.command("fly away").compare(0, 6, "error "), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::rewind(told);
    char text[200] = {};
    EXPECT_NE(std::fgets(text, sizeof text, told), nullptr);
    EXPECT_STREQ(text, "usbphone: unknown command dropped: fly away\n");
    std::fclose(told);
}

// The service reads the hub's port status while the phone changes it: as from the kernel, it
// reads a whole value each time, never an empty file.
TEST_F(PhoneTest, AReaderNeverSeesAnAttributeEmpty)
{
    ASSERT_TRUE(mPhone.writeHub());
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        while (writing) {
            mPhone.writeHub();
        }
    });
    int empty = 0;
    for (int i = 0; i < 20000; ++i) {
        empty += sys(kHost + "/zq_hub_port_status").empty() ? 1 : 0;
    }
    writing = false;
    writer.join();
    EXPECT_EQ(empty, 0);
}

TEST_F(PhoneTest, AttachFailsWithoutAServiceAndLeavesNoTree)
{
    Phone alone({mSys, mDir.file("nobody"), 1});
    const std::string refused = "error the USB service does not listen on " + mDir.file("nobody");
    EXPECT_EQ(alone.command("attach iphone").compare(0, refused.size(), refused), 0);
    EXPECT_FALSE(std::filesystem::exists(mSys + kPhonePath));
    EXPECT_EQ(alone.command("status"), "ok none");
}

TEST(BusLinesTest, RequestsAndAnswersGoThroughTheirLines)
{
    const ControlRequest out{0x18D1, 0x4EE2, 3, 0x40, 52, 7, 2, 5, std::string("ab\0cd", 5)};
    const std::string line = controlLine(out);
    EXPECT_EQ(line, "usb-control 18d1 4ee2 3 40 52 7 2 5 6162006364");
    const auto parsed = parseControlRequest(line.substr(line.find(' ') + 1));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vid, out.vid);
    EXPECT_EQ(parsed->port, out.port);
    EXPECT_EQ(parsed->value, out.value);
    EXPECT_EQ(parsed->index, out.index);
    EXPECT_EQ(parsed->data, out.data);

    const auto in = parseControlAnswer("ok 2 0200\n", 2);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->result, 2);
    EXPECT_EQ(in->data, std::string("\x02\x00", 2));
    EXPECT_FALSE(parseControlAnswer("ok 4 01000000", 2));  // more than the buffer holds
    EXPECT_FALSE(parseControlAnswer("error no such device", 2));
    EXPECT_FALSE(parseControlAnswer("ok", 2));
    EXPECT_FALSE(parseControlAnswer("ok x", 2));
    EXPECT_EQ(answerLine({-9, ""}), "ok -9");
}

} // namespace
} // namespace usbphone
