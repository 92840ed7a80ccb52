// Handlers of the daemon frame for the USB device service's results (67 to 77) and for the
// user requests that the phone-manager adaptor passes on (78 to 92).
#include "tarq/frame/TarqFrame.h"

#include "common/ControlMode.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/UsbMessages.h"
#include "qorvant/vorsk/src/UTypes.h"
#include "tarq/frame/ControlModes.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/MessageFields.h"
#include "tarq/frame/QlmAdapterToTarq.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"

#include <algorithm>

namespace qlm {

using vosk::kErr;
using vosk::kWarn;

namespace {

// The USB device service's device kinds.
bool isAppleKind(int32_t kind)
{
    return kind == 6 || kind == 8;
}

// Kind 5 is accepted here but gets no type of its own from deviceTypeOf, so ParsingUsbDetect
// reports such a device with device type 0 and a technology picked from its capability fields.
bool isAndroidKind(int32_t kind)
{
    return kind == 9 || kind == 10 || kind == 5;
}

// The record's device type of a device kind (Apple 2, Android 3 or 6, others 0).
uint32_t deviceTypeOf(int32_t kind)
{
    if (isAppleKind(kind)) {
        return 2;
    }
    if (kind == 9) {
        return 3;
    }
    if (kind == 10) {
        return 6;
    }
    return 0;
}

} // namespace

// Turns one detect record into a USB_INFO_s plus the one wired technology that the device is
// offered for, and passes both to the adapter. The message must have its full length before it
// gets here, because ready() looks at presence and not at size.
void TarqFrame::ParsingUsbDetect(char* msg)
{
    if (!ready(msg, "msgDetect", false)) {
        return;
    }
    const UsbDetectMsg detect = readMsg<UsbDetectMsg>(msg);
    // Every id other than MSGID_USB_DETECT_ADD is taken as a removal, so registering this handler
    // for a third id would report devices as gone.
    const DEV_DETECT_e kind = detect.header.msgId == MSGID_USB_DETECT_ADD ? DETECT_ADD : DETECT_REMOVE;
    TECHNOLOGY_e technology = TECH_MAX;

    USB_INFO_s info;
    info.vid = detect.vendorId;
    info.pid = detect.productId;
    // Keeps the last decimal digit of the port, so port 12 becomes 2 and port 3 stays 3.
    // ParsingUsbChMode reduces its port the same way, which keeps the numbers from both handlers
    // comparable.
    info.pnum = detect.port % 10;
    info.usbHub = 0;
    info.speed = static_cast<uint32_t>(detect.speed);
    info.usbClass = std::to_string(detect.deviceClass);
    info.serial = fieldText(detect.serial);
    info.devpath = fieldText(detect.devPath);
    info.manufacturer = fieldText(detect.manufacturer);
    const std::string product = fieldText(detect.product);
    // The space is added only behind a manufacturer, so a device that reports just a product gets
    // that text without a leading blank.
    info.devName = info.manufacturer.empty() ? product : info.manufacturer + " " + product;

    // The order of the tests is the priority, and the first match wins. A device with both
    // cpCapability 1 and clCapability 1 becomes TECH_CARPLAY_WIRED; with neither set it still gets
    // TECH_IPOD_WIRED, so a kind accepted here is not dropped.
    if (isAppleKind(detect.devType)) {
        if (detect.cpCapability == 1) {
            technology = TECH_CARPLAY_WIRED;
        } else if (detect.clCapability == 1) {
            technology = TECH_BCL_IOS_WIRED;
        } else {
            technology = TECH_IPOD_WIRED;
        }
    } else if (isAndroidKind(detect.devType)) {
        // Same first-match rule, but the accepted values differ: hcCapability counts at 1, the
        // other two at 1 or 3. With hcCapability 0, aaCapability 3 and clCapability 1 the result
        // is TECH_ANDROIDAUTO_WIRED; with none matching it is TECH_MIRRORLINK_WIRED.
        if (detect.hcCapability == 1) {
            technology = TECH_HICAR_WIRED;
        } else if (detect.aaCapability == 1 || detect.aaCapability == 3) {
            technology = TECH_ANDROIDAUTO_WIRED;
        } else if (detect.clCapability == 1 || detect.clCapability == 3) {
            technology = TECH_BCL_ANDROID_WIRED;
        } else {
            technology = TECH_MIRRORLINK_WIRED;
        }
    } else {
        // A kind outside both groups ends here for additions and removals alike, so the daemon
        // hears of neither.
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "skip because devtype is ", static_cast<int>(detect.devType));
        return;
    }
    info.devType = deviceTypeOf(detect.devType);

    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "eDetect:", static_cast<int>(kind), " devType:", static_cast<int>(info.devType),
             " vid:", printed("%x", info.vid), " pid:", printed("%x", info.pid), " pnum:", static_cast<int>(info.pnum));
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "serial:", info.serial.c_str(), " devpath:", info.devpath.c_str(),
             " devName:", info.devName.c_str());
    mAdapterToTarq->doNotiFromUSB(kind, info, technology);
}

