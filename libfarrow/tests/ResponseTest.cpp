// Tests of Response.
#include "testsupport/LogMatchers.h"
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerInfo.h"
#include "libfarrow/src/PhoneManagerResponse.h"
#include "libfarrow/tests/AdaptorFixture.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

#include <gmock/gmock.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace farrow::test {
namespace {

using namespace qlm;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// The raw memory of the record, padding included. The size is passed along, so zero bytes inside
// do not end the string, and substr can cut a message at any byte. T must be a plain record.
template <typename T>
std::string bytesOf(const T& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof(T));
}

// For the daemon's results that consist of one number; the id decides which answer it becomes.
Int32Msg int32Msg(E_MSGID id, int32_t value)
{
    auto msg = makeMsg<Int32Msg>(MSG_ORIGIN_TARQ, id);
    msg.value = value;
    return msg;
}

Uint8Msg uint8Msg(E_MSGID id, uint8_t value)
{
    auto msg = makeMsg<Uint8Msg>(MSG_ORIGIN_TARQ, id);
    msg.value = value;
    return msg;
}

// The enums are widened because the message holds them as int32_t. Android Auto comes first among
// the arguments and CarPlay second.
WifiModeMsg wifiMode(E_DIAG_STATUS aa, E_DIAG_STATUS cp, E_WLAN_BAND band)
{
    auto msg = makeMsg<WifiModeMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_CHANGING_WIFI_MODE);
    msg.androidAutoDiag = static_cast<int32_t>(aa);
    msg.carplayDiag = static_cast<int32_t>(cp);
    msg.wlanBand = static_cast<int32_t>(band);
    return msg;
}

// One message of the daemon and what the projection service gets for it, from a fresh
// adaptor.
struct ResponseCase {
    const char* name;
    // Held as bytes and not as a record, so that rows of different types, and messages cut short,
    // fit in one table.
    std::string message;
    std::vector<int32_t> toVyn;
    // Looks into the payloads. It may be nullptr, in which case the ids alone are compared.
    std::function<void(const std::vector<Out>&)> check;
};

