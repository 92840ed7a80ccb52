// Tests of AdapterDeviceList.
#include "testsupport/LogMatchers.h"
#include "libmesquite/include/TarqMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "common/DeviceText.h"
#include "libfarrow/include/IntenalDevice.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/frame/QlmConverter.h"

namespace {

using namespace qlm;

// Value initialisation leaves every session state, counter and link key byte at zero, so a test
// sees only what it sets itself. An address or name left out becomes an empty text.
DEVICE makeDevice(const std::string& id, const std::string& btMac = "", const std::string& btName = "")
{
    DEVICE device {};
    setAttributeText(device, ATTR_UNIQUE_ID, id);
    setAttributeText(device, ATTR_BT_MAC, btMac);
    setAttributeText(device, ATTR_BT_FRIENDLY_NAME, btName);
    return device;
}

// Each device gets its own non-empty id and name. Both matter: the adapter list stops at an empty
// id and the record conversion skips a device without a name, so either gap would change the
// counts that the capacity tests check.
std::list<DEVICE> namedDevices(int count)
{
    std::list<DEVICE> devices;
    for (int i = 0; i < count; ++i) {
        devices.push_back(makeDevice("d" + std::to_string(i), "", "phone " + std::to_string(i)));
    }
    return devices;
}

TEST(AdapterDeviceListBuild, CopiesIdsNamesAddressesAndStatesWithinTheFieldSizes)
{
    // The id, the name and, below, the WLAN address are longer than their target fields, so one
    // device shows three cuts: 7 characters to 4, 80 to 63 and 40 to 31. The Bluetooth address
    // fits and must arrive whole.
    DEVICE device = makeDevice("ABCDEFG", "AA:BB:CC:DD:EE:FF", std::string(80, 'n'));
    setAttributeText(device, ATTR_WLAN_MAC, std::string(40, 'w'));
    device.mSessionState[TECH_HFP] = 0x0A;
    device.mSessionState[TECH_CARPLAY_WIRELESS] = 0x08;
    device.mSessionState[TECH_BCL_ANDROID_WIRELESS] = 0x02;
    device.mSessionState[TECH_BCL_UNKNOWN_WIRELESS] = 0x04;
    device.mSessionState[TECH_BCL_IOS_WIRED] = 0x10;
    device.mSessionState[TECH_HICAR_WIRED] = 0x08;
    std::list<DEVICE> devices {device};

    const AdapterDeviceList list(MSGID_TARQ_KNOWN_DEVICES, kMaxKnownAdapterDevices, &devices);

    EXPECT_EQ(list.header.origin, MSG_ORIGIN_TARQ);
    EXPECT_EQ(list.header.msgId, MSGID_TARQ_KNOWN_DEVICES);
    EXPECT_EQ(list.mMaxNumDevice, 10);
    ASSERT_EQ(list.mNumDevice, 1);
    const AdapterDevice& d = list.devices[0];
    EXPECT_STREQ(d.mUniqueId, "ABCD");
    EXPECT_EQ(std::string(d.mDeviceName), std::string(63, 'n'));
    EXPECT_STREQ(d.mBtMacAddress, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(std::string(d.mWlanMacAddress), std::string(31, 'w'));
    EXPECT_EQ(d.mStateHfp, 0x0A);
    EXPECT_EQ(d.mStateCpWl, 0x08);
    // Two technologies share this field and their bits are joined: 0x02 from the Android wireless
    // slot and 0x04 from the unknown wireless slot give 0x06. Taking only one of them would lose a
    // state.
    EXPECT_EQ(d.mStateClWl, 0x06);
    EXPECT_EQ(d.mStateCl, 0x10);
    EXPECT_EQ(d.mStateHc, 0x08);
    // Every device behind the filled one is all zeros.
    const AdapterDevice zero;
    // Comparing whole objects as bytes also covers what lies behind a text's terminator, which a
    // string comparison would not see.
    EXPECT_EQ(std::memcmp(&list.devices[1], &zero, sizeof(zero)), 0);
}

TEST(AdapterDeviceListBuild, StopsAtTheCapacityAtTheFirstDeviceWithoutIdAndCutsALargeCapacity)
{
    std::list<DEVICE> twelve = namedDevices(12);
    EXPECT_EQ(AdapterDeviceList(MSGID_TARQ_KNOWN_DEVICES, 10, &twelve).mNumDevice, 10);

    std::list<DEVICE> gap = namedDevices(5);
    // Emptying the third id ends the copy there instead of skipping one entry: the two complete
    // devices behind it are left out as well, so the count is 2 and not 4.
    std::next(gap.begin(), 2)->mAttribute[ATTR_UNIQUE_ID][0] = '\0';
    EXPECT_EQ(AdapterDeviceList(MSGID_TARQ_AVAILABLE_DEVICES, 30, &gap).mNumDevice, 2);

    // With 35 devices the source outlasts the limit of 30, so the count below shows the limit at
    // work and not the end of the input.
    std::list<DEVICE> many = namedDevices(35);
    plumex::LogCapture capture;
    const AdapterDeviceList big(MSGID_TARQ_AVAILABLE_DEVICES, 40, &many);
    EXPECT_THAT(capture, zorv::test::Logged("maxNumDevice:40 is too big, so limit to 30"));
    EXPECT_EQ(big.mMaxNumDevice, 30);
    EXPECT_EQ(big.mNumDevice, 30);
}

TEST(DeviceName, IsTheFirstNonEmptyNameInPreferenceOrder)
{
    // Each device holds two names, each text naming its attribute; the preferred one wins.
    struct NameCase {
        ATTRIBUTE_e other;
        ATTRIBUTE_e preferred;
    };
    // The rows from the second on form a chain, each preferred name being the other name of the
    // row before: Bluetooth, Android Auto, UPnP, Wi-Fi P2P, USB product, then the plain device
    // name. The first row places the iAP name above the plain one. A change of the order has to
    // keep the chain linked.
    const NameCase cases[] = {
        {ATTR_DEVICE_NAME, ATTR_IAP_DEVICE_NAME},
        {ATTR_ANDROIDAUTO_FRIENDLY_NAME, ATTR_BT_FRIENDLY_NAME},
        {ATTR_UPNP_FRIENDLY_NAME, ATTR_ANDROIDAUTO_FRIENDLY_NAME},
        {ATTR_WLAN_P2P_DEVICE_NAME, ATTR_UPNP_FRIENDLY_NAME},
        {ATTR_USB_PRODUCT_STRING_DESCRIPTOR, ATTR_WLAN_P2P_DEVICE_NAME},
        {ATTR_DEVICE_NAME, ATTR_USB_PRODUCT_STRING_DESCRIPTOR},
    };
    for (const NameCase& c : cases) {
        DEVICE device = makeDevice("1");
        setAttributeText(device, c.other, "name " + std::to_string(c.other));
        setAttributeText(device, c.preferred, "name " + std::to_string(c.preferred));
        EXPECT_EQ(ConvertDeviceName(device), "name " + std::to_string(c.preferred)) << c.preferred;
    }
    DEVICE plain = makeDevice("1");
    setAttributeText(plain, ATTR_DEVICE_NAME, "plain");
    EXPECT_EQ(ConvertDeviceName(plain), "plain");
    EXPECT_EQ(ConvertDeviceName(makeDevice("1")), "");
}

// A list of two devices: "CP" with CarPlay connected wirelessly, "AA" with Android Auto
// connecting and HFP connecting; the queries answer from the first mNumDevice devices only.
class AdapterDeviceListQueryTest : public ::testing::Test {
protected:
    // The source list dies at the end of this method, so the queries work on the copies held in
    // the adapter list's own array.
    void SetUp() override
    {
        DEVICE carplay = makeDevice("CP", "00:11:22:33:44:55", "cp phone");
        carplay.mSessionState[TECH_CARPLAY_WIRELESS] = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
        carplay.mSessionState[TECH_CARPLAY_WIRED] = SESSION_STATE_SUPPORTED;
        // Connected is set without the supported bit here, and the queries still have to report
        // A2DP as connected.
        carplay.mSessionState[TECH_A2DP_AVRCP] = SESSION_STATE_CONNECTED;
        DEVICE android = makeDevice("AA", "66:77:88:99:AA:BB", "aa phone");
        android.mSessionState[TECH_ANDROIDAUTO_WIRED] = SESSION_STATE_CONNECTED;
        android.mSessionState[TECH_HFP] = SESSION_STATE_CONNECTING;
        std::list<DEVICE> devices {carplay, android};
        list = AdapterDeviceList(MSGID_TARQ_KNOWN_DEVICES, 10, &devices);
    }

    // The message id given here stays for the whole test, because the assignment in SetUp takes
    // over the devices but not the header.
    AdapterDeviceList list {MSGID_TARQ_KNOWN_DEVICES, 10};
};

TEST_F(AdapterDeviceListQueryTest, AnswersByIdAndAddress)
{
    ASSERT_NE(list.FindDeviceByDeviceId("AA"), nullptr);
    // The id must match in full and in case: neither the prefix "A" nor the lower-case "aa" finds
    // "AA".
    EXPECT_EQ(list.FindDeviceByDeviceId("A"), nullptr);
    EXPECT_EQ(list.FindDeviceByDeviceId("aa"), nullptr);
    EXPECT_EQ(list.FindDeviceByDeviceId(nullptr), nullptr);
    EXPECT_STREQ(list.FindDeviceIdByBTMac("00:11:22:33:44:55"), "CP");
    EXPECT_EQ(list.FindDeviceIdByBTMac("00:11:22:33:44:5"), nullptr);
    EXPECT_STREQ(list.FindWirelessPntConectedDeviceId(E_SERVICE_TYPE_CP), "CP");
    // Android Auto is connected on "AA", but over the wired technology, so the wireless search
    // passes it by.
    EXPECT_EQ(list.FindWirelessPntConectedDeviceId(E_SERVICE_TYPE_AA), nullptr);
    EXPECT_EQ(list.GetBTStateByDeviceId("CP", E_SERVICE_TYPE_A2DP), SESSION_STATE_CONNECTED);
    EXPECT_EQ(list.GetBTStateByDeviceId("AA", E_SERVICE_TYPE_HFP), SESSION_STATE_CONNECTING);
    EXPECT_EQ(list.GetBTStateByDeviceId("AA", E_SERVICE_TYPE_CP), 0);
}

TEST_F(AdapterDeviceListQueryTest, AnswersServiceStates)
{
    struct StateCase {
        const char* id;
        E_SERVICE_TYPE type;
        bool connected;
        bool disconnected;
    };
    // Disconnected is not the opposite of connected. HFP on "AA" is still connecting and is
    // neither, and the same holds for a service type of none and for the unknown id "XX". HFP on
    // "CP", whose state is zero, counts as disconnected.
    const StateCase cases[] = {
        {"CP", E_SERVICE_TYPE_CP, true, false},  {"CP", E_SERVICE_TYPE_A2DP, true, false},
        {"CP", E_SERVICE_TYPE_HFP, false, true}, {"AA", E_SERVICE_TYPE_AA, true, false},
        {"AA", E_SERVICE_TYPE_HFP, false, false}, {"AA", E_SERVICE_TYPE_NONE, false, false},
        {"XX", E_SERVICE_TYPE_CP, false, false},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(list.IsDeviceServiceConnected(c.id, c.type), c.connected) << c.id << " " << c.type;
        EXPECT_EQ(list.IsDeviceServiceDisConnected(c.id, c.type), c.disconnected) << c.id << " " << c.type;
    }
    EXPECT_TRUE(list.IsServiceConnected(E_SERVICE_TYPE_CP));
    EXPECT_TRUE(list.IsServiceConnected(E_SERVICE_TYPE_AA));
    EXPECT_FALSE(list.IsServiceConnected(E_SERVICE_TYPE_HC));
    EXPECT_TRUE(list.IsBTConnecting("66:77:88:99:AA:BB"));
    EXPECT_FALSE(list.IsBTConnecting("00:11:22:33:44:55"));
    EXPECT_FALSE(list.IsBTConnecting(nullptr));
    // The device is looked up by its Bluetooth address although its Android Auto session is wired.
    EXPECT_TRUE(list.IsDeviceAAMLConnected("66:77:88:99:AA:BB"));
    EXPECT_FALSE(list.IsDeviceAAMLConnected("00:11:22:33:44:55"));
    // The answer is a service type, not a yes or no as the name suggests.
    EXPECT_EQ(list.IsNeedToDelayHwMutePin(), E_SERVICE_TYPE_CP);
}

TEST_F(AdapterDeviceListQueryTest, AssignmentKeepsTheHeaderAndNeverTrustsACountBeyondTheCapacity)
{
    // The copy is then damaged the way raw message bytes could be: a count far beyond the array
    // and an id whose every byte, the terminator's included, is overwritten.
    AdapterDeviceList received = list;
    received.header.msgId = MSGID_TARQ_AVAILABLE_DEVICES;
    received.mNumDevice = 1000;
    std::memset(received.devices[0].mUniqueId, 'Z', sizeof(received.devices[0].mUniqueId));

    list = received;
    EXPECT_EQ(list.header.msgId, MSGID_TARQ_KNOWN_DEVICES);
    EXPECT_EQ(list.count(), kMaxAdapterDevices);
    // An unterminated id is cut to the field's text length.
    EXPECT_STREQ(list.devices[0].mUniqueId, "ZZZZ");
    EXPECT_NE(list.FindDeviceByDeviceId("ZZZZ"), nullptr);
    // A search without a match runs through all counted entries, so with the count taken as 1000
    // it would leave the array.
    EXPECT_EQ(list.FindDeviceByDeviceId("missing"), nullptr);

    // The first entry still holds the Z bytes, so the lookup below finds nothing because of the
    // count alone.
    received.mNumDevice = -3;
    list = received;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.FindDeviceByDeviceId("ZZZZ"), nullptr);
}

TEST(AdapterDevice, ReadsLeadingDecimalDigitsInSixteenBits)
{
    // The value wraps at sixteen bits: 70000 - 65536 = 4464. Reading stops at the first character
    // that is not a digit, so "1452x9" gives 1452 and a text that starts with a letter gives 0.
    EXPECT_EQ(AdapterDevice::ConvertStrTo16("70000"), 4464);
    EXPECT_EQ(AdapterDevice::ConvertStrTo16("1452x9"), 1452);
    EXPECT_EQ(AdapterDevice::ConvertStrTo16("x12"), 0);
    plumex::LogCapture capture;
    EXPECT_EQ(AdapterDevice::ConvertStrTo16(nullptr), 0);
    EXPECT_THAT(capture, zorv::test::Logged("parameter str is null"));
}

// ---------------------------------------------------------------------------------------------
// Records for the phone-manager adaptor

struct Records {
    // Owns the array that the conversion hands over and releases it with delete[].
    std::unique_ptr<IntenalDevice[]> array;
    int count;
};

Records convert(std::list<DEVICE>& devices, bool known, E_BT_STATE btState)
{
    // The count goes in and comes out. For a discovered list it enters as the number of devices
    // and returns as the number of records filled, for example 3 in and 1 out; for a known list it
    // enters as 0 and the conversion sets it.
    int count = known ? 0 : static_cast<int>(devices.size());
    IntenalDevice* array = ConvertHmiDeviceList(&devices, &count, known, btState);
    return Records {std::unique_ptr<IntenalDevice[]>(array), count};
}

TEST(HmiDeviceList, KnownListsStopAfterTenRecords)
{
    std::list<DEVICE> twelve = namedDevices(12);
    plumex::LogCapture capture;
    const Records records = convert(twelve, true, E_BT_STATE_OFF);
    EXPECT_EQ(records.count, 10);
    // Order is kept: the tenth record is the tenth device, and the device at index 10 is the one
    // the log line names.
    EXPECT_EQ(records.array[9].deviceId, "d9");
    EXPECT_THAT(capture, zorv::test::Logged("[dev10] exceed the known list num:10"));
}

TEST(HmiDeviceList, FillsARecordAndMarksConfirmedDataUse)
{
    DEVICE device = makeDevice("ID1", "AA:BB:CC:DD:EE:FF", "phone");
    setAttributeText(device, ATTR_VENDOR_ID, "1452");
    setAttributeText(device, ATTR_VENDOR_ID_BT, "76");
    setAttributeText(device, ATTR_PRODUCT_ID, "4776");
    setAttributeText(device, ATTR_VERSION, "2");
    setAttributeText(device, ATTR_WLAN_P2P_MAC, "p2p");
    device.mBtLinkKey[0] = 0x5A;
    device.mSessionState[TECH_CARPLAY_WIRED] = SESSION_STATE_SUPPORTED;
    device.mDataConfirmation[TECH_CARPLAY_WIRED] = 1;
    device.mSessionState[TECH_BCL_IOS_WIRELESS] = SESSION_STATE_SUPPORTED;
    device.mDataConfirmation[TECH_BCL_ANDROID_WIRELESS] = 1;
    device.mSessionState[TECH_ANDROIDAUTO_WIRED] = SESSION_STATE_CONNECTED;
    device.mDataConfirmation[TECH_ANDROIDAUTO_WIRED] = 1;
    device.mSupportUpdateCnt[TECH_HICAR_WIRED] = 3;
    device.mConnectedUpdateCnt[TECH_A2DP_AVRCP] = 2;
    device.mLastUsedNavi[TECH_CARPLAY_WIRELESS] = NAVI_TYPE_PHONE;
    std::list<DEVICE> devices {device};

    const Records records = convert(devices, true, E_BT_STATE_ON);
    ASSERT_EQ(records.count, 1);
    const IntenalDevice& r = records.array[0];
    EXPECT_EQ(r.deviceId, "ID1");
    EXPECT_EQ(r.deviceName, "phone");
    EXPECT_EQ(r.btMac, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(r.wlanP2pMac, "p2p");
    // Both vendor ids are set, and the Bluetooth one, 76, wins over 1452.
    EXPECT_EQ(r.vendorId, "76");
    EXPECT_EQ(r.productId, "4776");
    EXPECT_EQ(r.version, "2");
    EXPECT_EQ(r.btLinkKey[0], 0x5A);
    // 0x82 is the supported state together with the mark for confirmed data use.
    EXPECT_EQ(r.serviceStateCPWired, 0x82);
    // The wireless variants are merged before the mark is set: the supported state comes from the
    // iOS slot, the confirmation from the Android slot.
    EXPECT_EQ(r.serviceStateCLWL, 0x82);
    // Data use counts only for a supported technology.
    EXPECT_EQ(r.serviceStateAAWired, SESSION_STATE_CONNECTED);
    EXPECT_EQ(r.supportUpdateCntHCWired, 3);
    EXPECT_EQ(r.connectedUpdateCntA2DP, 2);
    // Set through the wireless CarPlay slot alone.
    EXPECT_TRUE(r.lastNaviCP);
    EXPECT_FALSE(r.lastNaviAA);
    // Reads one record past the count, so the array must hold a blank record behind the filled
    // ones.
    EXPECT_EQ(records.array[1].deviceId, "");
}

TEST(HmiDeviceList, SkipsNamelessDevicesAndWithBluetoothOffPhonesOnlyReachableOverBluetooth)
{
    DEVICE nameless = makeDevice("N");
    DEVICE btOnly = makeDevice("B", "AA:BB:CC:DD:EE:FF", "bt phone");
    btOnly.mSessionState[TECH_HFP] = SESSION_STATE_SUPPORTED;
    DEVICE wired = makeDevice("W", "", "wired phone");
    wired.mSessionState[TECH_ANDROIDAUTO_WIRED] = SESSION_STATE_SUPPORTED;
    std::list<DEVICE> devices {nameless, btOnly, wired};

    plumex::LogCapture capture;
    const Records off = convert(devices, false, E_BT_STATE_OFF);
    ASSERT_EQ(off.count, 1);
    // Records are packed: the third device moves to index 0 once the two before it are skipped.
    EXPECT_EQ(off.array[0].deviceId, "W");
    EXPECT_EQ(off.array[1].deviceId, "");
    EXPECT_THAT(capture, zorv::test::Logged("[dev0] no match device name, so skip"));
    EXPECT_THAT(capture, zorv::test::Logged("btState is off, If the wired device is not support, do not add it."));

    const Records on = convert(devices, false, E_BT_STATE_ON);
    ASSERT_EQ(on.count, 2);
    EXPECT_EQ(on.array[0].deviceId, "B");
    EXPECT_EQ(on.array[1].deviceId, "W");

    // The radio's state does not filter a known list, so "B" stays although Bluetooth is off. Only
    // the nameless device is dropped.
    const Records known = convert(devices, true, E_BT_STATE_OFF);
    EXPECT_EQ(known.count, 2);
}

TEST(HmiDeviceList, NeverLogsTheLinkKey)
{
    // The device needs a name, otherwise it would be skipped and the test would pass without a
    // record being filled.
    DEVICE device = makeDevice("K", "", "phone");
    std::memset(device.mBtLinkKey, 0xAB, sizeof(device.mBtLinkKey));
    std::list<DEVICE> devices {device};
    plumex::LogCapture capture;
    convert(devices, true, E_BT_STATE_ON);
    // A key of repeated 0xAB bytes would show in a hex dump as one of these two texts, depending
    // on the case of its digits.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("abab")));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("ABAB")));
}

} // namespace