// Reports the two stages of the USB scan through the same adapter call as device detection. It
// needs the state object as well, because the end of the scan is recorded there.
void TarqFrame::ParsingUsbScan(char* msg)
{
    if (!ready(msg, "msgScan", true)) {
        return;
    }
    const BaseMsg header = readMsg<BaseMsg>(msg);
    const bool finished = header.msgId == MSGID_USB_SCAN_FINISHED;
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, shown(finished ? "SCAN_FINISHED" : "SCAN_PREPARED"));
    // A scan stage concerns no single device, hence the empty USB_INFO_s and TECH_MAX; a receiver
    // has to look at the detect kind before it reads the other two arguments.
    mAdapterToTarq->doNotiFromUSB(finished ? DETECT_SCAN_FINISHED : DETECT_SCAN_PREPARED, USB_INFO_s(), TECH_MAX);
    // The scan-finished notice has already gone out when the boot message is sent. The && keeps
    // the flag untouched for a prepared message, and the setter's return value decides whether
    // sendSystemBootOn follows.
    if (finished && mInfo->SetUsbScanDone(true)) {
        mAdapterToTarq->sendSystemBootOn();
    }
}

// Passes the outcome of a request made to the USB device service back to the daemon. The request
// kind is derived from the message id and the outcome from the result field, so a new id needs an
// entry in ConvertUsbRequest too.
void TarqFrame::ParsingUsbChMode(char* msg)
{
    if (!ready(msg, "msgChMode", false)) {
        return;
    }
    const usb::UMsgChMode result = readMsg<usb::UMsgChMode>(msg);
    const USB_SERVICE_REQUEST_e request = ConvertUsbRequest(static_cast<E_MSGID>(result.header.msgId));
    const VOSK_RESULT_e converted = ConvertResult(static_cast<usb::E_RESULT>(result.result));

    USB_INFO_s info;
    info.vid = result.vendorId;
    info.pid = result.productId;
    info.pnum = result.port % 10;
    info.serial = fieldText(result.serial);
    info.devpath = fieldText(result.devPath);
    // Uses the same mapping as detection, so a kind 9 device carries type 3 in both reports and
    // the daemon can match them.
    info.devType = deviceTypeOf(result.devType);
    const std::string deviceId = fieldText(result.deviceId);

    // Only success and failure are results; anything else is not passed on.
    if (converted >= 108) {
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "eRequest:", static_cast<int>(request), " result:", static_cast<int>(converted),
             " devType:", static_cast<int>(info.devType), " vid:", printed("%x", info.vid),
             " pid:", printed("%x", info.pid), " pnum:", static_cast<int>(info.pnum));
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "serial:", info.serial.c_str(), " devpath:", info.devpath.c_str(),
             " devid:", deviceId.c_str());
    mAdapterToTarq->doInformResultFromUSB(request, deviceId, converted, info);
}