// The daemon's numbers are not passed through as they are: a disconnect result of 18 is answered
// with code 2, an abort result of 15 with 14 and a start discovery result of 10 with 1. Each row
// runs in a fresh adaptor, so these answers do not need an earlier request.
TEST_F(AdaptorTest, DaemonResultsBecomeAnswers)
{
    auto connectResult = makeMsg<ResultTextMsg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_CONNECT_SERVICE);
    // A connect result of 0 is answered with error code 255, and the hint goes along unchanged.
    connectResult.result = 0;
    std::strcpy(connectResult.hint, "no cable");
    auto removed = makeMsg<ResultIdMsg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_REMOVE_DEVICE);
    removed.result = 1;
    std::strcpy(removed.deviceId, "0004");
    // Differs from the message above only in its empty id. Without an id there is no phone to
    // answer for, and the table expects nothing to be sent.
    auto removedNoId = removed;
    removedNoId.deviceId[0] = '\0';
    auto diag = makeMsg<DiagStatusAppMsg>(MSG_ORIGIN_TARQ, MSGID_APP_UPDATE_DIAG_STATUS);
    // Four different values over the five fields, so a mix-up in the conversion shows, except one
    // between CarPlay and HiCar, which both have 1.
    diag.carplay = 1;
    diag.androidAuto = 2;
    diag.mirrorlink = 0;
    diag.carlife = 3;
    diag.hicar = 1;
    auto disconnection = makeMsg<DisconnectionInfoMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_DEVICE_DISCONNECTION_INFO);
    std::strcpy(disconnection.deviceId, "0005");
    disconnection.serviceType = E_SERVICE_TYPE_CP;
    disconnection.result = 2;
    auto merge = makeMsg<MergeDeviceIdMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_MERGE_DEVICE_ID);
    std::strcpy(merge.removedId, "0006");
    std::strcpy(merge.remainingId, "0002");
    auto hint = makeMsg<ErrorHintMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_ERROR_HINT);
    std::strcpy(hint.deviceId, "0002");
    std::strcpy(hint.hint, "update the app");
    hint.serviceType = E_SERVICE_TYPE_AA;

    // The last two rows cut one and the same message to 7 and to 10 bytes. Uncut, this kind of
    // message is answered, as the row "disconnect result" shows; cut, it must be dropped without
    // an answer.
    const std::vector<ResponseCase> cases = {
        {"connect result", bytesOf(connectResult), {E_CONNECTION},
         [](const std::vector<Out>& out) {
             EXPECT_EQ(out[0].payload<QlmBraxConnection>().mErrorCode, 255);
             EXPECT_STREQ(out[0].payload<QlmBraxConnection>().mErrorHint, "no cable");
         }},
        {"disconnect result", bytesOf(int32Msg(MSGID_APP_RESPONSE_DISCONNECT_SERVICE, 18)), {E_CONNECTION},
         [](const std::vector<Out>& out) { EXPECT_EQ(out[0].payload<QlmBraxConnection>().mErrorCode, 2); }},
        {"abort result", bytesOf(int32Msg(MSGID_APP_RESPONSE_ABORT_CONNECT_SERVICE, 15)), {E_CONNECTION},
         [](const std::vector<Out>& out) { EXPECT_EQ(out[0].payload<QlmBraxConnection>().mErrorCode, 14); }},
        {"start discovery result", bytesOf(int32Msg(MSGID_APP_RESPONSE_START_DISCOVERY, 10)), {E_DISCOVERY},
         [](const std::vector<Out>& out) {
             // No discovery was asked for in this adaptor, so the state, its configuration and the
             // infinite flag come from the adaptor and not from an earlier request.
             const auto d = out[0].payload<QlmBraxDiscovery>();
             EXPECT_EQ(d.mErrorCode, 1);
             EXPECT_EQ(d.mState, 0);
             EXPECT_EQ(d.mStateConfig, 3);
             EXPECT_EQ(d.mInfiniteIterations, 1);
         }},
        {"abort discovery result", bytesOf(int32Msg(MSGID_APP_RESPONSE_ABORT_DISCOVERY, 0)), {E_DISCOVERY},
         [](const std::vector<Out>& out) { EXPECT_EQ(out[0].payload<QlmBraxDiscovery>().mState, 1); }},
        {"removal result", bytesOf(removed), {E_DEVICE_REMOVAL},
         [](const std::vector<Out>& out) { EXPECT_EQ(out[0].payload<QlmBraxDeviceRemoval>().mErrorCode, 1); }},
        {"removal result without id", bytesOf(removedNoId), {}, nullptr},
        {"factory settings failed", bytesOf(int32Msg(MSGID_APP_RESPONSE_FACTORY_SETTINGS, 1)), {E_FACTORY_RESET},
         [](const std::vector<Out>& out) { EXPECT_EQ(out[0].payload<uint8_t>(), 4); }},
        {"emergency indicator", bytesOf(int32Msg(MSGID_APP_RESPONSE_SET_EMERGENCY_CALL_INDICATOR, 0)),
         {E_EMERGENCY_CALL}, nullptr},
        {"reconnect running", bytesOf(uint8Msg(MSGID_APP_RESPONSE_RECONNECT_STATUS, 1)),
         {E_AUTO_RECONNECT_STATUS, E_RECONNECT_CONFIGURATION},
         [](const std::vector<Out>& out) {
             // One message of the daemon becomes two here: the status, converted from 1 to 0, and
             // behind it the reconnect configuration.
             EXPECT_EQ(out[0].payload<QlmBraxAutomaticReconnectStatus>().mReconnectStatus, 0);
             EXPECT_EQ(out[0].payload<QlmBraxAutomaticReconnectStatus>().mFromHmi, 0);
             EXPECT_EQ(out[1].payload<uint8_t>(), 3);
         }},
        {"transfer data state", bytesOf(uint8Msg(MSGID_APP_RESPONSE_TRANSFER_DATA_STATE, 1)),
         {E_ACCEPT_TRANSFER_DATA},
         [](const std::vector<Out>& out) { EXPECT_EQ(out[0].payload<QlmBraxAcceptTransferData>().mResult, 1); }},
        {"coexistence mode on", bytesOf(uint8Msg(MSGID_APP_UPDATE_SINGLE_DEVICE_COEX_MODE, 1)), {E_COEX_MODE},
         [](const std::vector<Out>& out) { EXPECT_EQ(out[0].payload<uint8_t>(), 0); }},
        {"diagnosis", bytesOf(diag), {E_DIAG},
         [](const std::vector<Out>& out) {
             const auto d = out[0].payload<QlmBraxDiag>();
             EXPECT_EQ(d.mAA, 2);
             EXPECT_EQ(d.mCP, 1);
             EXPECT_EQ(d.mML, 0);
             EXPECT_EQ(d.mCL, 3);
             EXPECT_EQ(d.mHC, 1);
         }},
        {"disconnection info", bytesOf(disconnection), {E_CONNECTION_NOTIFICATION},
         [](const std::vector<Out>& out) {
             const auto n = out[0].payload<QlmBraxConnectionNotification>();
             EXPECT_STREQ(n.mDeviceId, "0005");
             // The daemon's CarPlay type comes out as 3 in the projection service's own numbering;
             // in the error hint row below Android Auto comes out as 5.
             EXPECT_EQ(n.mServiceType, 3);
             EXPECT_EQ(n.mType, 1);
         }},
        {"merge", bytesOf(merge), {E_MERGE_DEVICE_ID},
         [](const std::vector<Out>& out) {
             EXPECT_STREQ(out[0].payload<QlmBraxMergeDeviceId>().mRemovedDeviceId, "0006");
             EXPECT_STREQ(out[0].payload<QlmBraxMergeDeviceId>().mRemainDeviceId, "0002");
         }},
        {"error hint", bytesOf(hint), {E_CONNECTION_NOTIFICATION},
         [](const std::vector<Out>& out) {
             const auto n = out[0].payload<QlmBraxConnectionNotification>();
             EXPECT_STREQ(n.mText, "update the app");
             EXPECT_EQ(n.mServiceType, 5);
             // The type tells apart notices that share one packet id: 4 is an error hint, 1 the
             // disconnection above, and 3 the exceeded limit in a later test.
             EXPECT_EQ(n.mType, 4);
         }},
        {"wifi: both on, 2.4 GHz", bytesOf(wifiMode(E_DIAG_STATUS_ON, E_DIAG_STATUS_ON, E_WLAN_BAND_2_4G)),
         {E_WLAN_NOTIFICATION},
         [](const std::vector<Out>& out) {
             const auto n = out[0].payload<QlmBraxNotifications>();
             // With both technologies on, the notice is the CarPlay one, 87. The next row shows
             // that no notice is sent as long as the band is not known.
             EXPECT_STREQ(n.mName, "Connectivity-87");
             EXPECT_STREQ(n.mHeadline, "CarPlay");
             EXPECT_EQ(n.mDismissable, 1);
             EXPECT_EQ(n.mIconRefId, 4);
             EXPECT_EQ(n.mTextIdHmi, 75);
             EXPECT_EQ(n.mTimestamp, 100);
         }},
        {"wifi: both on, no band yet", bytesOf(wifiMode(E_DIAG_STATUS_ON, E_DIAG_STATUS_ON, E_WLAN_BAND_NOTHING)),
         {}, nullptr},
        {"wifi: Android Auto only, off", bytesOf(wifiMode(E_DIAG_STATUS_ON, E_DIAG_STATUS_OFF, E_WLAN_BAND_OFF)),
         {E_WLAN_NOTIFICATION},
         [](const std::vector<Out>& out) {
             // Android Auto alone gives 88 in place of 87, and a band that is off still leads to a
             // notice.
             EXPECT_STREQ(out[0].payload<QlmBraxNotifications>().mName, "Connectivity-88");
         }},
        {"wifi: CarPlay only, both bands", bytesOf(wifiMode(E_DIAG_STATUS_USB_ONLY, E_DIAG_STATUS_ON, E_WLAN_BAND_BOTH)),
         {E_WLAN_NOTIFICATION},
         [](const std::vector<Out>& out) {
             // USB only does not count as on for this notice, so with Android Auto at that status
             // CarPlay alone decides. In the row "neither on", wireless only does not count for
             // CarPlay either.
             EXPECT_STREQ(out[0].payload<QlmBraxNotifications>().mName, "Connectivity-87");
         }},
        {"wifi: neither on", bytesOf(wifiMode(E_DIAG_STATUS_OFF, E_DIAG_STATUS_WL_ONLY, E_WLAN_BAND_OFF)), {},
         nullptr},
        {"suspend result has no handler", bytesOf(int32Msg(MSGID_APP_RESPONSE_SUSPEND, 0)), {}, nullptr},
        {"header cut short", bytesOf(int32Msg(MSGID_APP_RESPONSE_DISCONNECT_SERVICE, 0)).substr(0, 7), {}, nullptr},
        {"record cut short", bytesOf(int32Msg(MSGID_APP_RESPONSE_DISCONNECT_SERVICE, 0)).substr(0, 10), {}, nullptr},
    };
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        restartAdaptor();
        // Pushed with the length of the string and not as a record, so that the shortened messages
        // arrive short.
        pushApp(c.message.data(), c.message.size());
        const auto vyn = settleVyn();
        // An ASSERT, because check indexes the elements of the list. A mismatch ends the whole
        // test here, and the later rows do not run.
        ASSERT_THAT(idsOf(vyn), ElementsAreArray(c.toVyn));
        if (c.check) {
            c.check(vyn);
        }
        // A result of the daemon must not lead to a message back to it.
        EXPECT_THAT(idsOf(takeTarq()), IsEmpty());
    }
}

