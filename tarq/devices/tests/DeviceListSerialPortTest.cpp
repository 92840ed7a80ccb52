// Tests of DeviceListSerialPort.
#include "testsupport/LogMatchers.h"
#include <cstring>

#include "tarq/devices/tests/DeviceListTestSupport.h"

using devicetest::DeviceListTest;
using devicetest::expectLines;
using devicetest::kErrorLevel;
using devicetest::kInfoLevel;
using devicetest::kWarnLevel;
using devicetest::makeDevice;

namespace {

const char* const kCarPlayUuid = "00000000-DECA-FADE-DECA-DEAFDECACAFE";
const char* const kAndroidAutoUuid = "4DE17A00-52CB-11E6-BDF4-0800200C9A66";

} // namespace

TEST_F(DeviceListTest, UuidTextsMapExactlyAndCaseSensitively)
{
    struct Case {
        const char* text;
        bool known;
        UUID_TYPE_e type;
    };
    const Case cases[] = {
        {"00000000-DECA-FADE-DECA-DEAFDECACAFE", true, UUID_CP},
        {"00000000-DECA-FADE-DECA-DEAFDECACAFF", true, UUID_CP},
        {"4DE17A00-52CB-11E6-BDF4-0800200C9A66", true, UUID_AA},
        {"NOT IMPLEMENTED", true, UUID_ML},
        {"00000000-deca-fade-deca-deafdecacafe", false, UUID_MAX},
        {"4de17a00-52cb-11e6-bdf4-0800200c9a66", false, UUID_MAX},
        {"not implemented", false, UUID_MAX},
        {"00000000-DECA-FADE-DECA-DEAFDECACAFE ", false, UUID_MAX},
        {"", false, UUID_MAX},
    };
    for (const Case& c : cases) {
        UUID_TYPE_e type = UUID_MAX;
        EXPECT_EQ(list.checkUuidType_l(c.text, type), c.known) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
    }
}

TEST_F(DeviceListTest, TechnologiesWithASerialPortEntry)
{
    for (uint32_t value = 0; value < kTechnologyCount; ++value) {
        const TECHNOLOGY_e technology = static_cast<TECHNOLOGY_e>(value);
        UUID_TYPE_e type = UUID_AA;
        const bool found = list.findUuidTypeWithTechnology_l(technology, type);
        switch (technology) {
        case TECH_CARPLAY_WIRELESS:
        case TECH_IPOD_WIRELESS:
            EXPECT_TRUE(found);
            EXPECT_EQ(type, UUID_CP);
            break;
        case TECH_ANDROIDAUTO_WIRELESS:
            EXPECT_TRUE(found);
            EXPECT_EQ(type, UUID_AA);
            break;
        case TECH_MIRRORLINK_WIRELESS:
            EXPECT_TRUE(found);
            EXPECT_EQ(type, UUID_ML);
            break;
        default:
            EXPECT_FALSE(found) << value;
            EXPECT_EQ(type, UUID_MAX) << value;
        }
    }
    for (uint32_t value = 0; value <= UUID_MAX; ++value) {
        EXPECT_EQ(list.checkUuidAvailability_l(static_cast<UUID_TYPE_e>(value)), value < UUID_MAX);
    }
}

TEST_F(DeviceListTest, SerialPortWritesByUuidTextAndType)
{
    DEVICE& phone = add("phone");
    EXPECT_TRUE(list.updateSerialPort("phone", std::string(300, 'p'), "hci0", std::string(kCarPlayUuid)));
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].serialPort), std::string(255, 'p'));
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].interfaceName), "hci0");
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].uuid), "");
    EXPECT_FALSE(list.updateSerialPort("phone", "port", "hci0", std::string("unknown uuid")));
    EXPECT_FALSE(list.updateSerialPort("absent", "port", "hci0", std::string(kCarPlayUuid)));

    EXPECT_TRUE(list.updateSerialPortUuid("phone", "aa-port", kAndroidAutoUuid));
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_AA].serialPort), "aa-port");
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_AA].uuid), "");

    EXPECT_TRUE(list.updateSerialPort("phone", "ml-port", "hci1", UUID_ML));
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_ML].serialPort), "ml-port");
    EXPECT_TRUE(list.updateSerialPort("phone", "", "", UUID_ML));
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_ML].serialPort), "ml-port");

    plumex::LogCapture capture;
    EXPECT_FALSE(list.updateSerialPort("absent", "p", "i", UUID_MAX));
    EXPECT_THAT(capture, zorv::test::Logged("uuid is not valid!"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("findDevice")));
}