// A connect request takes one of two ways: a service that the known-device list shows as connected
// is answered straight to the application, anything else is handed to the daemon. In the second
// case this handler pushes no answer itself.
void TarqFrame::ParsingAppConnect(char* msg)
{
    if (!ready(msg, "msgConnect", true)) {
        return;
    }
    const ServiceConnectMsg connect = readMsg<ServiceConnectMsg>(msg);
    const std::string deviceId = fieldText(connect.deviceId);
    const std::string requestedReplaceId = fieldText(connect.replaceId);
    // Stays empty when no id was sent or when IsValidReplaceId refuses it. A refused id does not
    // stop the request; the connect goes on without a device to replace.
    std::string replaceId;
    if (requestedReplaceId.empty()) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "replaceId is empty. no need to check");
    } else if (IsValidReplaceId(deviceId.c_str(), requestedReplaceId.c_str(), connect.serviceType)) {
        // The check runs on the full text, and at most the first seven characters are passed on:
        // "ABCDEFGHI" becomes "ABCDEFG". A shorter id is kept whole, since substr stops at the end
        // of the text.
        replaceId = requestedReplaceId.substr(0, 7);
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "CONNECTSERVICE id:", deviceId.c_str(),
             " type:", static_cast<int>(connect.serviceType), " replaceid:", replaceId.c_str());

    // This test comes before the request mark and the suspension, so a repeated connect for a
    // connected service leaves both as they were.
    if (mKnownDevices.IsDeviceServiceConnected(deviceId.c_str(), static_cast<E_SERVICE_TYPE>(connect.serviceType))) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "Already Connected, so response to hmi");
        ResultTextMsg answer = makeMsg<ResultTextMsg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_CONNECT_SERVICE);
        answer.result = 13;
        pushToApp(&answer, sizeof(answer));
        return;
    }
    // The pending request is marked before the daemon is asked: its answer clears the mark.
    mInfo->SetHMIRequest(true);
    // The suspension goes out before the request itself, the same order as in the disconnect and
    // remove handlers. It lacks the ByHmi() tag that the discovery and suspend handlers add.
    mAdapterToTarq->doReconnectSuspend(ReconnectSuspension::Suspend());
    mAdapterToTarq->doServiceConnect(deviceId, ConvertServiceType(connect.serviceType), replaceId);

    // While this flag is set, ParsingAppAbortDiscovery keeps the discovered list so that the user
    // can still pick from it. The connect request is the moment the list is given up; the
    // application gets the new list if PopAllDiscoveredDev returns true. Clearing the flag lets
    // the next abort empty the list itself.
    if (mInfo->GetAPActivateRequestedByHmi()) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "Delete the temporarily maintained discovered list");
        if (mInfo->PopAllDiscoveredDev()) {
            sendDiscoveredList();
        }
        mInfo->SetAPActivateRequestedByHmi(false);
    }
}

// Mirror of ParsingAppConnect: a service that is already down is answered here with the same
// result number, 13, and everything else goes to the daemon.
void TarqFrame::ParsingAppDisconnect(char* msg)
{
    if (!ready(msg, "msgDisconnect", true)) {
        return;
    }
    const ServiceDisconnectMsg disconnect = readMsg<ServiceDisconnectMsg>(msg);
    const std::string deviceId = fieldText(disconnect.deviceId);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "DISCONNECTSERVICE id:", deviceId.c_str(),
             " servicetype:", static_cast<int>(disconnect.serviceType));
    if (mKnownDevices.IsDeviceServiceDisConnected(deviceId.c_str(),
                                                  static_cast<E_SERVICE_TYPE>(disconnect.serviceType))) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "Already Disconnected, so response to hmi");
        pushResult(MSGID_APP_RESPONSE_DISCONNECT_SERVICE, 13);
        return;
    }
    // Reached only when the request is really passed on. Setting the mark before the test above
    // would leave it standing for a request that the daemon has not seen.
    mInfo->SetHMIRequest(true);
    mAdapterToTarq->doReconnectSuspend(ReconnectSuspension::Suspend());
    mAdapterToTarq->doServiceDisconnect(deviceId, ConvertServiceType(disconnect.serviceType));
}

// Prepares for a new search: old results are dropped, the application is answered at once with 0,
// and reconnection is suspended on the user's behalf. ParsingAppAbortDiscovery lifts that
// suspension again.
void TarqFrame::ParsingAppStartDiscovery(char* msg)
{
    if (!ready(msg, "msgDiscovery", true)) {
        return;
    }
    const DiscoveryMsg discovery = readMsg<DiscoveryMsg>(msg);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "STARTDISCOVERY duration:", static_cast<int>(discovery.duration),
             " iteration:", static_cast<int>(discovery.iterations));
    // Clears a flag left from an earlier search; if it stayed set, the abort of this search would
    // keep its list instead of emptying it.
    mInfo->SetAPActivateRequestedByHmi(false);
    // The return value is ignored and no list is pushed, unlike in the connect and abort handlers.
    mInfo->PopAllDiscoveredDev();
    pushResult(MSGID_APP_RESPONSE_START_DISCOVERY, 0);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "RECONNECTSUSPEND suspend");
    mAdapterToTarq->doReconnectSuspend(ReconnectSuspension::Suspend().ByHmi());
}

