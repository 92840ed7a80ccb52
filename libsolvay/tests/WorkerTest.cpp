// Tests of Worker.
#include "testsupport/LogMatchers.h"
#include "libsolvay/tests/SolvayTestSupport.h"
#include "libsolvay/thread/BluetoothIAP.h"
#include "libsolvay/thread/Iap2MountManager.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using mediasdk::IapPhone;
using namespace std::chrono_literals;

int connectTo(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int listenAt(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string readExactly(int fd, std::size_t count)
{
    std::string bytes;
    char block[512];
    while (bytes.size() < count) {
        const ssize_t got = recv(fd, block, std::min(sizeof(block), count - bytes.size()), 0);
        if (got <= 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::string hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

constexpr const char* kUrl = "iap://bluetooth3";
const unsigned char kPhoneAddress[6] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA};

// Service 3 with its SPP relay (the test) connected and the daemon (IPC id 12) played by a peer.
class SolvayWorker : public solvay::test::SolvayFixture {
protected:
    void SetUp() override
    {
        SolvayFixture::SetUp();
        ASSERT_EQ(solvay_add_service_id(3, socketPath("spp3").c_str()), 0);
        solvay_set_uuid(3, kPhoneAddress);
    }
    void TearDown() override
    {
        solvay_terminate(3);
        if (mRelay >= 0) {
            close(mRelay);
        }
        SolvayFixture::TearDown();
    }
    // Starts the worker and connects the relay; the session is open once the engine is.
    void startSession(unsigned int direction = 1)
    {
        solvay_set_spp_connection_inout(3, direction);
        st_iap2work_param param{};
        std::strcpy(param.hardwareVersion, "G01");
        std::strcpy(param.supportedLanguages, "en");
        ASSERT_EQ(solvay_create(3, &param), 0);
        // After a terminate the slot listens again only once the new worker waits for the relay.
        ASSERT_TRUE(zorv::test::eventuallyMatches([this] { return (mRelay = connectTo(socketPath("spp3"))); },
                                                  ::testing::Ge(0)));
        ASSERT_TRUE(IapPhone::instance().waitForOpen(kUrl));
        // The worker watches the phone once its view of the session is open.
        ASSERT_TRUE(zorv::test::waitFor([] { return !calls("VFS.Open").empty(); }));
    }
    static std::vector<std::string> calls(const std::string& name)
    {
        std::vector<std::string> found;
        for (const auto& call : mediasdk::StandIn::instance().calls()) {
            if (call.name == name) {
                found.push_back(call.args);
            }
        }
        return found;
    }
    static void credentials(const std::string& ssid, const std::string& passphrase, uint32_t security,
                            uint32_t channel)
    {
        unsigned char record[120] = {};
        std::memcpy(record, ssid.data(), ssid.size());
        std::memcpy(record + 33, passphrase.data(), passphrase.size());
        std::memcpy(record + 100, &security, 4);
        std::memcpy(record + 104, &channel, 4);
        solvay_handle_wifi_credential_information(record, sizeof(record));
    }

    jorn::test::Peer mDaemon{12};
    int mRelay = -1;
};

TEST_F(SolvayWorker, TheSessionRunsOverTheRelayAfterTheEngineIsConfigured)
{
    startSession();
    // The configuration comes first, then the identified session opens over the transport.
    const auto all = mediasdk::StandIn::instance().callNames();
    const auto open = std::find(all.begin(), all.end(), "IAP.Open");
    ASSERT_NE(open, all.end());
    EXPECT_EQ(std::count(all.begin(), open, "Config.SetOption"), 31);
    EXPECT_EQ(calls("IAP.Open"), std::vector<std::string>{"iap://bluetooth3 flags=0x2E identification=1"});
    EXPECT_EQ(calls("IAP.CreateTransport"), std::vector<std::string>{"bluetooth3 result=0"});

    // Bytes flow both ways through the relay unchanged.
    EXPECT_EQ(hex(readExactly(mRelay, 6)), "ff550200ee10");
    ASSERT_EQ(send(mRelay, "\xff\x5a\x00", 3, 0), 3);
    EXPECT_TRUE(IapPhone::instance().waitForRelayBytes(kUrl, 3));
    EXPECT_EQ(hex(IapPhone::instance().relayBytes(kUrl)), "ff5a00");
}

TEST_F(SolvayWorker, DeviceItemsReachTheDaemonAsSerialAndSupportReports)
{
    startSession(1);
    IapPhone::instance().setText(kUrl, CINEMO_METANAME_VFS_IAP2_DTIN_USB_SERIAL_NUMBER, std::string(70, 'S'));
    IapPhone::instance().setText(kUrl, CINEMO_METANAME_VFS_IAP2_DTIN_BLUETOOTH_MAC_ADDR, "AA:BB:CC:DD:EE:FF");

    auto packet = mDaemon.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->source, 8);
    std::string serial = std::string("\x63\x08\x00\x00", 4) + "AA:BB:CC:DD:EE:FF" + std::string(1, '\0') +
                         std::string(63, 'S') + std::string(1 + 2, '\0');
    ASSERT_EQ(packet->bytes.size(), 88U);
    EXPECT_EQ(hex(packet->bytes), hex(serial));

    // A change of the status reports the support once; the same status again reports nothing.
    IapPhone::instance().setInteger(kUrl, CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, 1);
    bool supportSeen = false;
    for (int i = 0; i < 3 && !supportSeen; ++i) {
        packet = mDaemon.next();
        ASSERT_TRUE(packet.has_value());
        supportSeen = packet->bytes.size() == 20U;
    }
    ASSERT_TRUE(supportSeen);
    EXPECT_EQ(hex(packet->bytes), "5f080000" "ffeeddccbbaa" "0000" "01000000" "01" "000000");

    // The status change may wake the monitor for more than one pass, each resending the serial;
    // the name change is looked at once those passes are done.
    while (mDaemon.next(200ms).has_value()) {
    }
    plumex::LogCapture log;
    IapPhone::instance().setText(kUrl, CINEMO_METANAME_VFS_NAME, "Phone");
    ASSERT_THAT(log, zorv::test::EventuallyLogged("id=3,CPW support : 1, res:CinemoNoError"));
    packet = mDaemon.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->bytes.size(), 88U) << "the change resends the serial only";
    EXPECT_FALSE(mDaemon.next(200ms).has_value());
}

TEST_F(SolvayWorker, AStatusThePhoneCannotGiveOnAnIncomingLinkReportsTheUnknownSupport)
{
    struct Case {
        unsigned int direction;
        bool reported;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        IapPhone::instance().failInteger(kUrl, CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, 118);
        startSession(c.direction);
        const auto packet = mDaemon.next(c.reported ? zorv::test::kEventLimit : 300ms);
        ASSERT_EQ(packet.has_value(), c.reported) << c.direction;
        if (c.reported) {
            EXPECT_EQ(hex(packet->bytes), "5f080000" "ffeeddccbbaa" "0000" "ffff0000" "01" "000000");
        }
        solvay_terminate(3);
        close(mRelay);
        mRelay = -1;
    }

    // The application's own status query reports only a known support.
    plumex::LogCapture log;
    solvay_handle_cpwl_status(kPhoneAddress);
    EXPECT_THAT(log, zorv::test::Logged("IAP not ready"));
}

TEST_F(SolvayWorker, TheSessionObjectReadsThePhonesNameAndSupport)
{
    startSession(0);
    st_iap2work* slot = solvay_find_service_id(3);
    IapPhone::instance().setText(kUrl, CINEMO_METANAME_VFS_NAME, std::string(600, 'n'));
    IapPhone::instance().setInteger(kUrl, CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, 2);
    char name[512];
    std::memset(name, 'x', sizeof(name));
    pthread_mutex_lock(&slot->mutex);
    ASSERT_NE(slot->iap, nullptr);
    slot->iap->GetAppleDeviceName(name);
    slot->iap->RequestCarPlayWiressSupport();
    const uint32_t support = slot->iap->GetWCPSupport();
    IapPhone::instance().failInteger(kUrl, CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, 9);
    slot->iap->RequestCarPlayWiressSupport();
    const uint32_t kept = slot->iap->GetWCPSupport();
    pthread_mutex_unlock(&slot->mutex);
    EXPECT_EQ(std::string(name), std::string(511, 'n'));
    EXPECT_EQ(support, 2U);
    EXPECT_EQ(kept, 2U) << "a status that cannot be read leaves the support";

    // The application's status query now reports the known support, with the outgoing direction.
    while (mDaemon.next(300ms).has_value()) {
    }
    solvay_handle_cpwl_status(kPhoneAddress);
    const auto packet = mDaemon.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(hex(packet->bytes), "5f080000" "ffeeddccbbaa" "0000" "02000000" "00" "000000");
}

TEST_F(SolvayWorker, CredentialsReachThePhoneWhicheverComesFirst)
{
    struct Case {
        const char* when;
        bool logsInfo2;
    };
    // Before the session: the session is built with them and sends nothing itself.
    credentials("BeforeAP", "pass-before", 4, 6);
    plumex::LogCapture log;
    startSession();
    EXPECT_EQ(IapPhone::instance().requestWifi(kUrl), 0);
    auto answers = IapPhone::instance().wifiAnswers(kUrl);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].ssid, "BeforeAP");
    EXPECT_EQ(answers[0].passphrase, "pass-before");
    EXPECT_EQ(answers[0].securityType, 2);
    EXPECT_EQ(answers[0].channel, 6);
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("Send WIFI info2")));

    // After: they are sent to the phone at once, and later requests answer them.
    credentials("AfterAP", "pass-after", 2, 11);
    EXPECT_THAT(log, zorv::test::Logged("Send WIFI info, service_id[3]"));
    answers = IapPhone::instance().wifiAnswers(kUrl);
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_EQ(answers[1].ssid, "AfterAP");
    EXPECT_EQ(IapPhone::instance().requestWifi(kUrl), 0);
    EXPECT_EQ(IapPhone::instance().wifiAnswers(kUrl).back().ssid, "AfterAP");
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("pass-after")));
}