TEST_F(DeviceListTest, ConnectedEntryIsNotOverwrittenAndTheReportGoesOn)
{
    DEVICE& phone = add("phone");
    ASSERT_TRUE(list.updateSerialPort("phone", "cp-port", "hci0", UUID_CP));
    phone.mUuid[UUID_CP].mState = BT_CONN_STATUS_CONNECTED;
    // The running channel keeps its texts; its report is still handled.
    EXPECT_TRUE(list.updateSerialPort("phone", "other-port", "hci9", UUID_CP));
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].serialPort), "cp-port");
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].interfaceName), "hci0");
}

TEST_F(DeviceListTest, SerialPortLookupsTakeTheLowestEntry)
{
    DEVICE& phone = add("phone");
    writeDeviceText(phone.mUuid[UUID_AA].serialPort, "shared");
    writeDeviceText(phone.mUuid[UUID_ML].serialPort, "shared");
    UUID_TYPE_e type = UUID_MAX;
    ASSERT_TRUE(list.checkUuidTypeWithSerialPort_l("shared", "phone", type));
    EXPECT_EQ(type, UUID_AA);
    EXPECT_FALSE(list.checkUuidTypeWithSerialPort_l("", "phone", type));
    EXPECT_FALSE(list.checkUuidTypeWithSerialPort_l("missing", "phone", type));
    EXPECT_FALSE(list.checkUuidTypeWithSerialPort_l("shared", "absent", type));

    EXPECT_TRUE(list.updateSerialPortInterfaceName("phone", "shared", "hci2"));
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_AA].interfaceName), "hci2");
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_ML].interfaceName), "");
    EXPECT_FALSE(list.updateSerialPortInterfaceName("phone", "missing", "hci2"));

    std::string ifName = "caller";
    ASSERT_TRUE(list.getBTInterfaceName("phone", UUID_AA, ifName));
    EXPECT_EQ(ifName, "hci2");
    EXPECT_FALSE(list.getBTInterfaceName("phone", UUID_ML, ifName));
    EXPECT_EQ(ifName, "");
    ifName = "caller";
    EXPECT_FALSE(list.getBTInterfaceName("phone", UUID_MAX, ifName));
    EXPECT_FALSE(list.getBTInterfaceName("absent", UUID_AA, ifName));
    EXPECT_EQ(ifName, "caller");
}

TEST_F(DeviceListTest, SppStatusTransitions)
{
    struct Step {
        const char* uuid;
        const char* interfaceName;
        BT_CONNECTION_STATUS_TYPE_e status;
        bool accepted;
        uint8_t state;
        const char* storedUuid;
    };
    const char* const otherCp = "00000000-DECA-FADE-DECA-DEAFDECACAFF";
    const Step steps[] = {
        {kCarPlayUuid, "hci0", BT_CONN_STATUS_DISCONNECTED, false, 0, ""},
        {kCarPlayUuid, "hci0", BT_CONN_STATUS_CONNECTED, true, 4, kCarPlayUuid},
        {kCarPlayUuid, "hci0", BT_CONN_STATUS_CONNECTED, false, 4, kCarPlayUuid},
        {otherCp, "hci1", BT_CONN_STATUS_CONNECTED, true, 4, otherCp},
        {kCarPlayUuid, "hci1", BT_CONN_STATUS_DISCONNECTED, false, 4, otherCp},
        {otherCp, "hci1", BT_CONN_STATUS_CONNECTING, false, 4, otherCp},
        {otherCp, "", BT_CONN_STATUS_DISCONNECTED, false, 4, otherCp},
        {"bogus", "hci1", BT_CONN_STATUS_DISCONNECTED, false, 4, otherCp},
        {otherCp, "hci1", BT_CONN_STATUS_DISCONNECTED, true, 6, ""},
        {"", "hci1", BT_CONN_STATUS_DISCONNECTED, false, 6, ""},
    };
    DEVICE& phone = add("phone");
    writeDeviceText(phone.mUuid[UUID_CP].serialPort, "cp-port");
    for (const Step& step : steps) {
        EXPECT_EQ(list.updateSppStatus("phone", step.uuid, step.interfaceName, step.status), step.accepted)
            << step.uuid << " " << static_cast<int>(step.status);
        EXPECT_EQ(phone.mUuid[UUID_CP].mState, step.state);
        EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].uuid), step.storedUuid);
        EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].serialPort), "cp-port");
    }
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_CP].interfaceName), "");
    EXPECT_FALSE(list.updateSppStatus("absent", kCarPlayUuid, "hci0", BT_CONN_STATUS_CONNECTED));
}

