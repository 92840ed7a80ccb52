#include "dravo/src/HiCarService/HC_service_listener.h"
#include "dravo/src/JORNservice/HC_bt.h"
#include "dravo/src/JORNservice/HC_diag.h"
#include "dravo/src/JORNservice/HC_xpm.h"
#include "dravo/tests/RunningFrame.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "platform/shm/SsmInterface.h"
#include "dravo/tests/PeerPackets.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <cstdint>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using dravo::test::diagPacket;

std::string headAddressPacket(const std::string& bytes)
{
    return bytesOf(int32_t{qlm::BT_RESPONSE_GET_HEAD_ADDRESS}) + bytes;
}

class PeerEndpointsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(dravo::test::runServiceFrame()); }

    // Packets of one peer are handled in arrival order: once a country code sent after them is
    // taken, the packets before it were handled.
    void settleDiag(std::uint8_t marker)
    {
        ASSERT_TRUE(mDiag.send(1020, diagPacket(0x0558, std::string(1, static_cast<char>(marker)))));
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return CIPCdiag::GetInstance()->getCountryOfNavigation(); },
                                                  ::testing::Eq(marker)));
    }

    jorn::test::Peer mBt{8};
    jorn::test::Peer mDiag{59};
};

TEST_F(PeerEndpointsTest, HeadUnitAddressIsKeptAsTextMostSignificantByteFirst)
{
    ASSERT_TRUE(mBt.send(1020, headAddressPacket("\x11\x22\x33\x44\x55\x66")));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return CIPCbt::GetInstance()->getBTmacAddress(); },
                                              ::testing::Eq("66:55:44:33:22:11")));

    // An address whose least significant byte is 0, a packet too short for its address and
    // another message leave the text as it is; the last address sent shows they were handled.
    const std::string ignored[] = {
        headAddressPacket(std::string("\x00\x01\x02\x03\x04\x05", 6)),
        headAddressPacket("\xAA\xBB\xCC\xDD\xEE"),
        bytesOf(int32_t{2112}) + "\xAA\xBB\xCC\xDD\xEE\xFF",
    };
    for (const auto& packet : ignored) {
        ASSERT_TRUE(mBt.send(1020, packet));
    }
    ASSERT_TRUE(mBt.send(1020, headAddressPacket("\x0A\x0B\x0C\x0D\x0E\xF0")));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return CIPCbt::GetInstance()->getBTmacAddress(); },
                                              ::testing::Eq("F0:0E:0D:0C:0B:0A")));
}

TEST_F(PeerEndpointsTest, LinkAddressGivesTheNetworkServiceItsFirewallRequest)
{
    jorn::test::Peer network{26};
    ASSERT_TRUE(network.isOpen());
    struct Case {
        std::string address;
        std::string bytes;  // request bytes 14 to 17
    };
    const Case cases[] = {
        {"192.168.0.1", std::string("\xC0\xA8\x00\x01", 4)},
        {"10.1", std::string("\x0A\x01\x00\x00", 4)},           // missing parts are 0
        {"1.2.3.4.5", std::string("\x01\x02\x03\x04", 4)},      // parts after the fourth are not used
        {"300.0.0.7", std::string("\x2C\x00\x00\x07", 4)},      // each part gives its low byte
    };
    const std::string head = std::string("\xF3\x01\x00\x05wwan0\x00\x00\x00\x00\x00", 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string address = c.address;
        std::thread engineThread([address] { CHiCarServiceListener::GetInstance()->HiCarNcmIPInfoNotify(address, 5555); });
        engineThread.join();
        const auto request = network.next();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->source, 1020);
        EXPECT_EQ(request->bytes, head + c.bytes);
    }
}

TEST_F(PeerEndpointsTest, CodingRecordsAreDecodedByTheirIdentifier)
{
    CIPCdiag* diag = CIPCdiag::GetInstance();
    struct Case {
        const char* what;
        unsigned id;
        std::string record;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"function configuration 2", 0x0582, "\x02", [&] { return diag->getHiCarFunctionConfig() == 2; }},
        {"limitation bit set", 0x052A, "\x80", [&] { return diag->getSpeedSelectionLimitation() == 1; }},
        {"limitation bit clear", 0x052A, "\x7F", [&] { return diag->getSpeedSelectionLimitation() == 0; }},
        {"function configuration 0", 0x0582, std::string(1, '\0'), [&] { return diag->getHiCarFunctionConfig() == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mDiag.send(1020, diagPacket(c.id, c.record)));
        settleDiag(0x11);
        EXPECT_TRUE(c.holds());
        settleDiag(0x12);
    }

    // Class 4 ("B"), brand 1; generation 2, body style 6 ("SUV"); style addition 3, region 0xB;
    // driver position bit 3.
    ASSERT_TRUE(mDiag.send(1020, diagPacket(0x0600, std::string("\x14\x26\x3B\x08", 4))));
    settleDiag(0x05);
    stCarVehicleInfo vehicle = diag->getCarVehicleInfo();
    EXPECT_EQ(vehicle.vehicleClass, "B");
    EXPECT_EQ(vehicle.brand, "Brand 1");
    EXPECT_EQ(vehicle.bodyStyle, "SUV");
    EXPECT_EQ(vehicle.generation, 2);
    EXPECT_EQ(vehicle.styleAddition, "Variante#3");
    EXPECT_EQ(vehicle.region, 0xB);
    EXPECT_EQ(vehicle.driverPosition, 1);

    // Nibbles past the tables name nothing.
    ASSERT_TRUE(mDiag.send(1020, diagPacket(0x0600, std::string("\xFA\x0F\x00\x00", 4))));
    settleDiag(0x06);
    vehicle = diag->getCarVehicleInfo();
    EXPECT_EQ(vehicle.brand, "");
    EXPECT_EQ(vehicle.vehicleClass, "");
    EXPECT_EQ(vehicle.bodyStyle, "");
    EXPECT_EQ(vehicle.driverPosition, 0);

    // The identifier's bytes in the other order, a record shorter than its identifier's and a
    // packet without an identifier change nothing.
    const std::string ignored[] = {
        std::string("\x00\x00\x00\x00\x06\x31\x11\x00\x00", 9),
        diagPacket(0x0600, std::string("\x31\x11\x00", 3)),
        diagPacket(0x0582, ""),
        std::string("\x00\x00\x06\x00", 4),
    };
    for (const auto& packet : ignored) {
        ASSERT_TRUE(mDiag.send(1020, packet));
    }
    settleDiag(0x07);
    EXPECT_EQ(diag->getCarVehicleInfo().brand, "");
    EXPECT_EQ(diag->getHiCarFunctionConfig(), 0);
}

