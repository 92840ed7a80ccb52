// Tests the wireless discovery over a virtual Ethernet pair in a namespace.

#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/core/CarLifePhoneManager.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/jorn/CarLifeJORNFromWLAN.h"
#include "selkra/tests/discovery/AnnouncementFrames.h"
#include "selkra/tests/discovery/GatedClock.h"
#include "selkra/tests/discovery/VethNamespace.h"

#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace selkra::test {
extern std::string gNamespaceMissing;
} // namespace selkra::test

namespace {

using selkra::test::FrameSpec;

constexpr unsigned int kPass = CarLifePhoneManager::kPassPeriodMs;
constexpr unsigned int kNameCheck = CarLifeUDPMonitor::kNameCheckPauseMs;

const std::array<uint8_t, 6> kMacA{0x3C, 0x2E, 0xFF, 0x11, 0x22, 0x33};
const std::array<uint8_t, 6> kMacB{0x3C, 0x2E, 0xFF, 0x44, 0x55, 0x66};
constexpr const char* kMacAText = "3C:2E:FF:11:22:33";
constexpr const char* kMacBText = "3C:2E:FF:44:55:66";

// A phone's report to the daemon (3106), as the daemon reads it.
struct Report {
    bool available;
    std::string ip;
    std::string mac;
    std::string name;
    bool operator==(const Report& other) const
    {
        return available == other.available && ip == other.ip && mac == other.mac && name == other.name;
    }
};

std::ostream& operator<<(std::ostream& out, const Report& report)
{
    return out << (report.available ? "available " : "gone ") << report.ip << " " << report.mac << " \""
               << report.name << "\"";
}

std::string textOf(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Discovery against the kernel: the monitor's raw socket on every interface of the namespace, the
// phone writing frames from its end of the pair, the daemon played by a peer on 12 and the
// phone manager's passes and name checks stepped through the clock.
class CarLifeWirelessDiscovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!selkra::test::gNamespaceMissing.empty()) {
            GTEST_SKIP() << selkra::test::gNamespaceMissing;
        }
        ASSERT_TRUE(mPhone.isOpen());
        ASSERT_TRUE(mDaemon.isOpen());
        ASSERT_NE(mEndpoint, nullptr);
        ::setenv("SELKRA_DHCPD_LEASES", mLeases.c_str(), 1);
        mClock.gate(kPass);
        mClock.gate(kNameCheck);
        selkra::setClock(&mClock);
        CHeadUnit::get_instance()->init();
        mQlm->reset();
        mQlm->setJornInterface(mEndpoint.get());
        mPhones = new CarLifePhoneManager();
        CarLifeCoreManager::getInstance()->setPhoneManager(mPhones);
        ASSERT_EQ(mPhones->startChecking("CarLifePhoneManager"), THREAD_OK);
        // The first pass, with no monitor yet, has run.
        ASSERT_TRUE(mClock.waitForArrivals(kPass, 1));
        mPhones->reqStart();
        ASSERT_THAT(mLog, zorv::test::EventuallyLogged("[CARLIFE] listening for announcements on every interface"));
    }
    void TearDown() override
    {
        if (mPhones != nullptr) {
            mPhones->stopChecking();
            mClock.openAll();
            mPhones->join();
            CarLifeCoreManager::getInstance()->setPhoneManager(nullptr);
            delete mPhones;
        }
        mQlm->setJornInterface(nullptr);
        mQlm->reset();
        selkra::setClock(nullptr);
        CHeadUnit::get_instance()->init();
        ::unsetenv("SELKRA_DHCPD_LEASES");
    }

    void writeLeases(const std::string& text) { std::ofstream(mLeases, std::ios::trunc) << text; }

    void announce(const FrameSpec& spec) { ASSERT_TRUE(mPhone.send(selkra::test::announcementFrame(spec))); }

    // The next report to the daemon.
    std::optional<Report> nextReport()
    {
        const auto packet = mDaemon.next();
        if (!packet) {
            return std::nullopt;
        }
        const auto record = recordFrom<qlm::PontiloUpnpDevicePacket>(packet->bytes);
        EXPECT_EQ(record.id, qlm::PONTILO_RESPONSE_UPNP_DEVICE);
        return Report{record.available == 1, textOf(record.wlanIp, sizeof(record.wlanIp)),
                      textOf(record.wifiMac, sizeof(record.wifiMac)),
                      textOf(record.upnpName, sizeof(record.upnpName))};
    }
    std::vector<Report> nextReports(std::size_t count)
    {
        std::vector<Report> reports;
        while (reports.size() < count) {
            const auto report = nextReport();
            if (!report) {
                break;
            }
            reports.push_back(*report);
        }
        return reports;
    }
    // Runs one more pass of the phone manager and waits until it is done.
    void pass()
    {
        const uint64_t done = mClock.arrivals(kPass);
        mClock.release(kPass);
        ASSERT_TRUE(mClock.waitForArrivals(kPass, done + 1));
    }
    // Waits until the monitor lists the phone: it is reported first, then listed.
    void waitListed(const std::string& ip)
    {
        ASSERT_TRUE(zorv::test::waitFor([&] { return mPhones->monitor()->findDevice(ip); }));
    }
    // Waits until the monitor has taken `count` announcements from listed addresses.
    void waitForRepeats(const std::string& ipAndCount)
    {
        ASSERT_THAT(mLog, zorv::test::EventuallyLogged("[CARLIFE] ip: " + ipAndCount));
    }
    // The daemon's question (3005) about a phone; a listed phone is answered with a report.
    void askDaemon(const std::string& ip, const std::string& mac)
    {
        qlm::PontiloUpnpDevicePacket request{};
        request.id = qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE;
        strncpy(request.wlanIp, ip.c_str(), sizeof(request.wlanIp) - 1);
        strncpy(request.wifiMac, mac.c_str(), sizeof(request.wifiMac) - 1);
        const std::string bytes = bytesOf(request);
        mQlm->receive_message(bytes.data(), static_cast<unsigned int>(bytes.size()));
    }
    void stationStatus(int32_t status, const std::string& ssid)
    {
        const std::string packet = bytesOf(int32_t{CarLifeJORNFromWLAN::kStationStatus}) + bytesOf(status) + ssid +
                                   std::string(1, '\0');
        CarLifeJORNFromWLAN::getInstance()->receive_message(packet.data(), static_cast<unsigned int>(packet.size()));
    }

    plumex::LogCapture mLog;
    selkra::test::GatedClock mClock;
    zorv::test::TempDir mDir;
    std::string mLeases = mDir.file("dhcpd.leases");
    selkra::test::PhoneLink mPhone;
    jorn::test::Peer mDaemon{12};
    std::shared_ptr<jorn::Interface> mEndpoint = jorn::Interface::open(1013);
    CarLifeJORNFromQLM* mQlm = CarLifeJORNFromQLM::getInstance();
    CarLifePhoneManager* mPhones = nullptr;
};

