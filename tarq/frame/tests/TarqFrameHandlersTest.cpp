// Tests of TarqFrameHandlers.
#include "testsupport/LogMatchers.h"
#include "tarq/frame/tests/TarqFrameFixture.h"

#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/UsbMessages.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/frame/QlmInfo.h"


namespace frame_test {
namespace {

using namespace qlm;

UsbDetectMsg usbDetect(E_MSGID id, int32_t kind)
{
    UsbDetectMsg msg = message<UsbDetectMsg>(id);
    msg.port = 12;
    msg.devType = kind;
    msg.vendorId = 0x05ac;
    msg.productId = 0x12a8;
    msg.deviceClass = 239;
    msg.speed = 480;
    std::strcpy(msg.serial, "SER1");
    std::strcpy(msg.product, "Phone");
    std::strcpy(msg.devPath, "/dev/bus/usb/001/002");
    return msg;
}

usb::UMsgChMode chMode(E_MSGID id, int32_t result)
{
    usb::UMsgChMode msg = message<usb::UMsgChMode>(id);
    msg.port = 21;
    msg.devType = 9;
    msg.vendorId = 0x18d1;
    msg.productId = 0x2d00;
    std::strcpy(msg.serial, "AND1");
    std::strcpy(msg.deviceId, "0005");
    msg.result = result;
    return msg;
}

TEST_F(TarqFrameTest, UsbServiceResultsReachTheStub)
{
    const std::string apple = "vid=1452 pid=4776 pnum=2 hub=0 speed=480 class=239 serial=SER1 "
                              "devpath=/dev/bus/usb/001/002 name=Apple Phone manufacturer=Apple type=2";
    const std::vector<HandlerCase> cases = {
        {"Apple phone without projection is an iPod",
         [] {
             UsbDetectMsg msg = usbDetect(MSGID_USB_DETECT_ADD, 8);
             std::strcpy(msg.manufacturer, "Apple");
             return bytesOf(msg);
         },
         {"notiFromUSB 0 17 " + apple}},
        {"CarPlay capable Apple phone",
         [] {
             UsbDetectMsg msg = usbDetect(MSGID_USB_DETECT_ADD, 6);
             std::strcpy(msg.manufacturer, "Apple");
             msg.cpCapability = 1;
             return bytesOf(msg);
         },
         {"notiFromUSB 0 5 " + apple}},
        {"Android phone with Android Auto capability 3 leaves",
         [] {
             UsbDetectMsg msg = usbDetect(MSGID_USB_DETECT_REMOVE, 10);
             msg.aaCapability = 3;
             return bytesOf(msg);
         },
         {"notiFromUSB 1 7 vid=1452 pid=4776 pnum=2 hub=0 speed=480 class=239 serial=SER1 "
          "devpath=/dev/bus/usb/001/002 name=Phone manufacturer= type=6"}},
        {"HiCar before Android Auto",
         [] {
             UsbDetectMsg msg = usbDetect(MSGID_USB_DETECT_ADD, 5);
             msg.aaCapability = 1;
             msg.hcCapability = 1;
             return bytesOf(msg);
         },
         {"notiFromUSB 0 15 vid=1452 pid=4776 pnum=2 hub=0 speed=480 class=239 serial=SER1 "
          "devpath=/dev/bus/usb/001/002 name=Phone manufacturer= type=0"}},
        {"unknown device kind", [] { return bytesOf(usbDetect(MSGID_USB_DETECT_ADD, 3)); }, {}},
        {"scan prepared", [] { return bytesOf(message<Int32Msg>(MSGID_USB_SCAN_PREPARED)); },
         {"notiFromUSB 3 30 " + usbText(USB_INFO_s())}},
        {"first scan finished with power completes the start-up",
         [] { return bytesOf(message<Int32Msg>(MSGID_USB_SCAN_FINISHED)); },
         {"notiFromUSB 4 30 " + usbText(USB_INFO_s()), "systemBootOn"}},
        {"a second scan finished changes nothing more",
         [] { return bytesOf(message<Int32Msg>(MSGID_USB_SCAN_FINISHED)); },
         {"notiFromUSB 4 30 " + usbText(USB_INFO_s())}},
        {"Android Auto mode switched", [] { return bytesOf(chMode(MSGID_USB_CHMODE_RESULT_AA, 0)); },
         {"informResultFromUSB 0 id=0005 0 vid=6353 pid=11520 pnum=1 hub=0 speed=0 class= serial=AND1 "
          "devpath= name= manufacturer= type=3"}},
        {"port reset failed", [] { return bytesOf(chMode(MSGID_USB_CHMODE_RESULT_RESET, 1)); },
         {"informResultFromUSB 8 id=0005 100 vid=6353 pid=11520 pnum=1 hub=0 speed=0 class= serial=AND1 "
          "devpath= name= manufacturer= type=3"}},
        {"a result other than success or failure is dropped",
         [] { return bytesOf(chMode(MSGID_USB_CHMODE_RESULT_HC, 2)); }, {}},
    };
    run(cases);
}

TEST_F(TarqFrameTest, PlainRequestsOfTheUserInterfaceReachTheStub)
{
    auto idMsg = [](E_MSGID id, const char* deviceId) {
        DeviceIdMsg msg = message<DeviceIdMsg>(id);
        std::strcpy(msg.deviceId, deviceId);
        return bytesOf(msg);
    };
    const std::vector<HandlerCase> cases = {
        {"remove", [&] { return idMsg(MSGID_APP_REMOVE_DEVICE, "0003"); },
         {"reconnectSuspend 1 0", "actionFromApp noclient 3 id=0003 30 replace="}},
        {"reject", [&] { return idMsg(MSGID_APP_REJECT_TECH, "0004"); },
         {"actionFromApp noclient 5 id=0004 30 replace="}},
        {"prioritise", [&] { return idMsg(MSGID_APP_PRIORITIZED_DEVICE, "0005"); },
         {"actionFromApp noclient 6 id=0005 30 replace="}},
        {"factory setting", [] { return bytesOf(message<EmptyMsg>(MSGID_APP_FACTORY_SETTING)); },
         {"controlMode noclient 0xa03 0x18001 2"}},
        {"update permission with more entries than the record holds",
         [] {
             UpdatePermissionMsg msg = message<UpdatePermissionMsg>(MSGID_APP_UPDATE_PERMISSION);
             msg.locationMasterSwitch = 1;
             msg.count = 20;
             for (auto& entry : msg.entries) {
                 entry = PermissionEntry{1, 1, 1};
             }
             msg.entries[0] = PermissionEntry{3, 0, 0};
             return bytesOf(msg);
         },
         {"permissionInfo 1 0 [15 0 0] [5 1 1] [5 1 1] [5 1 1] [5 1 1] [5 1 1] [5 1 1] [5 1 1]"}},
        {"update permission without entries",
         [] {
             UpdatePermissionMsg msg = message<UpdatePermissionMsg>(MSGID_APP_UPDATE_PERMISSION);
             msg.microphoneMasterSwitch = 1;
             msg.count = -1;
             return bytesOf(msg);
         },
         {"permissionInfo 0 1"}},
        {"apply microphone permission",
         [] {
             ApplyPermissionMsg msg = message<ApplyPermissionMsg>(MSGID_APP_APPLY_PERMISSION);
             msg.service = 2;
             msg.permissionType = 1;
             msg.masterSwitch = 5;
             msg.subSwitch = 1;
             return bytesOf(msg);
         },
         {"permissionInfo 2 1 [11 1 1]"}},
        {"apply location permission off",
         [] {
             ApplyPermissionMsg msg = message<ApplyPermissionMsg>(MSGID_APP_APPLY_PERMISSION);
             msg.service = 0;
             return bytesOf(msg);
         },
         {"permissionInfo 0 2 [0 0 0]"}},
    };
    run(cases);
    EXPECT_TRUE(QlmInfo::GetInstance()->GetFactoryReset());
    EXPECT_TRUE(QlmInfo::GetInstance()->GetHMIRequest());

    // The factory reset also goes to the USB device service.
    usb::UMsgPort reset = message<usb::UMsgPort>(MSGID_USB_FACTORY_RESET);
    reset.header.origin = MSG_ORIGIN_TARQ;
    EXPECT_EQ(drain(QlmMessage::INDEX_USB), std::vector<std::string>{bytesOf(reset)});
}

ServiceConnectMsg connectMsg(int32_t serviceType, const char* deviceId, const char* replaceId)
{
    ServiceConnectMsg msg = message<ServiceConnectMsg>(MSGID_APP_CONNECT);
    msg.serviceType = serviceType;
    std::strcpy(msg.deviceId, deviceId);
    std::strcpy(msg.replaceId, replaceId);
    return msg;
}

TEST_F(TarqFrameTest, ConnectAsksTheDaemonWithAReplaceIdOnlyWhereItMayReplace)
{
    AdapterDevice other = device("0001", "11:11:11:11:11:11");
    other.mStateHfp = 0x08;
    setKnownDevices({other});
    struct Case {
        int32_t serviceType;
        const char* deviceId;
        const char* replaceId;
        bool full;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {4, "0002", "", true, {"reconnectSuspend 1 0", "actionFromApp noclient 0 id=0002 5 replace="}},
        {4, "0002", "0001", false,
         {"checkBTMax 0", "reconnectSuspend 1 0", "actionFromApp noclient 0 id=0002 5 replace="}},
        {4, "0002", "0001", true,
         {"checkBTMax 0", "reconnectSuspend 1 0", "actionFromApp noclient 0 id=0002 5 replace=0001"}},
        {9, "0002", "0001", false, {"reconnectSuspend 1 0", "actionFromApp noclient 0 id=0002 1 replace=0001"}},
        {4, "0001", "0001", true, {"reconnectSuspend 1 0", "actionFromApp noclient 0 id=0001 5 replace="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deviceId) + "/" + c.replaceId + " type " + std::to_string(c.serviceType));
        recorder.btMax = c.full;
        QlmInfo::GetInstance()->SetHMIRequest(false);
        deliver(connectMsg(c.serviceType, c.deviceId, c.replaceId));
        EXPECT_EQ(recorder.take(), c.expected);
        EXPECT_TRUE(QlmInfo::GetInstance()->GetHMIRequest());
    }
    EXPECT_TRUE(drain(QlmMessage::INDEX_APP).empty());
}

// The daemon's answer clears the pending user-interface request on another thread, so the mark
// is set before the request is posted.
TEST_F(TarqFrameTest, PendingUserRequestIsMarkedBeforeTheDaemonIsAsked)
{
    std::vector<bool> markedWhenAsked;
    recorder.record().cbActionFromApp = [&](std::shared_ptr<ClientId>, APP_REQUEST_e, std::string, TECHNOLOGY_e,
                                            std::string) {
        markedWhenAsked.push_back(QlmInfo::GetInstance()->GetHMIRequest());
        QlmInfo::GetInstance()->SetHMIRequest(false);  // as the answer would
        return true;
    };
    deliver(connectMsg(3, "0002", ""));
    ServiceDisconnectMsg disconnect = message<ServiceDisconnectMsg>(MSGID_APP_DISCONNECT);
    std::strcpy(disconnect.deviceId, "0002");
    deliver(disconnect);
    DeviceIdMsg remove = message<DeviceIdMsg>(MSGID_APP_REMOVE_DEVICE);
    std::strcpy(remove.deviceId, "0002");
    deliver(remove);
    EXPECT_EQ(markedWhenAsked, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(QlmInfo::GetInstance()->GetHMIRequest());
}

TEST_F(TarqFrameTest, RequestsTheKnownListShowsDoneAreAnsweredWithoutTheDaemon)
{
    AdapterDevice phone = device("0001", "11:11:11:11:11:11");
    phone.mStateCpWl = 0x08;
    setKnownDevices({phone});

    deliver(connectMsg(4, "0001", ""));
    ServiceDisconnectMsg disconnect = message<ServiceDisconnectMsg>(MSGID_APP_DISCONNECT);
    disconnect.serviceType = 3;
    std::strcpy(disconnect.deviceId, "0001");
    deliver(disconnect);
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_FALSE(QlmInfo::GetInstance()->GetHMIRequest());

    ResultTextMsg connected = message<ResultTextMsg>(MSGID_APP_RESPONSE_CONNECT_SERVICE);
    connected.header.origin = MSG_ORIGIN_TARQ;
    connected.result = 13;
    Int32Msg disconnected = message<Int32Msg>(MSGID_APP_RESPONSE_DISCONNECT_SERVICE);
    disconnected.header.origin = MSG_ORIGIN_TARQ;
    disconnected.value = 13;
    EXPECT_EQ(drain(QlmMessage::INDEX_APP), (std::vector<std::string>{bytesOf(connected), bytesOf(disconnected)}));

    // A device the list does not know is asked for all the same.
    std::strcpy(disconnect.deviceId, "0009");
    deliver(disconnect);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"reconnectSuspend 1 0", "actionFromApp noclient 1 id=0009 7 replace="}));
}