TEST_F(SolvayWorker, CredentialsArrivingWhileTheSessionIsBuiltAreSentOnceItExists)
{
    // The application hands the credentials over while the worker builds the session object
    // (under its slot's lock, which the application's call then waits for).
    std::thread application;
    struct JoinOnExit {
        std::thread& thread;
        ~JoinOnExit()
        {
            if (thread.joinable()) {
                thread.join();
            }
        }
    } joinOnExit{application};
    btapp::StandIn::instance().onNextCall("btsett_get_manufacturer_for_iap", [&] {
        application = std::thread([] { credentials("DuringAP", "pass-during", 3, 1); });
        ASSERT_TRUE(zorv::test::waitFor(
            [] { return solvay_wifi_snapshot(get_solvay_get_wifi()).securityType != 0; }));
    });
    plumex::LogCapture log;
    startSession();
    ASSERT_THAT(log, zorv::test::EventuallyLogged("Send WIFI info2, service_id[3]"));
    const auto answers = IapPhone::instance().wifiAnswers(kUrl);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers[0].ssid, "DuringAP");
    EXPECT_EQ(answers[0].securityType, 2);
    EXPECT_EQ(answers[0].ssidPresent + answers[0].passphrasePresent + answers[0].channelPresent, 3);
}

TEST_F(SolvayWorker, APhoneAskingBeforeAnyCredentialsGetsARecordWithoutValues)
{
    startSession();
    plumex::LogCapture log;
    EXPECT_EQ(IapPhone::instance().requestWifi(kUrl), 0);
    const auto answers = IapPhone::instance().wifiAnswers(kUrl);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].ssidPresent + answers[0].passphrasePresent + answers[0].channelPresent, 0);
    EXPECT_EQ(log.levelOf("psk empty, ret=0"), 192);
}