TEST_F(CarLifeWirelessDiscovery, PhoneWithALeaseIsReportedOnceUnderItsLeaseName)
{
    writeLeases("lease 192.168.50.2 {\n  hardware ethernet 02:00:00:00:00:02;\n  client-hostname \"Other\";\n}\n"
                "lease 192.168.50.20 {\n  starts 4 2024/08/29 10:00:00;\n  hardware ethernet 3c:2e:ff:11:22:33;\n"
                "  client-hostname \"Pixel 7\";\n}\n");
    announce({kMacA, {192, 168, 50, 20}});
    EXPECT_EQ(nextReport(), (Report{true, "192.168.50.20", "3c:2e:ff:11:22:33", "Pixel 7"}));
    announce({kMacA, {192, 168, 50, 20}});
    waitForRepeats("192.168.50.20, count: 1");
    EXPECT_EQ(mDaemon.waiting(), 0U) << "a listed phone is not reported again";

    // The daemon asks about phones by the frame's MAC address; the answers go out in order, so
    // the one report after the three questions answers the listed pair.
    askDaemon("192.168.50.21", kMacAText);
    askDaemon("192.168.50.20", kMacBText);
    askDaemon("192.168.50.20", kMacAText);
    EXPECT_EQ(nextReport(), (Report{true, "192.168.50.20", kMacAText, "Pixel 7"}));
    EXPECT_EQ(mDaemon.waiting(), 0U);
}

