// Tests of SlotApi.
#include "testsupport/LogMatchers.h"
#include "libsolvay/tests/SolvayTestSupport.h"
#include "libsolvay/thread/Iap2MountManager.h"
#include "platform/plumex/LogCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class SolvaySlots : public solvay::test::SolvayFixture {
protected:
    static std::vector<unsigned char> credentials(const std::string& ssid, const std::string& passphrase,
                                                  uint32_t security, uint32_t channel, std::size_t size = 120)
    {
        std::vector<unsigned char> record(size, 0);
        // The SSID takes up to 32 bytes from offset 0 and the passphrase up to 66 from offset 33.
        // The caps leave bytes 32 and 99 zero, so the longest texts still end within their fields.
        // Both are copied whatever the size is, so size must be at least 33 plus the passphrase's
        // length.
        std::memcpy(record.data(), ssid.data(), std::min<std::size_t>(ssid.size(), 32));
        std::memcpy(record.data() + 33, passphrase.data(), std::min<std::size_t>(passphrase.size(), 66));
        // The two numbers fill bytes 100 to 107 in the machine's own byte order. A shorter record
        // goes without them, as they would be written past its end.
        if (size >= 108) {
            std::memcpy(record.data() + 100, &security, 4);
            std::memcpy(record.data() + 104, &channel, 4);
        }
        return record;
    }
};

TEST_F(SolvaySlots, RegisteringAndRemovingServices)
{
    struct Step {
        const char* what;
        bool add;
        int id;
        int expected;
    };
    // The steps build on each other. Ids 5, 7, 9 and 0 fill the four slots, so id 1 is refused
    // with -4 until removing 7 frees the second slot. The other refusals are -2 for a negative id,
    // -3 for one already registered and -1 for removing an unknown one.
    const Step steps[] = {
        {"negative id", true, -1, -2}, {"first", true, 5, 0},       {"again", true, 5, -3},
        {"second", true, 7, 0},        {"third", true, 9, 0},       {"fourth", true, 0, 0},
        {"fifth", true, 1, -4},        {"unknown", false, 2, -1},   {"remove", false, 7, 0},
        {"lowest free slot", true, 1, 0},
    };
    for (const Step& step : steps) {
        const std::string name = socketPath("slot" + std::to_string(step.id));
        const int result = step.add ? solvay_add_service_id(step.id, name.c_str()) : solvay_remove_service_id(step.id);
        EXPECT_EQ(result, step.expected) << step.what;
    }
    // The slots lie side by side in one array. Id 5 holds the first, so the next pointer is the
    // slot that id 7 gave up.
    EXPECT_EQ(solvay_find_service_id(1), solvay_find_service_id(5) + 1) << "slot 1 reused for id 1";
    EXPECT_FALSE(solvay_is_service_id_available(-1));
    EXPECT_FALSE(solvay_is_service_id_available(7));
    EXPECT_TRUE(solvay_is_service_id_available(9));
}