TEST_F(SolvayWorker, AccessorySessionsAreRelayedToTheProxyEachOnItsOwnConnection)
{
    const int proxy = listenAt(getenv("SOLVAY_TESSAR_PROXY"));
    ASSERT_GE(proxy, 0);
    startSession();
    IapPhone::instance().startEapSession(kUrl, 5, 1);
    const int five = accept4(proxy, nullptr, nullptr, SOCK_CLOEXEC);
    IapPhone::instance().startEapSession(kUrl, 7, 2);
    const int seven = accept4(proxy, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(five, 0);
    ASSERT_GE(seven, 0);
    EXPECT_EQ(IapPhone::instance().eapStatus(kUrl, 5), 0);
    EXPECT_EQ(IapPhone::instance().eapStatus(kUrl, 7), 0);

    IapPhone::instance().sendEapPackets(kUrl, 5, {std::string(10, 'a'), std::string(20, 'b'), std::string(30, 'c')});
    EXPECT_EQ(readExactly(five, 60), std::string(10, 'a') + std::string(20, 'b') + std::string(30, 'c'));
    const std::string chunk(100, 'z');
    ASSERT_EQ(send(seven, chunk.data(), chunk.size(), 0), 100);
    ASSERT_TRUE(IapPhone::instance().waitForEapToPhone(kUrl, 7, 1));
    EXPECT_EQ(IapPhone::instance().eapToPhone(kUrl, 7), std::vector<std::string>{chunk});

    // Ending session 5 closes only its connection; session 7 goes on both ways.
    IapPhone::instance().endEapSession(kUrl, 5);
    char byte = 0;
    EXPECT_EQ(recv(five, &byte, 1, 0), 0);
    IapPhone::instance().sendEapPackets(kUrl, 7, {"seven"});
    EXPECT_EQ(readExactly(seven, 5), "seven");
    ASSERT_EQ(send(seven, "back", 4, 0), 4);
    ASSERT_TRUE(IapPhone::instance().waitForEapToPhone(kUrl, 7, 2));

    // Packets for an unknown session stay with the engine.
    plumex::LogCapture log;
    IapPhone::instance().sendEapPackets(kUrl, 9, {"lost"});
    EXPECT_THAT(log, zorv::test::Logged("EAP session not found!"));
    EXPECT_EQ(IapPhone::instance().eapWaiting(kUrl, 9), 1U);
    close(five);
    close(seven);
    close(proxy);
}

TEST_F(SolvayWorker, ASessionIsRefusedWithoutAProxyOrWithAProxyOfAnotherUser)
{
    startSession();
    plumex::LogCapture log;
    IapPhone::instance().startEapSession(kUrl, 5, 1);
    EXPECT_THAT(log, zorv::test::Logged("fail,reason=-1"));
    EXPECT_EQ(IapPhone::instance().eapStatus(kUrl, 5), -1) << "no status for a refused session";

    // A proxy served by a user that is neither root, this user nor the configured one.
    if (geteuid() == 0) {
        const std::string path = getenv("SOLVAY_TESSAR_PROXY");
        const pid_t server = fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            // The peer's credentials are those of the process that listens.
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
            unlink(path.c_str());
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || setuid(65534) != 0 ||
                listen(fd, 4) != 0) {
                _exit(1);
            }
            for (;;) {
                const int client = accept(fd, nullptr, nullptr);
                if (client >= 0) {
                    close(client);
                }
            }
        }
        ASSERT_TRUE(zorv::test::waitFor([&] {
            const int probe = connectTo(path);
            if (probe >= 0) {
                close(probe);
            }
            return probe >= 0;
        }));
        log.clear();
        IapPhone::instance().startEapSession(kUrl, 6, 1);
        EXPECT_THAT(log, zorv::test::Logged("fail,proxy user=65534"));
        EXPECT_THAT(log, zorv::test::Logged("fail,reason=-1"));
        ::setenv("SOLVAY_TESSAR_PROXY_USER", "65534", 1);
        log.clear();
        IapPhone::instance().startEapSession(kUrl, 8, 1);
        ::unsetenv("SOLVAY_TESSAR_PROXY_USER");
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("fail,reason=-1"))) << "a configured user's proxy is trusted";
        IapPhone::instance().endEapSession(kUrl, 8);
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
}