TEST_F(CarLifeWirelessDiscovery, PhonesWithoutALeaseAreNamedByTheirAddress)
{
    // No leases file at all.
    stationStatus(CarLifeJORNFromWLAN::kStationConnected, "Hotspot of A");
    announce({kMacA, {192, 168, 43, 1}});
    EXPECT_EQ(nextReport(), (Report{true, "192.168.43.1", kMacAText, "Hotspot of A"}));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Can not open file dhcpd.leases"));
    const UseCase2Data record = CHeadUnit::get_instance()->getData4UseCase2();
    EXPECT_TRUE(record.available);
    EXPECT_EQ(record.ip, "192.168.43.1");
    EXPECT_EQ(record.mac, kMacAText);
    EXPECT_EQ(record.deviceName, "Hotspot of A");

    announce({kMacB, {192, 168, 43, 10}});
    EXPECT_EQ(nextReport(), (Report{true, "192.168.43.10", kMacBText, kMacBText}));
}

TEST_F(CarLifeWirelessDiscovery, FramesThatAreNoAnnouncementsAreSkipped)
{
    const FrameSpec skipped[] = {
        {kMacA, {10, 0, 0, 5}, "CarlifeHxyz, no host"},
        {kMacA, {10, 0, 0, 6}, "CarlifeHost", 7999, 17, 1},
        {kMacA, {10, 0, 0, 7}, "CarlifeHost", 7998},
        {kMacA, {10, 0, 0, 8}, "CarlifeHost", 7999, 6},
        // 52 bytes: one short of the announcement's text.
        {kMacA, {10, 0, 0, 9}, "CarlifeHos"},
    };
    for (const FrameSpec& spec : skipped) {
        announce(spec);
    }
    announce({kMacB, {10, 0, 0, 10}});
    // Frames arrive in order: the first report is the announcement's.
    EXPECT_EQ(nextReport(), (Report{true, "10.0.0.10", kMacBText, kMacBText}));
    EXPECT_EQ(mDaemon.waiting(), 0U);
    EXPECT_THAT(mLog, zorv::test::LoggedTimes("[CARLIFE] The device is available:", 1U));
    // The frames with options and the short one are left before anything of them is read.
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged(" 10.0.0.6:")));
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged(" 10.0.0.9:")));
}

TEST_F(CarLifeWirelessDiscovery, PhoneMovingToANewAddressIsReportedGoneThere)
{
    announce({kMacA, {10, 0, 0, 20}});
    EXPECT_EQ(nextReport(), (Report{true, "10.0.0.20", kMacAText, kMacAText}));
    waitListed("10.0.0.20");
    pass();
    announce({kMacA, {10, 0, 0, 30}});
    EXPECT_EQ(nextReports(2), (std::vector<Report>{{false, "10.0.0.20", kMacAText, kMacAText},
                                                   {true, "10.0.0.30", kMacAText, kMacAText}}));
    waitListed("10.0.0.30");
    EXPECT_FALSE(mPhones->monitor()->findDevice("10.0.0.20"));

    // Another phone becomes the hotspot at the ".1" address.
    announce({kMacA, {172, 20, 10, 1}});
    EXPECT_EQ(nextReports(2), (std::vector<Report>{{false, "10.0.0.30", kMacAText, kMacAText},
                                                   {true, "172.20.10.1", kMacAText, "CarlifeHost"}}));
    waitListed("172.20.10.1");
    announce({kMacB, {172, 20, 10, 1}});
    EXPECT_EQ(nextReports(2), (std::vector<Report>{{false, "172.20.10.1", kMacAText, "CarlifeHost"},
                                                   {true, "172.20.10.1", kMacBText, "CarlifeHost"}}));
    waitForRepeats("172.20.10.1, count: 1");
    std::string name;
    EXPECT_TRUE(mPhones->checkUPNPDevice("172.20.10.1", kMacBText, name));
}