TEST_F(DeviceListTest, SerialPortStatusBySerialPort)
{
    DEVICE& phone = add("phone");
    writeDeviceText(phone.mUuid[UUID_ML].serialPort, "ml-port");
    writeDeviceText(phone.mUuid[UUID_ML].uuid, "NOT IMPLEMENTED");
    UUID_TYPE_e type = UUID_MAX;
    EXPECT_TRUE(list.updateSerialPortStatus("phone", "ml-port", BT_CONN_STATUS_CONNECTED, type));
    EXPECT_EQ(type, UUID_ML);
    EXPECT_EQ(phone.mUuid[UUID_ML].mState, BT_CONN_STATUS_CONNECTED);
    type = UUID_MAX;
    EXPECT_FALSE(list.updateSerialPortStatus("phone", "ml-port", BT_CONN_STATUS_CONNECTED, type));
    EXPECT_EQ(type, UUID_ML);
    EXPECT_FALSE(list.updateSerialPortStatus("phone", "ml-port", BT_CONN_STATUS_CONNECTING, type));
    EXPECT_TRUE(list.updateSerialPortStatus("phone", "ml-port", BT_CONN_STATUS_DISCONNECTED, type));
    EXPECT_EQ(phone.mUuid[UUID_ML].mState, BT_CONN_STATUS_DISCONNECTED);
    EXPECT_EQ(readBoundedText(phone.mUuid[UUID_ML].uuid), "NOT IMPLEMENTED");
    type = UUID_CP;
    EXPECT_FALSE(list.updateSerialPortStatus("phone", "missing", BT_CONN_STATUS_CONNECTED, type));
    EXPECT_FALSE(list.updateSerialPortStatus("absent", "ml-port", BT_CONN_STATUS_CONNECTED, type));
}

TEST_F(DeviceListTest, ConnectedSppUuidByBluetoothAddress)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    ASSERT_TRUE(list.updateSppStatus("phone", kAndroidAutoUuid, "hci0", BT_CONN_STATUS_CONNECTED));
    std::string uuid;
    ASSERT_TRUE(list.getConnectedSppUuid("AA:BB:CC:DD:EE:FF", TECH_ANDROIDAUTO_WIRELESS, 5, uuid));
    EXPECT_EQ(uuid, kAndroidAutoUuid);
    uuid = "kept";
    EXPECT_FALSE(list.getConnectedSppUuid("AA:BB:CC:DD:EE:FF", TECH_CARPLAY_WIRELESS, 5, uuid));
    EXPECT_FALSE(list.getConnectedSppUuid("AA:BB:CC:DD:EE:FF", TECH_HICAR_WIRELESS, 5, uuid));
    EXPECT_FALSE(list.getConnectedSppUuid("00:00:00:00:00:00", TECH_ANDROIDAUTO_WIRELESS, 5, uuid));
    ASSERT_TRUE(list.updateSppStatus("phone", kAndroidAutoUuid, "hci0", BT_CONN_STATUS_DISCONNECTED));
    EXPECT_FALSE(list.getConnectedSppUuid("AA:BB:CC:DD:EE:FF", TECH_ANDROIDAUTO_WIRELESS, 5, uuid));
    EXPECT_EQ(uuid, "kept");
}

TEST_F(DeviceListTest, RemovingAndInitialisingEntries)
{
    DEVICE& phone = add("phone");
    for (uint32_t index = 0; index < UUID_MAX; ++index) {
        writeDeviceText(phone.mUuid[index].serialPort, "port" + std::to_string(index));
        phone.mUuid[index].mState = BT_CONN_STATUS_CONNECTED;
        phone.mUuid[index].checkCapabilityDone = 1;
        phone.mUuid[index].checkCapabilityOngoing = 1;
    }
    EXPECT_TRUE(list.removeSerialPort("phone", "port1"));
    const SPP_INFORM_s empty{};
    EXPECT_EQ(std::memcmp(&phone.mUuid[UUID_AA], &empty, sizeof(empty)), 0);
    EXPECT_EQ(phone.mUuid[UUID_CP].mState, BT_CONN_STATUS_CONNECTED);
    EXPECT_FALSE(list.removeSerialPort("phone", "port1"));
    EXPECT_FALSE(list.removeSerialPort("absent", "port0"));

    EXPECT_TRUE(list.initializeSerialPort("phone"));
    for (uint32_t index = 0; index < UUID_MAX; ++index) {
        EXPECT_EQ(std::memcmp(&phone.mUuid[index], &empty, sizeof(empty)), 0) << index;
    }
    EXPECT_FALSE(list.initializeSerialPort("absent"));
}