TEST_F(SolvaySlots, AddressesSettersAndTexts)
{
    ASSERT_EQ(solvay_add_service_id(3, socketPath("a").c_str()), 0);
    ASSERT_EQ(solvay_add_service_id(4, socketPath("b").c_str()), 0);
    const unsigned char zero[6] = {};
    // Both slots still have a zero address here, and the search returns the first match.
    EXPECT_EQ(solvay_find_mac_addr(zero), solvay_find_service_id(3)) << "an unset address is zero";
    const unsigned char address[6] = {0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13};
    solvay_set_uuid(4, address);
    plumex::LogCapture log;
    EXPECT_EQ(solvay_find_mac_addr(address), solvay_find_service_id(4));
    // The log names the slot's index as well as its id: id 4 was registered second and so sits at
    // index 1.
    EXPECT_THAT(log, zorv::test::Logged("matched[1], service_id[4]"));
    EXPECT_EQ(solvay_find_mac_addr(nullptr), nullptr);
    unsigned char out[6] = {};
    solvay_get_uuid(4, out);
    EXPECT_EQ(std::memcmp(out, address, 6), 0);
    EXPECT_STREQ(solvay_convert_btaddr_to_str(address), "001A7DDA7113");

    log.clear();
    // The nines show whether an unknown id writes to the buffer; it must be left as it was.
    unsigned char untouched[6] = {9, 9, 9, 9, 9, 9};
    solvay_get_uuid(8, untouched);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_THAT(log, zorv::test::Logged("no iap2work,service_id=8"));
    EXPECT_EQ(log.levelOf("no iap2work,service_id=8"), 192);
    solvay_create(8, nullptr);
    EXPECT_THAT(log, zorv::test::Logged("fail,not found,service_id=8"));

    // The value is wider than a byte: 0x101 comes back as 1, not as 257.
    solvay_set_spp_connection_inout(4, 0x101);
    EXPECT_EQ(iap2work_get_spp_connection_inout(solvay_find_service_id(4)), 1);
    solvay_set_carplay_wireless_event(4, 1);
    EXPECT_EQ(iap2work_get_carplay_wireless_event(solvay_find_service_id(4)), 1);
    // Terminating clears the event but does not free the slot, which is why it can still be looked
    // up on the next line.
    solvay_terminate(4);
    EXPECT_EQ(iap2work_get_carplay_wireless_event(solvay_find_service_id(4)), 0);
}

TEST_F(SolvaySlots, CredentialRecordsAreStoredWithTheirSecurityType)
{
    struct Case {
        uint32_t security;
        uint32_t channel;
        uint8_t storedSecurity;
        uint8_t storedChannel;
    };
    // Types 0, 1 and 2 are kept, 3 and 4 are stored as 2, and 5 stays 5. Numbers are cut to their
    // low byte: 258 is 0x102 and gives 2, and channel 0x106 gives 6.
    const Case cases[] = {
        {0, 6, 0, 6}, {1, 11, 1, 11}, {2, 36, 2, 36}, {3, 149, 2, 149}, {4, 1, 2, 1}, {258, 0x106, 2, 6}, {5, 1, 5, 1},
    };
    for (const Case& c : cases) {
        const auto record = credentials("HeadUnitAP", "secret-passphrase", c.security, c.channel);
        plumex::LogCapture log;
        solvay_handle_wifi_credential_information(record.data(), static_cast<int>(record.size()));
        const SolvayWifiValues stored = solvay_wifi_snapshot(get_solvay_get_wifi());
        EXPECT_EQ(stored.securityType, c.storedSecurity) << c.security;
        EXPECT_EQ(stored.channel, c.storedChannel) << c.security;
        EXPECT_EQ(stored.ssid, "HeadUnitAP");
        EXPECT_EQ(stored.passphrase, "secret-passphrase");
        EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("secret-passphrase"))) << "the passphrase is never logged";
        EXPECT_THAT(log, zorv::test::Logged("ssid=HeadUnitAP,psk=********,sec_type="));
    }

    // A 32-character SSID fills its field; a record one byte short is refused.
    const std::string longSsid(32, 'S');
    auto record = credentials(longSsid, "p", 2, 1);
    solvay_handle_wifi_credential_information(record.data(), 120);
    EXPECT_EQ(solvay_wifi_snapshot(get_solvay_get_wifi()).ssid, longSsid);
    // The short record carries a different SSID, so finding the long one afterwards proves that a
    // refused record changes nothing.
    record = credentials("Other", "q", 2, 1, 119);
    plumex::LogCapture log;
    solvay_handle_wifi_credential_information(record.data(), 119);
    EXPECT_THAT(log, zorv::test::Logged(",size=119"));
    EXPECT_EQ(solvay_wifi_snapshot(get_solvay_get_wifi()).ssid, longSsid);
}