TEST_F(SolvayWorker, AMountWaitingForTheSessionIsRetriedThroughTheHostsTimer)
{
    const unsigned char coding[3] = {0, 0xC0, 0};
    solvay_handle_diagcoding_config_media_usb(coding, 3);
    cinemo_ddp_addr_port_base = 0;
    iap_mount_retry_count = 0;
    const unsigned char request[2] = {3, 1};
    solvay_handle_conn_request_iap_mount(request, 2);
    mediasdk::StandIn::instance().failCall("DDP.Open", 66);
    startSession();
    // The worker serves the waiting request; the busy port makes it arm a retry.
    ASSERT_TRUE(btapp::StandIn::instance().waitForCall("usualwork_timer_add", 1));
    btapp::StandIn::instance().fireTimers();
    ASSERT_TRUE(btapp::StandIn::instance().waitForCall("usualwork_timer_add", 2));
    mediasdk::StandIn::instance().failCall("DDP.Open", 0);
    btapp::StandIn::instance().fireTimers();
    ASSERT_TRUE(btapp::StandIn::instance().waitForCall("Send_ipc_BT_Created_DDP", 1));
    EXPECT_TRUE(solvay_get_iap2_mounted());
    EXPECT_EQ(calls("DDP.Open"),
              (std::vector<std::string>{"ddp://@:52000", "ddp://@:52001", "ddp://@:52002"}));

    solvay_terminate(3);
    EXPECT_FALSE(solvay_get_iap2_mounted());
    const auto records = btapp::StandIn::instance().calls();
    std::vector<std::string> announced;
    for (const auto& call : records) {
        if (call.name == "Send_ipc_BT_Created_DDP") {
            announced.push_back(call.args);
        }
    }
    EXPECT_EQ(announced, (std::vector<std::string>{"3 1 cinemo-ddp-volume:ddp://@:52002",
                                                   "3 0 cinemo-ddp-volume:ddp://@:52002"}));
    const unsigned char off[3] = {0, 0, 0};
    solvay_handle_diagcoding_config_media_usb(off, 3);
}