// The same list goes to two receivers and differs only in the link key: Bluetooth gets the key,
// receiver 38 gets zeros in its place. The key must not appear in the log either.
TEST_F(AdaptorTest, KnownDevicesGoToBluetoothWithoutLinkKeysForReceiver38)
{
    IntenalDevice phone = device("0001", "AA:BB:CC:DD:EE:01");
    phone.deviceName = "Anna's phone";
    // The connected session is what makes this phone the foreground phone, which the end of the
    // test relies on.
    phone.serviceStateHFP = kSessionSupported | kSessionConnected;
    phone.serviceStateHCWired = 0x12;
    // The key becomes A0, A1 up to AF, a run that can be recognised in the packets and searched
    // for in the log.
    for (uint8_t i = 0; i < 16; ++i) {
        phone.btLinkKey[i] = static_cast<uint8_t>(0xA0 + i);
    }
    // Opened before the list is pushed, so that the lines written while it is handled are searched
    // too.
    plumex::LogCapture log;
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, {phone, device("0002", "AA:BB:CC:DD:EE:02")});
    settleVyn();

    const auto toBt = next(*mBt).message<BtKnownDevicesPacket>();
    const auto to38 = next(*mPeer38).message<BtKnownDevicesPacket>();
    // What holds for both receivers is checked in one loop; the link keys, where they differ, are
    // compared after it.
    for (const BtKnownDevicesPacket* packet : {&toBt, &to38}) {
        EXPECT_EQ(packet->id, BT_KNOWN_DEVICES);
        EXPECT_EQ(packet->count, 2);
        EXPECT_STREQ(packet->devices[0].deviceId, "0001");
        EXPECT_STREQ(packet->devices[0].name, "Anna's phone");
        EXPECT_STREQ(packet->devices[0].address, "AA:BB:CC:DD:EE:01");
        // Each service has its fixed place in the array: hands-free is at 0 and wired HiCar at 13.
        EXPECT_EQ(packet->devices[0].serviceStates[0], kSessionSupported | kSessionConnected);
        EXPECT_EQ(packet->devices[0].serviceStates[13], 0x12);
        EXPECT_STREQ(packet->devices[1].deviceId, "0002");
    }
    EXPECT_EQ(std::memcmp(toBt.devices[0].linkKey, phone.btLinkKey, 16), 0);
    const uint8_t zeros[16] = {};
    // Compared with a block of zeros over the full 16 bytes, so a key that is only partly removed
    // fails as well.
    EXPECT_EQ(std::memcmp(to38.devices[0].linkKey, zeros, 16), 0);
    // Looks for the first three key bytes written as hex without separators, in small and in
    // capital letters.
    for (const std::string& line : log.texts()) {
        EXPECT_EQ(line.find("a0a1a2"), std::string::npos) << line;
        EXPECT_EQ(line.find("A0A1A2"), std::string::npos) << line;
    }

    // The connected phone became the foreground phone: the daemon is told.
    const auto tarq = takeTarq();
    ASSERT_THAT(idsOf(tarq), ElementsAre(MSGID_APP_PRIORITIZED_DEVICE_BT));
    EXPECT_STREQ(tarq[0].message<DeviceIdMsg>().deviceId, "0001");
}