TEST_F(SolvaySlots, MountRequestsWithoutASessionAreRefusedButRemembered)
{
    ASSERT_EQ(solvay_add_service_id(2, socketPath("m").c_str()), 0);
    struct Case {
        unsigned char id;
        unsigned char mount;
        const char* line;
    };
    // Id 6 has no slot and gives -3. Id 2 has a slot but no session and gives -4, so the slot is
    // looked up first.
    const Case cases[] = {
        {6, 1, "fail,ret=-3,service_id=6,mount=1"},
        {2, 1, "fail,ret=-4,service_id=2,mount=1"},
    };
    for (const Case& c : cases) {
        const unsigned char request[2] = {c.id, c.mount};
        plumex::LogCapture log;
        solvay_handle_conn_request_iap_mount(request, 2);
        EXPECT_THAT(log, zorv::test::Logged(c.line)) << c.line;
        // The request is stored even though it was refused: the id in the first byte, the wanted
        // mount state in the second.
        EXPECT_EQ(iap2mm_get_last_mount_info(&iap2mm)[0], c.id);
        EXPECT_EQ(iap2mm_get_last_mount_info(&iap2mm)[1], c.mount);
    }
    plumex::LogCapture log;
    // What the pointer leads to does not matter here, as a size of 1 is refused by itself.
    solvay_handle_conn_request_iap_mount(cases, 1);
    EXPECT_THAT(log, zorv::test::Logged("fail,size=1"));
}

// The mount manager on its own, with the media coding and the data-provider server.
class SolvayMountManager : public solvay::test::SolvayFixture {
protected:
    void SetUp() override
    {
        SolvayFixture::SetUp();
        // The port offset and the retry count are globals that outlive a case. A case that moves
        // them, as the one with the busy port does, would otherwise shift the ports that the next
        // one expects.
        cinemo_ddp_addr_port_base = 0;
        iap_mount_retry_count = 0;
        // 0xC0 has both top bits set and allows mounting, while 0x80, used further down, is read
        // as 2 and forbids it.
        coding(0xC0);
    }
    void TearDown() override
    {
        // Takes the permission away again, so that it does not carry over into the next case.
        coding(0x00);
        SolvayFixture::TearDown();
    }
    static void coding(unsigned char byte1)
    {
        // The coding is taken from the second byte of a record of three.
        const unsigned char record[3] = {0, byte1, 0};
        solvay_handle_diagcoding_config_media_usb(record, 3);
    }
    static std::vector<std::string> ddpCalls(const std::string& name)
    {
        std::vector<std::string> args;
        // This is the application's record, not the engine's, so it serves for the timer calls as
        // well as for the announcements.
        for (const auto& call : btapp::StandIn::instance().calls()) {
            if (call.name == name) {
                args.push_back(call.args);
            }
        }
        return args;
    }
};

TEST_F(SolvayMountManager, ABusyPortMovesTheNextServerToTheNextPort)
{
    mediasdk::StandIn::instance().failCall("DDP.Open", 66);
    // Each failed open moves the offset by one: the three attempts use ports 52000, 52001 and
    // 52002 and leave it at 3, so the fourth opens 52003.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(iap2mm_create(&iap2mm), -3);
    }
    EXPECT_EQ(cinemo_ddp_addr_port_base, 3);
    mediasdk::StandIn::instance().failCall("DDP.Open", 0);
    EXPECT_EQ(iap2mm_create(&iap2mm), 0);
    std::vector<std::string> opened;
    for (const auto& call : mediasdk::StandIn::instance().calls()) {
        if (call.name == "DDP.Open") {
            opened.push_back(call.args);
        }
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"ddp://@:52000", "ddp://@:52001", "ddp://@:52002", "ddp://@:52003"}));

    iap_mount_retry_count = 4;
    EXPECT_EQ(iap2mm_create(&iap2mm), kIap2mmAlreadyCreated);
    EXPECT_EQ(iap_mount_retry_count, 0) << "an existing server resets the retries";

    // The first port is a setting.
    iap2mm_construct(&iap2mm);
    ::setenv("SOLVAY_DDP_PORT_BASE", "53000", 1);
    // Constructing the manager anew makes it forget its server, so this call really opens one. The
    // offset is still 3, as a successful open does not move it, and 53000 + 3 gives port 53003.
    EXPECT_EQ(iap2mm_create(&iap2mm), 0);
    ::unsetenv("SOLVAY_DDP_PORT_BASE");
    EXPECT_EQ(mediasdk::StandIn::instance().calls().back().args, "cinemo-ddp-volume:ddp://@:53003");
}