// Ends a search and resumes reconnection. Whether the discovered list goes with it depends on the
// flag that the connect handler clears, as the chosen device may still have to be found in that
// list.
void TarqFrame::ParsingAppAbortDiscovery(char* msg)
{
    if (!ready(msg, "msgDiscovery", true)) {
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "ABORTDISCOVERY");
    if (mInfo->GetAPActivateRequestedByHmi()) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "Do not clear Discovered list until reciving requestConnectService");
    } else {
        mInfo->PopAllDiscoveredDev();
        sendDiscoveredList();
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "RECONNECTSUSPEND resume");
    // The power state gates the control mode message alone. The resume below is sent either way,
    // so the suspension set by ParsingAppStartDiscovery does not outlast the search.
    if (mInfo->GetPowerStateAvailable()) {
        mAdapterToTarq->sendControlMode(control::kResumeReconnect, control::kAllTechnologies, FUNC_ITEM_MAX);
    }
    mAdapterToTarq->doReconnectSuspend(ReconnectSuspension::Resume().ByHmi());
}

// Passes one value to three receivers in turn: the Bluetooth application by packet, the controller
// by control mode when the value is 0, and the daemon. Zero means resume and every other value
// means suspend.
void TarqFrame::ParsingAppReconnectSuspend(char* msg)
{
    if (!ready(msg, "msgSuspend", false)) {
        return;
    }
    const Uint8Msg suspend = readMsg<Uint8Msg>(msg);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "RECONNECTSUSPEND suspend:", static_cast<int>(suspend.value));
    // The braces zero the whole packet first. It is sent as raw bytes over its full size, so
    // fields not set below go out as zero instead of leftover stack content.
    BtFlagPacket packet{};
    packet.id = RECONNECTSUSPEND;
    packet.flag = suspend.value;
    send(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
    if (suspend.value == 0) {
        mAdapterToTarq->sendControlMode(control::kResumeReconnect, control::kAllTechnologies, FUNC_ITEM_MAX);
    }
    // One call covers both directions: value 0 gives Suspend(false), and 1 or any other non-zero
    // value gives Suspend(true).
    mAdapterToTarq->doReconnectSuspend(ReconnectSuspension::Suspend(suspend.value != 0).ByHmi());
}

// Removal is treated like a connect or disconnect request: mark, suspend, then ask. There is no
// look-up in the known-device list, so an unknown id reaches the daemon as well.
void TarqFrame::ParsingAppRemoveDevice(char* msg)
{
    if (!ready(msg, "msgRemove", true)) {
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "REMOVEDEVICE id:", deviceId.c_str());
    mInfo->SetHMIRequest(true);
    mAdapterToTarq->doReconnectSuspend(ReconnectSuspension::Suspend());
    mAdapterToTarq->doRemoveDevice(deviceId);
}

void TarqFrame::ParsingAppRejectTech(char* msg)
{
    if (!ready(msg, "msgReject", false)) {
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "REJECTTECHNOLOGYSELECTION id:", deviceId.c_str());
    mAdapterToTarq->doRejectTechnologySelection(deviceId);
}

// Starts the reset in three steps: the control mode for all technologies, then the flag in the
// shared state, then the message to the USB device service. The message body is not read; its
// arrival is the whole request.
void TarqFrame::ParsingAppFactorySetting(char* msg)
{
    if (!ready(msg, "msgFactory", true)) {
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "RESTOREFACTORYSETTINGS");
    mAdapterToTarq->sendControlMode(control::kFactoryReset, control::kAllTechnologies, FUNC_FACTORY_RESET);
    mInfo->SetFactoryReset(true);
    usb::UMsgPort reset = makeMsg<usb::UMsgPort>(MSG_ORIGIN_TARQ, MSGID_USB_FACTORY_RESET);
    pushToUsb(&reset, sizeof(reset));
}

void TarqFrame::ParsingAppPrioritizedDevice(char* msg)
{
    if (!ready(msg, "msgPriority", false)) {
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "SETPRIORITIZEDDEVICE id:", deviceId.c_str());
    mAdapterToTarq->doSetPrioritizedDevice(deviceId);
}