TEST_F(DeviceListTest, SerialPortEntryMerge)
{
    DEVICE source = makeDevice("src");
    DEVICE destination = makeDevice("dest");
    writeDeviceText(source.mUuid[UUID_CP].serialPort, "src-port");
    writeDeviceText(source.mUuid[UUID_CP].uuid, "src-uuid");
    source.mUuid[UUID_CP].mState = BT_CONN_STATUS_CONNECTED;
    source.mUuid[UUID_CP].checkCapabilityDone = 1;
    source.mUuid[UUID_CP].checkCapabilityOngoing = 1;
    writeDeviceText(destination.mUuid[UUID_AA].serialPort, "dest-port");
    writeDeviceText(destination.mUuid[UUID_AA].interfaceName, "dest-if");
    destination.mUuid[UUID_AA].checkCapabilityDone = 1;
    writeDeviceText(source.mUuid[UUID_AA].interfaceName, "src-if");

    list.changeUuid_l(source, destination);
    EXPECT_EQ(readBoundedText(destination.mUuid[UUID_CP].serialPort), "src-port");
    EXPECT_EQ(readBoundedText(destination.mUuid[UUID_CP].uuid), "");
    EXPECT_EQ(destination.mUuid[UUID_CP].mState, 0);
    EXPECT_EQ(destination.mUuid[UUID_CP].checkCapabilityDone, 1);
    EXPECT_EQ(destination.mUuid[UUID_CP].checkCapabilityOngoing, 0);
    EXPECT_EQ(readBoundedText(destination.mUuid[UUID_AA].serialPort), "dest-port");
    EXPECT_EQ(readBoundedText(destination.mUuid[UUID_AA].interfaceName), "src-if");
    EXPECT_EQ(destination.mUuid[UUID_AA].checkCapabilityDone, 1);
}

TEST_F(DeviceListTest, UuidLookupsLogTheirLines)
{
    DEVICE& phone = add("phone");
    writeDeviceText(phone.mUuid[UUID_AA].serialPort, "aa-port");
    plumex::LogCapture capture;
    list.checkUuidAvailability_l(UUID_AA);
    list.checkUuidAvailability_l(UUID_MAX);
    UUID_TYPE_e type = UUID_MAX;
    list.checkUuidType_l("NOT IMPLEMENTED", type);
    list.checkUuidType_l("", type);
    list.checkUuidType_l("not implemented", type);
    list.findUuidTypeWithTechnology_l(TECH_CARPLAY_WIRELESS, type);
    list.checkUuidTypeWithSerialPort_l("aa-port", "phone", type);
    list.checkUuidTypeWithSerialPort_l("missing", "phone", type);
    list.checkUuidTypeWithSerialPort_l("", "phone", type);
    _DeviceList_::Iterator it = list.mDevices.begin();
    list.findUuidTypeWithSerialPort_l("aa-port", it, type);
    list.findUuidTypeWithSerialPort_l("missing", it, type);
    expectLines(
        capture,
        {
            {"[P_LIST][K][checkUuidAvailability_l] _uuid:1", kDebugLevel},
            {"[P_LIST][K][checkUuidAvailability_l] Extracted uuid type name:(UUID.AA)", kDebugLevel},
            {"[P_LIST][K][checkUuidAvailability_l] @@@ WARN. Unexpected _uuid!", kWarnLevel},
            {"[P_LIST][K][checkUuidType_l] _uuid:NOT IMPLEMENTED", kInfoLevel},
            {"[P_LIST][K][checkUuidType_l] Found uuid type : 2", kInfoLevel},
            {"[P_LIST][K][checkUuidType_l] @@@ ERR. (_uuid.length() == 0) is true. Return!", kErrorLevel},
            {"[P_LIST][K][checkUuidType_l] @@@ ERR. Unexpected _uuid! Return!", kErrorLevel},
            {"[P_LIST][K][findUuidTypeWithTechnology_l] _technology:4(CP.WL)", kInfoLevel},
            {"[P_LIST][K][checkUuidTypeWithSerialPort_l] _serialPort:aa-port", kInfoLevel},
            {"[P_LIST][K][checkUuidTypeWithSerialPort_l] Found uuid type : 1(UUID.AA)", kInfoLevel},
            {"[P_LIST][K][checkUuidTypeWithSerialPort_l] Not Found! Return false!", kInfoLevel},
            {"[P_LIST][K][checkUuidTypeWithSerialPort_l] @@@ ERR. (_uuid.length() == 0) is true. Return!",
             kErrorLevel},
            {"[P_LIST][K][findUuidTypeWithSerialPort_l] _serialPort:aa-port", kInfoLevel},
            {"[P_LIST][K][findUuidTypeWithSerialPort_l] Found. _type:1(UUID.AA)", kInfoLevel},
            {"[P_LIST][K][findUuidTypeWithSerialPort_l] @@@ ERR. UUID was not found! Return!", kErrorLevel},
        });
}