TEST_F(SolvayMountManager, MountAndDismountAnnounceThePathOnce)
{
    ASSERT_EQ(iap2mm_create(&iap2mm), 0);
    EXPECT_EQ(iap2mm_dismount(&iap2mm, 2), -2);
    EXPECT_EQ(iap2mm_mount(&iap2mm, 2, nullptr), 0);
    EXPECT_TRUE(solvay_get_iap2_mounted());
    // Only the id that mounted may dismount: another one gets -11 and the mount stays.
    EXPECT_EQ(iap2mm_dismount(&iap2mm, 5), -11);
    EXPECT_TRUE(solvay_get_iap2_mounted());
    EXPECT_EQ(iap2mm_dismount(&iap2mm, 2), 0);
    EXPECT_FALSE(solvay_get_iap2_mounted());
    // The two refused dismounts leave no trace here. The announcements carry the id, then 1 for
    // mounted or 0 for dismounted, then the path.
    EXPECT_EQ(ddpCalls("Send_ipc_BT_Created_DDP"),
              (std::vector<std::string>{"2 1 cinemo-ddp-volume:ddp://@:52000", "2 0 cinemo-ddp-volume:ddp://@:52000"}));
}

TEST_F(SolvayMountManager, ACodingBelowThreeForbidsMountingAndDismountsTheLastRequest)
{
    ASSERT_EQ(iap2mm_create(&iap2mm), 0);
    // A direct call to iap2mm_mount goes past the request handler that stores the last request, so
    // the case fills it in by hand. The change of coding needs it to know what to dismount.
    iap2mm_get_last_mount_info(&iap2mm)[0] = 2;
    iap2mm_get_last_mount_info(&iap2mm)[1] = 1;
    ASSERT_EQ(iap2mm_mount(&iap2mm, 2, nullptr), 0);
    coding(0x80);
    EXPECT_EQ(solvay_get_diagusb(), 2);
    EXPECT_FALSE(solvay_get_iap2_mounted());
    // With its server still in place the manager could answer that it was already created.
    // Starting anew lets the coding be the reason for the refusal, -6.
    iap2mm_construct(&iap2mm);
    EXPECT_EQ(iap2mm_create(&iap2mm), -6);
    plumex::LogCapture log;
    solvay_handle_diagcoding_config_media_usb(nullptr, 3);
    EXPECT_THAT(log, zorv::test::Logged("fail,p_data="));
}

TEST_F(SolvayMountManager, RetriesStopAfterTenArmedTimers)
{
    // The first ten calls each arm a timer and the eleventh arms none. No timer is run in this
    // case, so all ten are still pending afterwards.
    for (int retry = 0; retry < 11; ++retry) {
        iap2mm_retry(2);
    }
    EXPECT_EQ(ddpCalls("timer_alloc").size(), 10U);
    EXPECT_EQ(ddpCalls("usualwork_timer_add").front(), "1 0 0201");
    EXPECT_EQ(btapp::StandIn::instance().pendingTimers(), 10U);
    plumex::LogCapture log;
    iap2mm_retry(2);
    EXPECT_THAT(log, zorv::test::Logged("iap2mm_create error, tried[10]"));
}

} // namespace