// Before the first request a new known list is kept but not sent to the projection service. The
// request then brings it out, with the record's texts and counters converted.
TEST_F(AdaptorTest, KnownListReachesProjectionServiceOnlyAfterItAsked)
{
    IntenalDevice phone = device("0001", "AA:BB:CC:DD:EE:01");
    // The product id is decimal text and is sent as four hex digits: 4817 is 0x12d1.
    phone.productId = "4817";
    phone.vendorId = "70000";  // more than 16 bits
    phone.version = "12x";
    phone.serviceStateHFP = kSessionConnected;
    phone.serviceStateA2DP = kSessionConnected;
    // This count of 1 on a connected A2DP session gives the flag kDeviceFlagFirstA2dp checked
    // below.
    phone.connectedUpdateCntA2DP = 1;
    phone.serviceStateCPWL = kSessionSupported;
    // Wireless CarPlay is newly supported but not connected, and so it is offered.
    phone.supportUpdateCntCPWL = 1;
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, {phone});
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());

    // Cut to its first four bytes, the packet is the bare id, which is a complete request for the
    // known list.
    request(packetOf<uint8_t>(E_KNOWN_DEVICES, 0).substr(0, 4));
    const auto vyn = settleVyn();
    // The discovered list goes with it, empty ones too.
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_KNOWN_DEVICES, E_DISCOVERED_DEVICES));
    EXPECT_EQ(vyn[1].payload<QlmBraxDiscoveredDevices>().mNumDevices, 0);
    const auto list = vyn[0].payload<QlmBraxKnownDevices>();
    ASSERT_EQ(list.mNumDevices, 1);
    const QlmBraxDevice& record = list.mDevices[0];
    EXPECT_STREQ(record.mDeviceId, "0001");
    EXPECT_STREQ(record.mProductId, "12d1");
    // 70000 is 0x11170, and the lower 16 bits of that are 0x1170.
    EXPECT_STREQ(record.mVendorId, "1170");  // 70000 masked to 16 bits
    EXPECT_STREQ(record.mVersion, "0000");   // not a decimal text
    EXPECT_EQ(record.mFirstOffered, 0);      // wireless CarPlay offered: HFP and CarPlay wireless
    EXPECT_EQ(record.mSecondOffered, 3);
    // The flags are compared as a whole, so an extra flag fails the test too.
    EXPECT_EQ(record.mFlags, kDeviceFlagForeground | kDeviceFlagFirstA2dp);
    const QlmBraxDevice empty{};
    // The record behind the last phone must be all zero, so the receiver finds no leftover data
    // there.
    EXPECT_EQ(std::memcmp(&list.mDevices[1], &empty, sizeof(empty)), 0);
}