TEST_F(CarLifeWirelessDiscovery, LeaseGettingItsHostNameLaterRenamesThePhone)
{
    writeLeases("lease 10.0.0.40 {\n  hardware ethernet 3c:2e:ff:11:22:33;\n}\n");
    announce({kMacA, {10, 0, 0, 40}});
    EXPECT_EQ(nextReport(), (Report{true, "10.0.0.40", "3c:2e:ff:11:22:33", "CarlifeHost"}));
    waitListed("10.0.0.40");
    pass();
    // Each attempt of the name check reads the leases and reports the phone once more.
    ASSERT_TRUE(mClock.waitForArrivals(kNameCheck, 1));
    mClock.release(kNameCheck);
    EXPECT_EQ(nextReport(), (Report{true, "10.0.0.40", "3c:2e:ff:11:22:33", "CarlifeHost"}));
    writeLeases("lease 10.0.0.40 {\n  hardware ethernet 3c:2e:ff:11:22:33;\n  client-hostname \"Mate\x07 40\";\n}\n");
    ASSERT_TRUE(mClock.waitForArrivals(kNameCheck, 2));
    mClock.release(kNameCheck);
    EXPECT_EQ(nextReport(), (Report{true, "10.0.0.40", "3c:2e:ff:11:22:33", "Mate 40"}));
    ASSERT_THAT(mLog, zorv::test::EventuallyLogged("[CARLIFE] Device name is updated. : Mate 40"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] ip : 10.0.0.40, mac : 3C:2E:FF:11:22:33, deviceName : Mate 40  deviceName "
                              "updated."));
    std::string name;
    EXPECT_TRUE(mPhones->checkUPNPDevice("10.0.0.40", kMacAText, name));
    EXPECT_EQ(name, "Mate 40");
    EXPECT_EQ(mClock.arrivals(kNameCheck), 2U) << "the check ends with the name";
}

TEST_F(CarLifeWirelessDiscovery, SilentPhonesAreDroppedWithinTwoPassesButTheSessionPhone)
{
    announce({kMacA, {10, 0, 0, 50}});
    announce({kMacB, {10, 0, 0, 51}});
    EXPECT_EQ(nextReports(2).size(), 2U);
    waitListed("10.0.0.50");
    waitListed("10.0.0.51");
    CarLifeCoreManager::getInstance()->connectCarLifeWireless("10.0.0.51");
    pass();  // copies both
    announce({kMacA, {10, 0, 0, 50}});
    waitForRepeats("10.0.0.50, count: 1");
    pass();  // .50 announced, .51 is the session's
    EXPECT_EQ(mDaemon.waiting(), 0U);
    pass();  // .50 silent
    EXPECT_EQ(nextReport(), (Report{false, "10.0.0.50", kMacAText, kMacAText}));
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] 10.0.0.51 is active for CarLife"));
    EXPECT_EQ(mDaemon.waiting(), 0U);

    // The session has ended: its phone goes at the next pass.
    CarLifeCoreManager::getInstance()->initState();
    pass();
    EXPECT_EQ(nextReport(), (Report{false, "10.0.0.51", kMacBText, kMacBText}));
    EXPECT_FALSE(mPhones->monitor()->findDevice("10.0.0.51"));
    pass();
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] device count: 0"));
}

TEST_F(CarLifeWirelessDiscovery, StationStatusRenamesTheHotspotPhone)
{
    stationStatus(CarLifeJORNFromWLAN::kStationConnected, "MyPhone");
    announce({kMacA, {192, 168, 43, 1}});
    EXPECT_EQ(nextReport(), (Report{true, "192.168.43.1", kMacAText, "MyPhone"}));
    waitListed("192.168.43.1");
    pass();

    stationStatus(2, "Renamed Phone");
    EXPECT_EQ(CHeadUnit::get_instance()->getWifiSSID(), "CarlifeHost") << "the head unit is no station";
    EXPECT_EQ(nextReport(), (Report{true, "192.168.43.1", kMacAText, "Renamed Phone"}));
    std::string name;
    EXPECT_TRUE(mPhones->checkUPNPDevice("192.168.43.1", kMacAText, name));
    EXPECT_EQ(name, "Renamed Phone");
    EXPECT_THAT(mLog, zorv::test::Logged("deviceName : Renamed Phone  deviceName updated."));

    stationStatus(CarLifeJORNFromWLAN::kStationConnected, "Joined Again");
    EXPECT_EQ(CHeadUnit::get_instance()->getWifiSSID(), "Joined Again");
    EXPECT_EQ(nextReport(), (Report{true, "192.168.43.1", kMacAText, "Joined Again"}));

    stationStatus(CarLifeJORNFromWLAN::kStationDisconnected, "");
    EXPECT_EQ(CHeadUnit::get_instance()->getWifiSSID(), "CarlifeHost");
    EXPECT_FALSE(CHeadUnit::get_instance()->getData4UseCase2().available);
    stationStatus(CarLifeJORNFromWLAN::kStationConnected, "Later");
    EXPECT_EQ(mDaemon.waiting(), 0U) << "no phone of the hotspot is available";
}

} // namespace