TEST_F(TarqFrameTest, DiscoveryAbortAndTransferAreAnsweredToTheAdaptor)
{
    DiscoveryMsg start = message<DiscoveryMsg>(MSGID_APP_START_DISCOVERY);
    start.duration = 30;
    deliver(start);
    deliver(message<EmptyMsg>(MSGID_APP_ABORT_DISCOVERY));
    AbortConnectMsg abort = message<AbortConnectMsg>(MSGID_APP_ABORT_CONNECT);
    std::strcpy(abort.btAddress, "AA:BB:CC:DD:EE:FF");
    deliver(abort);
    TransferDataMsg transfer = message<TransferDataMsg>(MSGID_APP_TRANSFER_DATA);
    std::strcpy(transfer.deviceId, "0002");
    transfer.serviceType = 3;
    transfer.accepted = 1;
    deliver(transfer);
    recorder.dataConfirmation = false;
    deliver(transfer);

    EXPECT_EQ(recorder.take(), (std::vector<std::string>{
                                   "reconnectSuspend 1 1",
                                   "informFromBT 0 devices=0 13 900 mac= 30",
                                   "controlMode noclient 0x100 0x18001 7",
                                   "reconnectSuspend 0 1",
                                   "setDataConfirmation id=0002 7 1",
                                   "setDataConfirmation id=0002 7 1",
                               }));
    auto result = [](E_MSGID id, int32_t value) {
        Int32Msg msg = message<Int32Msg>(id);
        msg.header.origin = MSG_ORIGIN_TARQ;
        msg.value = value;
        return bytesOf(msg);
    };
    auto confirmation = [](uint8_t value) {
        Uint8Msg msg = message<Uint8Msg>(MSGID_APP_RESPONSE_TRANSFER_DATA_STATE);
        msg.header.origin = MSG_ORIGIN_TARQ;
        msg.value = value;
        return bytesOf(msg);
    };
    EXPECT_EQ(drain(QlmMessage::INDEX_APP),
              (std::vector<std::string>{result(MSGID_APP_RESPONSE_START_DISCOVERY, 0),
                                        result(MSGID_APP_RESPONSE_ABORT_CONNECT_SERVICE, 0), confirmation(1),
                                        confirmation(0)}));

    // While a passkey is shown the abort reaches the daemon instead.
    QlmInfo::GetInstance()->SetPasskeyShown(true);
    deliver(abort);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"actionFromApp noclient 2 id=AA:BB:CC:DD:EE:FF 24 replace="});
}