TEST_F(AdaptorTest, AKnownListRequestWhileTheDaemonKnowsNoPhoneIsNoError)
{
    // A first start: the daemon's known list holds no phone.
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, {});
    settleVyn();

    // Opened after the empty list was handled, so that only lines from the request onwards are
    // judged.
    plumex::LogCapture log;
    request(packetOf<uint8_t>(E_KNOWN_DEVICES, 0).substr(0, 4));
    settleVyn();
    // Makes sure the request was logged at all; without this the loop below would also pass on an
    // empty log.
    EXPECT_THAT(log, zorv::test::Logged("KNOWNDEVICES"));
    for (const plumex::LogLine& line : log.lines()) {
        // An empty known list is a normal state, so each line must stay below the warning level.
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
}

TEST_F(AdaptorTest, AKnownListRequestAfterTheCodingTellsTheCodingAgain)
{
    auto diag = makeMsg<DiagStatusAppMsg>(MSG_ORIGIN_TARQ, MSGID_APP_UPDATE_DIAG_STATUS);
    diag.androidAuto = E_DIAG_STATUS_ON;
    diag.carplay = E_DIAG_STATUS_USB_ONLY;
    diag.mirrorlink = E_DIAG_STATUS_OFF;
    diag.carlife = E_DIAG_STATUS_ON;
    diag.hicar = E_DIAG_STATUS_WL_ONLY;
    pushApp(diag);
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, {device("0001", "AA:BB:CC:DD:EE:01")});
    // The coding is sent at once, without having been asked for, while the known list still waits
    // for its request.
    ASSERT_THAT(idsOf(settleVyn()), ElementsAre(E_DIAG));

    // A restarted projection service asks for the known list: the coding comes first, unchanged.
    for (int round = 0; round < 2; ++round) {
        // Asked twice, to show that telling the coding does not use it up: the second request gets
        // the same three messages in the same order.
        request(packetOf<uint8_t>(E_KNOWN_DEVICES, 0).substr(0, 4));
        const auto vyn = settleVyn();
        ASSERT_THAT(idsOf(vyn), ElementsAre(E_DIAG, E_KNOWN_DEVICES, E_DISCOVERED_DEVICES));
        const auto coding = vyn[0].payload<QlmBraxDiag>();
        // The order of the bytes in the packet: Android Auto, CarPlay, MirrorLink, CarLife, HiCar.
        // It is not the order in which the daemon's message was filled above.
        const uint8_t expected[] = {E_DIAG_STATUS_ON, E_DIAG_STATUS_USB_ONLY, E_DIAG_STATUS_OFF, E_DIAG_STATUS_ON,
                                    E_DIAG_STATUS_WL_ONLY};
        // The sizes must agree before memcmp, which would otherwise read past the end of one side
        // or leave part of the packet unchecked.
        ASSERT_EQ(sizeof(coding), sizeof(expected));
        EXPECT_EQ(std::memcmp(&coding, expected, sizeof(expected)), 0);
    }
}

TEST_F(AdaptorTest, UnchangedKnownListSendsNothing)
{
    // Without this request no known list would be sent at all, and the silence checked later would
    // prove nothing.
    request(packetOf<uint8_t>(E_KNOWN_DEVICES, 0).substr(0, 4));
    settleVyn();
    const std::vector<IntenalDevice> devices{device("0001", "AA:BB:CC:DD:EE:01")};
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, devices);
    // A changed known list is sent alone; the discovered list joins it only in the answer to a
    // request.
    EXPECT_THAT(idsOf(settleVyn()), ElementsAre(E_KNOWN_DEVICES));
    // Takes the packet of the first list out of the queue, or expectNothingMoreToBt would stumble
    // over it at the end.
    EXPECT_EQ(next(*mBt).id, BT_KNOWN_DEVICES);

    plumex::LogCapture log;
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, devices);
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());
    EXPECT_THAT(log, zorv::test::Logged("Known device list not changed. No need to update"));
    // The unchanged list is held back from Bluetooth too, not just from the projection service.
    expectNothingMoreToBt();
}

TEST_F(AdaptorTest, DiscoveredListIsCutAtTwentyFourRecords)
{
    std::vector<IntenalDevice> devices;
    for (int i = 0; i < 30; ++i) {
        char id[8];
        // The ids run from 0001 to 0030. Four digits and the closing zero take five of the eight
        // bytes.
        std::snprintf(id, sizeof(id), "%04d", i + 1);
        devices.push_back(device(id, "AA:BB:CC:DD:EE:FF"));
    }
    plumex::LogCapture log;
    pushDeviceList(MSGID_APP_UPDATE_DISCOVERED_DEVICES, devices);
    const auto vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_DISCOVERED_DEVICES));
    const auto list = vyn[0].payload<QlmBraxDiscoveredDevices>();
    EXPECT_EQ(list.mNumDevices, 24);
    // The record at index 23 is the 24th phone of the input, so the first 24 are kept in their
    // order and the last six are dropped.
    EXPECT_STREQ(list.mDevices[23].mDeviceId, "0024");
    // One log line for the whole list, not one for each of the six dropped records.
    EXPECT_THAT(log, zorv::test::LoggedTimes("size over", 1U));
}