// Translates a device id into the Bluetooth address that the Bluetooth application needs, using
// the frame's own known-device list. The adapter plays no part, so the message alone is checked
// here instead of calling ready().
void TarqFrame::ParsingAppPrioritizedDeviceBt(char* msg)
{
    if (msg == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "no str(", printed("%p", static_cast<void*>(msg)), ") or msgPriority(",
                 printed("%p", static_cast<void*>(msg)), ")");
        return;
    }
    const std::string deviceId = fieldText(readMsg<DeviceIdMsg>(msg).deviceId);
    // The result points at a list entry, so it must not be kept beyond this call: the next
    // known-devices message may replace the list.
    const AdapterDevice* device = mKnownDevices.FindDeviceByDeviceId(deviceId.c_str());
    if (device == nullptr) {
        // An empty id clears the foreground phone (its last link went down): nothing to tell
        // the Bluetooth application. Any other id should be in the list.
        if (deviceId.empty()) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG,
                     "BT_SETPRIORITIZEDDEVICE, can't find the device with id:", deviceId.c_str());
        } else {
            TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn,
                     "BT_SETPRIORITIZEDDEVICE, can't find the device with id:", deviceId.c_str());
        }
        return;
    }
    if (device->mBtMacAddress[0] == '\0') {
        // A phone known by its wired or wireless session only (a HiCar phone before its engine
        // told its Bluetooth address, a wired iPhone): the Bluetooth application has no phone
        // to put first, and an empty address would name none.
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "BT_SETPRIORITIZEDDEVICE, no Bluetooth address for id:", deviceId.c_str(),
                 "; nothing sent");
        return;
    }
    AddressText18Packet packet{};
    packet.id = BT_SETPRIORITIZEDDEVICE;
    copyText(packet.address, device->mBtMacAddress, sizeof(device->mBtMacAddress));
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "BT_SETPRIORITIZEDDEVICE mac:", shown(packet.address));
    send(IPC_PEER_BT, sizeof(packet), reinterpret_cast<const char*>(&packet));
}

// Feeds the user's e-call state into applyECall and, when that reports a beginning, sets the
// Bluetooth state and alive flags to off.
void TarqFrame::ParsingAppEmergencyCall(char* msg)
{
    if (!ready(msg, "msgCall", true)) {
        return;
    }
    const EmergencyCallMsg call = readMsg<EmergencyCallMsg>(msg);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "SETEMERGENCYCALLINDICATOR suspend:", static_cast<int>(call.active),
             " type:", static_cast<int>(call.type));
    // Other results need nothing more here, since applyECall has stored the state already. An
    // ending e-call therefore leaves the Bluetooth flags as they are in this handler.
    if (applyECall(static_cast<E_ECALL_STATUS>(call.active)) == ECALL_CHANGE_BEGIN) {
        // Bluetooth is off for the daemon while the e-call runs.
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "forcedly btState:0 btAlive:0");
        // The two setters are tested separately, so each return value decides about its own
        // message: MF_SWITCH for the state and MF_BOOT for the alive flag. One can be sent without
        // the other.
        if (mInfo->SetBtState(E_BT_STATE_OFF)) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_SWITCH, FM_OFF, WIFI_MODE_UNKNOWN);
        }
        if (mInfo->SetBtAlive(false)) {
            mAdapterToTarq->sendInformMediumOpMode(M_BT, MF_BOOT, FM_OFF, WIFI_MODE_UNKNOWN);
        }
    }
}

// An abort reaches the daemon only while a passkey is on display. At other times there is no
// pairing dialogue to cancel, and the application gets result 0 so that it is not left waiting.
void TarqFrame::ParsingAppAbortConnect(char* msg)
{
    if (!ready(msg, "msgAbort", true)) {
        return;
    }
    const std::string mac = fieldText(readMsg<AbortConnectMsg>(msg).btAddress);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "ABORTCONNECTSERVICE id:", mac.c_str());
    if (mInfo->GetPasskeyShown()) {
        mAdapterToTarq->doBTServiceAbort(mac);
        return;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "skip because passkey isn't shown");
    pushResult(MSGID_APP_RESPONSE_ABORT_CONNECT_SERVICE, 0);
}