TEST_F(TarqFrameTest, ReconnectSuspendAndPrioritisationAreSentToTheBluetoothApplication)
{
    Uint8Msg suspend = message<Uint8Msg>(MSGID_APP_RECONNECT_SUSPEND);
    suspend.value = 1;
    deliver(suspend);
    suspend.value = 0;
    deliver(suspend);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"reconnectSuspend 1 1", "controlMode noclient 0x100 0x18001 7",
                                                        "reconnectSuspend 0 1"}));
    EXPECT_EQ(nextBtPacket(), std::string("\xD5\x07\x00\x00\x01", 5));
    EXPECT_EQ(nextBtPacket(), std::string("\xD5\x07\x00\x00\x00", 5));

    setKnownDevices({device("0001", "11:22:33:44:55:66"), device("0002", "")});
    plumex::LogCapture capture;
    // A phone without a Bluetooth address is no phone the application could put first: nothing
    // goes out for it, so the next packet is the one of the phone that has an address.
    DeviceIdMsg priority = message<DeviceIdMsg>(MSGID_APP_PRIORITIZED_DEVICE_BT);
    std::strcpy(priority.deviceId, "0002");
    deliver(priority);
    std::strcpy(priority.deviceId, "0001");
    deliver(priority);
    AddressText18Packet expected{};
    expected.id = BT_SETPRIORITIZEDDEVICE;
    std::strcpy(expected.address, "11:22:33:44:55:66");
    EXPECT_EQ(nextBtPacket(), bytesOf(expected));
    EXPECT_THAT(capture, zorv::test::Logged("BT_SETPRIORITIZEDDEVICE, no Bluetooth address for id:0002; nothing sent"));

    std::strcpy(priority.deviceId, "0009");
    deliver(priority);
    EXPECT_THAT(capture, zorv::test::Logged("BT_SETPRIORITIZEDDEVICE, can't find the device with id:0009"));
    EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(TarqFrameTest, EmergencyCallChangesAfterStartUpDriveTheController)
{
    QlmInfo* info = QlmInfo::GetInstance();
    info->SetUsbScanDone(true);
    info->SetBtState(E_BT_STATE_ON);
    info->SetBtAlive(true);
    auto ecall = [](uint8_t status) {
        EmergencyCallMsg msg = message<EmergencyCallMsg>(MSGID_APP_EMERGENCY_CALL);
        msg.active = status;
        return bytesOf(msg);
    };
    const std::vector<HandlerCase> cases = {
        {"begins", [&] { return ecall(ACTIVE); },
         {"controlMode noclient 0x14a01 0x18001 1", "mediumOpMode noclient 0 1 0 5", "mediumOpMode noclient 0 0 0 5"}},
        {"same", [&] { return ecall(ACTIVE); }, {}},
        {"between active states", [&] { return ecall(ACTIVE_HW_MUTE); }, {}},
        {"out of range", [&] { return ecall(3); }, {}},
        {"ends", [&] { return ecall(NOT_ACTIVE); }, {"controlMode noclient 0x22500 0x18001 1"}},
    };
    run(cases);
}

} // namespace
} // namespace frame_test