class VersionBlockTest : public PeerEndpointsTest {
protected:
    void SetUp() override { ::mkdir(zorv::test::isolatedSettings().ssmPersistDir.c_str(), 0700); }

    static std::string block()
    {
        char bytes[41] = {};
        ssmInterface ssm;
        return ssm.read_ssm(ssmID::e_SSM_HICAR_VERSION, bytes) == 40 ? std::string(bytes) : "(unreadable)";
    }
    // Whether the service has copied the block to its file after logging `line`.
    static ::testing::AssertionResult syncedAfter(const plumex::LogCapture& log, const std::string& line)
    {
        const std::vector<std::string> texts = log.texts();
        bool seen = false;
        for (const std::string& text : texts) {
            seen = seen || text.find(line) != std::string::npos;
            if (seen && text.find("[HC][shm] shm sync data") != std::string::npos) {
                return ::testing::AssertionSuccess();
            }
        }
        return zorv::test::answerShowing(false, texts);
    }

    static std::string persisted()
    {
        std::ifstream in(zorv::test::isolatedSettings().ssmPersistDir + "shm_hicar_version");
        std::ostringstream text;
        text << in.rdbuf();
        return std::string(text.str().c_str());
    }
};

TEST_F(VersionBlockTest, HoldsTheLatestNonEmptyVersionCutToTheBlock)
{
    EXPECT_EQ(block(), "1.0.0.302");
    CIPCxpm::GetInstance()->writeHiCarProtocolVer("11.3.0.1");
    EXPECT_EQ(block(), "11.3.0.1");
    EXPECT_EQ(persisted(), "11.3.0.1");
    // Outside a connection the engine has no SDK version: the block keeps the one it has.
    CIPCxpm::GetInstance()->writeHiCarProtocolVer("");
    EXPECT_EQ(block(), "11.3.0.1");
    const std::string longVersion(60, '7');
    CIPCxpm::GetInstance()->writeHiCarProtocolVer(longVersion);
    EXPECT_EQ(block(), longVersion.substr(0, 40));
    CIPCxpm::GetInstance()->writeHiCarProtocolVer("1.0.0.302");
    EXPECT_EQ(block(), "1.0.0.302");
}

TEST_F(VersionBlockTest, ChangeNoticeOfTheBlockMakesTheServiceReadAndKeepIt)
{
    // The engineering menu writes the block; the library's notice of it reaches the service,
    // which reads the block and copies it to its file.
    ssmInterface menu;
    char text[40] = "9.9.9";
    plumex::LogCapture log;
    ASSERT_EQ(menu.write_ssm(ssmID::e_SSM_HICAR_VERSION, text, sizeof text), 0);
    // The service's copy of this notice is made once it has read the block: a copy made by an
    // earlier notice's handling may hold the new text already, while this one's is still to come.
    ASSERT_TRUE(zorv::test::eventually([&] { return syncedAfter(log, "[HC][shm] update_lsm_data:9.9.9"); }));
    ASSERT_EQ(persisted(), "9.9.9");

    // While the menu's id is held here, the library sends no notices: only what this peer sends
    // arrives. Notices naming another block are ignored; one naming this block, terminated or
    // not, is taken.
    jorn::test::Peer menuPeer{6003};
    ASSERT_TRUE(menuPeer.isOpen());
    // The service takes its notices in order: once it has this peer's first, every notice the
    // library sent before (an earlier case's writes among them) has been handled.
    ASSERT_TRUE(menuPeer.send(1020, "shm_usb_cert"));
    ASSERT_THAT(log, zorv::test::EventuallyLogged("str:shm_usb_cert"));
    ASSERT_EQ(persisted(), "9.9.9");
    char other[40] = "8.8.8";
    ASSERT_EQ(menu.write_ssm(ssmID::e_SSM_HICAR_VERSION, other, sizeof other), 0);
    ASSERT_TRUE(menuPeer.send(1020, "shm_hicar_versio"));
    ASSERT_TRUE(menuPeer.send(1020, "shm_hicar_version2"));
    ASSERT_TRUE(menuPeer.send(1020, "shm_usb_cert"));
    settleDiag(0x21);
    EXPECT_EQ(persisted(), "9.9.9");
    ASSERT_TRUE(menuPeer.send(1020, std::string("shm_hicar_version\0", 18)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return persisted(); }, ::testing::Eq("8.8.8")));
    char restored[40] = "1.0.0.302";
    ASSERT_EQ(menu.write_ssm(ssmID::e_SSM_HICAR_VERSION, restored, sizeof restored), 0);
    ASSERT_TRUE(menuPeer.send(1020, "shm_hicar_version"));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return persisted(); }, ::testing::Eq("1.0.0.302")));
}

} // namespace