// Passes on the user's consent to a data transfer. The adapter returns its result directly, so the
// answer can be pushed in the same call and no pending mark is needed.
void TarqFrame::ParsingAppTransferData(char* msg)
{
    if (!ready(msg, "transferdata", false)) {
        return;
    }
    const TransferDataMsg transfer = readMsg<TransferDataMsg>(msg);
    const std::string deviceId = fieldText(transfer.deviceId);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "TRANSFERDATA id:", deviceId.c_str(),
             " type:", static_cast<int>(transfer.serviceType), " accepted:", static_cast<int>(transfer.accepted));
    const bool result = mAdapterToTarq->setDataConfirmation(deviceId, ConvertServiceType(transfer.serviceType),
                                                            transfer.accepted != 0);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "result:", static_cast<int>(result), ", so response to hmi");
    Uint8Msg answer = makeMsg<Uint8Msg>(MSG_ORIGIN_TARQ, MSGID_APP_RESPONSE_TRANSFER_DATA_STATE);
    answer.value = result ? 1 : 0;
    pushToApp(&answer, sizeof(answer));
}

// Converts a whole permission table into one record and sends it in a single call. Both master
// switches are copied unchanged, unlike in ParsingAppApplyPermission, which turns them into 0, 1
// or 2.
void TarqFrame::ParsingAppUpdatePermission(char* msg)
{
    if (!ready(msg, "updatePermission", false)) {
        return;
    }
    const UpdatePermissionMsg update = readMsg<UpdatePermissionMsg>(msg);
    QlmPermInfoMasterSub record;
    record.mLocationMaster = update.locationMasterSwitch;
    record.mMicrophoneMaster = update.microphoneMasterSwitch;
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "InfoSize: ", static_cast<int>(update.count),
             " locationMasterSwitch: ", static_cast<int>(record.mLocationMaster),
             " micMasterSwitch: ", static_cast<int>(record.mMicrophoneMaster));
    // The count comes from the message and must not lead past the entries array. A negative count
    // gives no entries and one above kMaxPermissionEntries is cut to that limit, while the log
    // line above still shows the number received. With 0 entries the record goes out with the
    // master switches alone.
    const int count = std::clamp<int>(update.count, 0, kMaxPermissionEntries);
    for (int i = 0; i < count; ++i) {
        QlmPermInfoSub sub;
        sub.mService = ConvertServiceTypePermission(static_cast<E_PERM_SERVICE_TAG>(update.entries[i].service));
        sub.mPermissionType = ConvertPermissionType(static_cast<E_PERM_TYPE_TAG>(update.entries[i].permissionType));
        sub.mSubSwitch = update.entries[i].subSwitch;
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "mService: ", static_cast<int>(sub.mService),
                 " mType: ", static_cast<int>(sub.mPermissionType), " mSubSwitch: ", static_cast<int>(sub.mSubSwitch));
        record.mSubs.push_back(sub);
    }
    mAdapterToTarq->sendPermissionInfo(record);
}

// Changes a single permission but uses the same record and adapter call as the full table, with
// exactly one entry in the list.
void TarqFrame::ParsingAppApplyPermission(char* msg)
{
    if (!ready(msg, "updatePermission", false)) {
        return;
    }
    const ApplyPermissionMsg apply = readMsg<ApplyPermissionMsg>(msg);
    QlmPermInfoSub sub;
    sub.mService = ConvertServiceTypePermission(static_cast<E_PERM_SERVICE_TAG>(apply.service));
    sub.mPermissionType = ConvertPermissionType(static_cast<E_PERM_TYPE_TAG>(apply.permissionType));
    sub.mSubSwitch = apply.subSwitch;

    // 2 leaves a master switch as the daemon has it; only the one of this permission changes.
    QlmPermInfoMasterSub record;
    record.mLocationMaster = 2;
    record.mMicrophoneMaster = 2;
    // The comparison uses the converted type, where 0 selects the location switch and 1 the
    // microphone switch. For type 1 with masterSwitch 5 the record holds microphone 1 and location
    // 2. For another type both stay at 2 and just the sub switch is carried.
    if (sub.mPermissionType == 0) {
        record.mLocationMaster = apply.masterSwitch != 0 ? 1 : 0;
    } else if (sub.mPermissionType == 1) {
        record.mMicrophoneMaster = apply.masterSwitch != 0 ? 1 : 0;
    }
    record.mSubs.push_back(sub);
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "mService: ", static_cast<int>(sub.mService),
             " mType: ", static_cast<int>(sub.mPermissionType),
             " mMasterSwitch: ", static_cast<int>(apply.masterSwitch),
             " mSubSwitch: ", static_cast<int>(sub.mSubSwitch));
    mAdapterToTarq->sendPermissionInfo(record);
}

} // namespace qlm