TEST_F(SolvayWorker, TerminateEndsAWorkerStillWaitingForTheRelay)
{
    st_iap2work_param param{};
    ASSERT_EQ(solvay_create(3, &param), 0);
    ASSERT_TRUE(btapp::StandIn::instance().waitForCall("SockSv::Accept", 1));
    plumex::LogCapture log;
    solvay_terminate(3);
    EXPECT_THAT(log, zorv::test::Logged("BT#SPP:iap2work_terminate:id=3,end"));
    // Closing the socket ended the wait: the worker ends and its slot can be freed.
    EXPECT_TRUE(zorv::test::eventuallyMatches([] { return solvay_remove_service_id(3); }, ::testing::Eq(0)));
}

TEST_F(SolvayWorker, ASlotWhoseWorkerCannotBeJoinedIsNotFreedUntilItEnds)
{
    // The worker is held inside its first report to the daemon.
    std::mutex gate;
    std::condition_variable opened;
    bool release = false;
    btapp::StandIn::instance().onNextCall("ipcsend_send_ipc", [&] {
        std::unique_lock<std::mutex> hold(gate);
        opened.wait(hold, [&] { return release; });
    });
    startSession();
    plumex::LogCapture log;
    IapPhone::instance().setText(kUrl, CINEMO_METANAME_VFS_IAP2_DTIN_USB_SERIAL_NUMBER, "SN1");
    IapPhone::instance().setText(kUrl, CINEMO_METANAME_VFS_IAP2_DTIN_BLUETOOTH_MAC_ADDR, "AA:BB:CC:DD:EE:FF");
    ASSERT_THAT(log, zorv::test::EventuallyLogged("All Get, mac:AA:BB:CC:DD:EE:FF"));
    solvay_terminate(3);
    EXPECT_THAT(log, zorv::test::LoggedTimes("BT#UTIL:iap2work_terminate:fail,join,ret=110", 5U));
    EXPECT_EQ(solvay_remove_service_id(3), -1);
    EXPECT_THAT(log, zorv::test::Logged("fail,worker still running,service_id=3"));
    EXPECT_EQ(solvay_find_service_id(3)->serviceId, 3);

    {
        std::lock_guard<std::mutex> hold(gate);
        release = true;
    }
    opened.notify_all();
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return solvay_remove_service_id(3); }, ::testing::Eq(0)));
}

} // namespace