// The same phone is sent during a factory reset and after it. The list goes out both times, but
// only the second one carries an offer.
TEST_F(AdaptorTest, NewlyWiredDeviceOffersItsTechnologyUnlessFactoryResetRuns)
{
    IntenalDevice phone = device("0009", "AA:BB:CC:DD:EE:09");
    // CarPlay and Android Auto are both newly supported over the cable, so the adaptor has to
    // choose between them.
    phone.serviceStateCPWired = kSessionSupported;
    phone.supportUpdateCntCPWired = 1;
    phone.serviceStateAAWired = kSessionSupported;
    phone.supportUpdateCntAAWired = 1;

    request(packetOf<uint8_t>(E_FACTORY_RESET_STATUS, E_FACTORY_RESET_STATUS_RESETTING));
    settleVyn();  // requests and pushed messages take different roads: keep their order
    pushDeviceList(MSGID_APP_UPDATE_DISCOVERED_DEVICES, {phone});
    auto vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_DISCOVERED_DEVICES));
    // The phone is still listed during the reset; only the offer is left out.
    EXPECT_EQ(vyn[0].payload<QlmBraxDiscoveredDevices>().mDevices[0].mFirstOffered, E_VYN_TECH_NONE);

    request(packetOf<uint8_t>(E_FACTORY_RESET_STATUS, E_FACTORY_RESET_STATUS_CUSTOMIZED));
    settleVyn();
    // The phone and its update counts are unchanged, so the offer that appears now comes from the
    // changed reset status alone.
    pushDeviceList(MSGID_APP_UPDATE_DISCOVERED_DEVICES, {phone});
    vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_DISCOVERED_DEVICES));
    const QlmBraxDevice record = vyn[0].payload<QlmBraxDiscoveredDevices>().mDevices[0];
    EXPECT_EQ(record.mFirstOffered, E_VYN_TECH_CP_WIRED);  // CarPlay wins over Android Auto
    // The technology that was not chosen does not move to the second place.
    EXPECT_EQ(record.mSecondOffered, E_VYN_TECH_NONE);
    EXPECT_EQ(record.mFlags, 0);
}

// Three session messages are pushed. The CarPlay one reaches both the projection service and the
// CarPlay peer, the HiCar one only the projection service, and the one of an unknown phone nobody.
TEST_F(AdaptorTest, SessionConnectTellsTheTechnologyService)
{
    auto diag = makeMsg<DiagStatusAppMsg>(MSG_ORIGIN_TARQ, MSGID_APP_UPDATE_DIAG_STATUS);
    diag.carplay = E_DIAG_STATUS_ON;
    diag.hicar = E_DIAG_STATUS_WL_ONLY;
    pushApp(diag);
    IntenalDevice phone = device("0001", "AA:BB:CC:DD:EE:01");
    // Comes back at the end of the test as the navigation value 1 in the CarPlay notice.
    phone.lastNaviCP = true;
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, {phone});
    settleVyn();
    // A device new to the adaptor has its CarPlay state reported once: none of the states.
    for (int32_t id : {2126, 3108}) {
        // These two notices have to be taken here, or the reads further down would get them in
        // place of those of the session.
        const Out notice = next(*mCarplay);
        EXPECT_EQ(notice.id, id);
        int32_t status = 0;
        // The status follows the four bytes of the id. It is copied out, as the byte buffer need
        // not be aligned for an int32_t.
        std::memcpy(&status, notice.bytes.data() + 4, sizeof(status));
        EXPECT_EQ(status, 6);
    }

    auto session = makeMsg<SessionStateMsg>(MSG_ORIGIN_TARQ, MSGID_APP_INDICATE_SESSION_CONNECT);
    std::strcpy(session.deviceId, "0001");
    session.technology = ePONTILO_TECH_CARPLAY_WIRED;
    pushApp(session);
    // A copy of the session, so it keeps the id 0001 and changes just the technology.
    auto hicar = session;
    hicar.technology = ePONTILO_TECH_HICAR_WIRED;  // HiCar coded wireless only: no notice
    pushApp(hicar);
    auto unknown = session;
    std::strcpy(unknown.deviceId, "0077");
    pushApp(unknown);

    const auto vyn = settleVyn();
    // Two entries for three messages: the session of 0077, which is in no list, leaves no trace.
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_SESSION_STATE, E_SESSION_STATE));
    EXPECT_EQ(vyn[0].payload<QlmBraxSessionState>().mServiceType, E_VYN_TECH_CP_WIRED);
    EXPECT_EQ(vyn[0].payload<QlmBraxSessionState>().mState, 0);
    EXPECT_EQ(vyn[1].payload<QlmBraxSessionState>().mServiceType, E_VYN_TECH_HC_WIRED);

    EXPECT_EQ(next(*mCarplay).id, 2126);
    const Out info = next(*mCarplay);
    // The size and offsets below only hold for this notice, so the test stops here on any other.
    ASSERT_EQ(info.id, 3108);
    // The layout adds up to 64 bytes: id at 0, status at 4, address at 8 with 18 bytes (17
    // characters and the closing zero), name at 26 with 32 bytes, two single bytes at 58 and 59,
    // and the navigation value at 60.
    ASSERT_EQ(info.bytes.size(), 64U);
    int32_t status = 0;
    std::memcpy(&status, info.bytes.data() + 4, sizeof(status));
    // The status is 3 now, where the report for the new device above had 6.
    EXPECT_EQ(status, 3);
    EXPECT_STREQ(info.bytes.data() + 8, "AA:BB:CC:DD:EE:01");
    EXPECT_STREQ(info.bytes.data() + 26, "phone 0001");
    EXPECT_EQ(info.bytes[58], 1);  // first connection
    EXPECT_EQ(info.bytes[59], 0);  // wired
    int32_t navi = 0;
    std::memcpy(&navi, info.bytes.data() + 60, sizeof(navi));
    EXPECT_EQ(navi, 1);
    // The HiCar session was wired but the coding allows wireless only, so its peer must have
    // received nothing.
    EXPECT_EQ(mHicar->waiting(), 0U);
}