TEST_F(DeviceListTest, SerialPortOperationsLogTheirLines)
{
    DEVICE& phone = add("phone");
    setAttributeText(phone, ATTR_BT_MAC, "AA:BB:CC:DD:EE:FF");
    writeDeviceText(phone.mUuid[UUID_ML].serialPort, "ml-port");
    plumex::LogCapture capture;
    std::string text;
    list.getBTInterfaceName("phone", UUID_MAX, text);
    list.getBTInterfaceName("phone", UUID_CP, text);
    list.getConnectedSppUuid("00:00:00:00:00:00", TECH_ANDROIDAUTO_WIRELESS, 5, text);
    list.getConnectedSppUuid("AA:BB:CC:DD:EE:FF", TECH_HICAR_WIRELESS, 5, text);
    list.getConnectedSppUuid("AA:BB:CC:DD:EE:FF", TECH_ANDROIDAUTO_WIRELESS, 5, text);
    list.updateSerialPortUuid("phone", "p", "bogus");
    list.updateSerialPortInterfaceName("phone", "missing", "hci0");
    list.updateSppStatus("phone", "", "hci0", BT_CONN_STATUS_CONNECTED);
    list.updateSppStatus("phone", kCarPlayUuid, "hci0", BT_CONN_STATUS_CONNECTED);
    list.updateSppStatus("phone", kCarPlayUuid, "hci0", BT_CONN_STATUS_CONNECTED);
    list.updateSppStatus("phone", kCarPlayUuid, "hci0", BT_CONN_STATUS_CONNECTING);
    list.updateSppStatus("phone", kAndroidAutoUuid, "hci0", BT_CONN_STATUS_DISCONNECTED);
    list.updateSppStatus("phone", kCarPlayUuid, "hci0", BT_CONN_STATUS_DISCONNECTED);
    list.getBTInterfaceName("phone", UUID_ML, text);
    list.updateSerialPort("phone", "cp-port", "hci0", UUID_CP);
    phone.mUuid[UUID_CP].mState = BT_CONN_STATUS_CONNECTED;
    list.updateSerialPort("phone", "cp-port", "hci0", UUID_CP);
    UUID_TYPE_e type = UUID_MAX;
    list.updateSerialPortStatus("phone", "ml-port", BT_CONN_STATUS_DISCONNECTED, type);
    list.updateSerialPortStatus("phone", "ml-port", BT_CONN_STATUS_CONNECTING, type);
    list.updateSerialPortStatus("phone", "missing", BT_CONN_STATUS_CONNECTING, type);
    list.removeSerialPort("phone", "missing");
    list.initializeSerialPort("absent");
    DEVICE copy = makeDevice("copy");
    list.changeUuid_l(phone, copy);
    expectLines(
        capture,
        {
            {"[P_LIST][K][getBTInterfaceName] _deviceId:phone, _uuidType:3", kDebugLevel},
            {"[P_LIST][K][getBTInterfaceName] @@@ ERR. checkUuidAvailability_l() failed! Return!", kErrorLevel},
            {"[P_LIST][K][getBTInterfaceName] _destInterfaceName is empty! Return!", kDebugLevel},
            {"[P_LIST][K][getConnectedSppUuid] _mac:00:00:00:00:00:00, _technology:6(AA.WL), _serviceType:5",
             kInfoLevel},
            {"[P_LIST][K][getConnectedSppUuid] @@@ ERR. [HD.V] There is none of this mac!!!", kErrorLevel},
            {"[P_LIST][K][getConnectedSppUuid] @@@ ERR. [HD.V] There is none of uuid type!!!", kErrorLevel},
            {"[P_LIST][K][getConnectedSppUuid] @@@ ERR. [HD.V] (*iter).mUuid[uuidType].mState != "
             "BT_CONN_STATUS_CONNECTED",
             kErrorLevel},
            {"[P_LIST][K][updateSerialPortUuid] _deviceId:phone, _serialPort:p, _uuid:bogus", kInfoLevel},
            {"[P_LIST][K][updateSerialPortUuid] @@@ ERR. checkUuidType_l() failed. Return!", kErrorLevel},
            {"[P_LIST][K][updateSerialPortInterfaceName] _deviceId:phone, _serialPort:missing, _ifName:hci0",
             kInfoLevel},
            {"[P_LIST][K][updateSerialPortInterfaceName] @@@ ERR. checkUuidTypeWithSerialPort_l() failed. Return!",
             kErrorLevel},
            {"[P_LIST][K][updateSppStatus] _deviceId:phone, _uuid:, _interfaceName:hci0, _connStatus:4", kInfoLevel},
            {"[P_LIST][K][updateSppStatus] @@@ ERR. Parameter is not valid !!! (_uuid == 0 or _interfaceName == 0)",
             kErrorLevel},
            {"[P_LIST][K][updateSppStatus] _uuid:00000000-DECA-FADE-DECA-DEAFDECACAFE is BT_CONN_STATUS_CONNECTED",
             kInfoLevel},
            {"[P_LIST][K][updateSppStatus] @@@ ERR. Pre-saved state is same as updating state. Return!", kErrorLevel},
            {"[P_LIST][K][updateSppStatus] @@@ ERR. BT CONN STATUS is not valid !!!", kErrorLevel},
            {"[P_LIST][K][updateSppStatus] @@@ ERR. This disconnected event is not valid !!!", kErrorLevel},
            {"[P_LIST][K][updateSppStatus] _uuid:00000000-DECA-FADE-DECA-DEAFDECACAFE is "
             "BT_CONN_STATUS_DISCONNECTED",
             kInfoLevel},
            {"[P_LIST][K][updateSerialPort] _deviceId:phone, _serialPort:cp-port, _interfaceName:hci0, "
             "_uuid:0(UUID.CP)",
             kInfoLevel},
            {"[P_LIST][K][updateSerialPort] @@@ ERR. SPP Session state is connected. Don't update serial port status",
             kErrorLevel},
            {"[P_LIST][K][updateSerialPortStatus] _deviceId:phone, _serialPort:ml-port, _status:6, _uuidType:3",
             kInfoLevel},
            {"[P_LIST][K][updateSerialPortStatus] Connected serial port == _serialPort", kInfoLevel},
            {"[P_LIST][K][updateSerialPortStatus] @@@ ERR. Nothing to do !!", kErrorLevel},
            {"[P_LIST][K][updateSerialPortStatus] @@@ ERR. findUuidTypeWithSerialPort_l() failed. Return!",
             kErrorLevel},
            {"[P_LIST][K][removeSerialPort] _deviceId:phone, _serialPort:missing", kInfoLevel},
            {"[P_LIST][K][removeSerialPort] @@@ ERR. findUuidTypeWithSerialPort_l() failed. Return!", kErrorLevel},
            {"[P_LIST][K][initializeSerialPort] _deviceId:absent", kInfoLevel},
            {"[P_LIST][K][initializeSerialPort] @@@ ERR. findDevice() failed! Return!", kErrorLevel},
            {"[P_LIST][K][changeUuid_l] ", kInfoLevel},
            {"[P_LIST][K][changeUuid_l] Index[0]'s info > srcSerialPort:cp-port, srcInterfaceName:hci0, "
             "srcCheckCapabilityDone:0",
             kInfoLevel},
            {"[P_LIST][K][changeUuid_l] Index[1] srcSerialPort is empty! Skip!", kInfoLevel},
            {"[P_LIST][K][changeUuid_l] Index[2] srcInterfaceName is empty! Skip!", kInfoLevel},
        });
}