TEST_F(AdaptorTest, ConnectOfExceededDeviceTurnsItsSelectionIntoConnecting)
{
    // The request comes first, so that the list pushed next is sent out and can be expected below.
    request(packetOf<uint8_t>(E_KNOWN_DEVICES, 0).substr(0, 4));
    settleVyn();
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, {device("0001", "AA:BB:CC:DD:EE:01")});
    auto limit = makeMsg<LimitExceededMsg>(MSG_ORIGIN_TARQ,
                                           MSGID_APP_INDICATE_INCOMING_SERVICE_REQUEST_LIMIT_EXCEEDED);
    limit.serviceType = E_SERVICE_TYPE_HFP;
    // The daemon names the phone by its Bluetooth address only. The adaptor finds the id 0001
    // through the known list, which is why that list is pushed before the notice.
    std::strcpy(limit.btAddress, "AA:BB:CC:DD:EE:01");
    pushApp(limit);
    auto vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_KNOWN_DEVICES, E_CONNECTION_NOTIFICATION));
    EXPECT_STREQ(vyn[1].payload<QlmBraxConnectionNotification>().mDeviceId, "0001");
    EXPECT_EQ(vyn[1].payload<QlmBraxConnectionNotification>().mType, 3);

    // A second limit notice while a selection exists is skipped.
    pushApp(limit);
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());

    request(E_CONNECTION, connection("0001", E_CONNECTION_SERVICETYPE_HFP, 0));
    EXPECT_THAT(idsOf(settleVyn()), IsEmpty());  // no known list again
    // The connect is passed on to the daemon as usual, although it belongs to the phone of the
    // limit notice.
    EXPECT_THAT(idsOf(takeTarq()), ElementsAre(MSGID_APP_CONNECT));
}


TEST_F(AdaptorTest, AKnownListRequestTellsTheDiscoveredPhonesAgain)
{
    request(packetOf<uint8_t>(E_KNOWN_DEVICES, 0).substr(0, 4));
    settleVyn();
    pushDeviceList(MSGID_APP_UPDATE_KNOWN_DEVICES, {device("0001", "AA:BB:CC:DD:EE:01")});
    ASSERT_THAT(idsOf(settleVyn()), ElementsAre(E_KNOWN_DEVICES));
    IntenalDevice plugged = device("0002", "");
    // The phone is plugged in by cable and has no Bluetooth address; the HiCar support is enough
    // for it to be listed.
    plugged.serviceStateHCWired = kSessionSupported;
    pushDeviceList(MSGID_APP_UPDATE_DISCOVERED_DEVICES, {plugged});
    ASSERT_THAT(idsOf(settleVyn()), ElementsAre(E_DISCOVERED_DEVICES));

    // A restarted projection service asks for the known list: it hears of the phone still
    // plugged in, which it would otherwise list only after the next change of the list.
    request(packetOf<uint8_t>(E_KNOWN_DEVICES, 0).substr(0, 4));
    // Neither list changed since it was last sent, yet both are sent again, because a request does
    // not depend on a change.
    const auto vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_KNOWN_DEVICES, E_DISCOVERED_DEVICES));
    const auto list = vyn[1].payload<QlmBraxDiscoveredDevices>();
    ASSERT_EQ(list.mNumDevices, 1);
    EXPECT_STREQ(list.mDevices[0].mDeviceId, "0002");
}

TEST_F(AdaptorTest, EmptiedDiscoveredListReachesTheProjectionService)
{
    IntenalDevice phone = device("0001", "");
    phone.serviceStateCPWired = kSessionSupported;
    pushDeviceList(MSGID_APP_UPDATE_DISCOVERED_DEVICES, {phone});
    auto vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_DISCOVERED_DEVICES));
    EXPECT_EQ(vyn[0].payload<QlmBraxDiscoveredDevices>().mNumDevices, 1);

    // The unplugged phone was the last one: the daemon sends no records at all, and the
    // projection service must still hear that the list is empty, or it goes on listing the phone.
    auto emptied = makeMsg<DeviceListRefMsg>(MSG_ORIGIN_TARQ, MSGID_APP_UPDATE_DISCOVERED_DEVICES);
    // A count of 0 goes together with a null pointer, so the handler has to go by the count and
    // must not read the records.
    emptied.count = 0;
    emptied.devices = nullptr;
    pushApp(emptied);
    vyn = settleVyn();
    ASSERT_THAT(idsOf(vyn), ElementsAre(E_DISCOVERED_DEVICES));
    // The packet is sent with no records in it; leaving it out would look the same as no change.
    EXPECT_EQ(vyn[0].payload<QlmBraxDiscoveredDevices>().mNumDevices, 0);
}

// The daemon may end a message after the fields its handler reads. Such a message is read no
// further than its end (it is handed over in a buffer of exactly its length here, so that the
// sanitizer sees any byte read past it), and comes out as the whole record with the rest zero
// does. The adaptor's objects are the test's own here, fed on the test's thread as the frame
// feeds them on its own.
TEST_F(AdaptorTest, AMessageEndingAfterTheFieldsItsHandlerReadsIsReadNoFurther)
{
    auto limit = makeMsg<LimitExceededMsg>(MSG_ORIGIN_TARQ,
                                           MSGID_APP_INDICATE_INCOMING_SERVICE_REQUEST_LIMIT_EXCEEDED);
    limit.serviceType = E_SERVICE_TYPE_HFP;
    std::strcpy(limit.btAddress, "AA:BB:CC:DD:EE:01");
    auto connected = makeMsg<ResultTextMsg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_CONNECT_SERVICE);
    // The result is the last field this handler needs. The shortened case ends right where the
    // hint begins.
    connected.result = 1;
    // Each whole message is paired with the length that still covers the fields its handler reads.
    // For the one-byte values this is the offset of the value plus 1.
    const std::pair<std::string, std::size_t> cases[] = {
        {bytesOf(uint8Msg(MSGID_APP_RESPONSE_RECONNECT_STATUS, 1)), offsetof(Uint8Msg, value) + 1},
        {bytesOf(uint8Msg(MSGID_APP_RESPONSE_TRANSFER_DATA_STATE, 1)), offsetof(Uint8Msg, value) + 1},
        {bytesOf(uint8Msg(MSGID_APP_UPDATE_SINGLE_DEVICE_COEX_MODE, 1)), offsetof(Uint8Msg, value) + 1},
        {bytesOf(connected), offsetof(ResultTextMsg, hint)},
        {bytesOf(limit), offsetof(LimitExceededMsg, padding)},
    };
    // Collects the full bytes of both sides, the projection service first and then the daemon, so
    // the comparison covers payloads and not ids alone.
    const auto sent = [this] {
        std::vector<std::string> bytes;
        for (const Out& out : settleVyn()) {
            bytes.push_back(out.bytes);
        }
        for (const Out& out : takeTarq()) {
            bytes.push_back(out.bytes);
        }
        return bytes;
    };
    // New objects are made for each message, because state would spoil the comparison: a second
    // limit notice, for example, is skipped while a selection exists. The info is built first,
    // since the other two hold pointers to it.
    const auto handled = [](std::vector<char> message) {
        PhoneManagerInfo info;
        PhoneManagerAction action(&info);
        PhoneManagerResponse response(&info, &action);
        response.MsgHandle(reinterpret_cast<BaseMsg*>(message.data()), static_cast<unsigned int>(message.size()));
    };
    for (const auto& [whole, length] : cases) {
        SCOPED_TRACE(::testing::Message() << "message of " << length << " bytes");
        handled(std::vector<char>(whole.begin(), whole.end()));
        const std::vector<std::string> fromWhole = sent();
        // Two empty results would be equal as well, so the whole message must have had an effect
        // for the comparison to mean anything.
        ASSERT_THAT(fromWhole, Not(IsEmpty()));

        // A new vector built from the range holds just these bytes. Passing the whole buffer with
        // a smaller length would hide a read past the end.
        handled(std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_EQ(sent(), fromWhole);
    }
}

} // namespace
} // namespace farrow::test
