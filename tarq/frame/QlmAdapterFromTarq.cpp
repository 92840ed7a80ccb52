// The daemon's outbound side of the IPC hub.
#include "tarq/frame/QlmAdapterFromTarq.h"

#include <cstdlib>

#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/include/UsbMessages.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"
#include "tarq/frame/AdapterFromTarqText.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"
#include "tarq/frame/QlmLibShm.h"
#include "tarq/runtime/monitor/ProcessEnd.h"

// Turns the daemon's results, notices and requests into hub messages and hands them to the queue
// of the part concerned. The constructor fetches the application, USB and daemon queues, the
// packet interface and the shared QlmInfo. The send methods then pick a message type from their
// arguments, fill its fields and queue it through push_l, while list notices go through
// sendDeviceList_l. Answers that end a user-interface request also clear its flag in QlmInfo,
// before they are queued. A true result for a queued message does not prove that it was delivered.
DltContext QlmAdapterFromTarq::ADTX;

namespace {

using adapter_from_tarq::kTag;
// The frame's "[function] " start for the lines about the frame-side messages and packets, and
// its value forms; the call lines begin with the adapter's "[ADTX] ".
using qlm::printed;
using qlm::shown;
using qlm::tag;
using vosk::kErr;
using vosk::kWarn;

// Result field of message 36 when the user must not be disturbed while driving.
constexpr int32_t kResultDriving = 4;
// Daemon results whose error hint reaches the user interface.
constexpr uint32_t kResultWithHint = 102;
constexpr uint32_t kResultWithHintUnlessDriving = 103;

// Kind of a device disconnection notice (message 49) by technology; 0 for none.
int32_t disconnectionKind(unsigned _technology)
{
    // Only wireless technologies have a kind; the wired ones fall to 0, on which sendNoticeToApp
    // refuses the notice. The parameter is a plain number because it arrives as the notice's
    // _info3, so values outside the enumeration also end in the default.
    switch (_technology) {
    case TECH_ANDROIDAUTO_WIRELESS:
        return 3;
    case TECH_CARPLAY_WIRELESS:
        return 4;
    case TECH_MIRRORLINK_WIRELESS:
        return 5;
    // The three variants share one kind, so the receiver cannot tell them apart by it.
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_UNKNOWN_WIRELESS:
        return 6;
    default:
        return 0;
    }
}

// Takes the field as an array reference so that N is its real size; a plain pointer does not
// compile here.
template <std::size_t N>
void copyId(char (&_field)[N], const std::string& _text)
{
    qlm::copyText(_field, _text.c_str(), _text.size());
}

} // namespace

QlmAdapterFromTarq::QlmAdapterFromTarq()
{
    // Registered before the first log line below, so that the line already has its context.
    vosk::VoskLogWrapper::instance(true)->registerContext(ADTX, "ADTX", "QlmAdapterFromTarq");
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "QlmAdapterFromTarq() constructor");

    // The hub should have its queues and its endpoint before this object is made: they are asked
    // for here, and a missing one is stepped over without an error. The send helpers test for that
    // case.
    qlm::Mesquite* hub = qlm::Mesquite::getInstance();
    if (qlm::QlmMessage* queues = hub->getMessage()) {
        mpUsbQueue = queues->get(qlm::QlmMessage::INDEX_USB);
        mpTarqQueue = queues->get(qlm::QlmMessage::INDEX_TARQ);
        mpAppQueue = queues->get(qlm::QlmMessage::INDEX_APP);
    }
    if (qlm::QlmKFrame* endpoint = hub->getKFrame()) {
        mpJornInterface = endpoint->getInterface();
    }
    // sendAppRequestDoneToApp tests this pointer before an answer uses it.
    mInfo = qlm::QlmInfo::GetInstance();

    mpShm = std::make_shared<QlmLibShm>();
    if (!mpShm->initialize("QlmAdapterFromTarq")) {
        // Without the storage reader no list reaches the frame side: the daemon must not run on.
        // The process ends at once: the other threads are still running, so the static objects
        // they use must not be destroyed under them.
        TARQ_LOG_START(ADTX, DLT_LOG_ERROR, kTag, "@@@ ERR. mpShm->initialize() failed! exit(1)");
        tarq::endProcess(EXIT_FAILURE);
    }
}

// The log context is unregistered last, after the line below has used it. The queues and mInfo are
// not released here, because they were obtained from the hub and from QlmInfo and not made by this
// object.
QlmAdapterFromTarq::~QlmAdapterFromTarq()
{
    TARQ_LOG_START(ADTX, DLT_LOG_INFO, "[ATS] ", "~QlmAdapterFromTarq() destructor");
    mKnownDeviceList.clear();
    mDiscoveredDeviceList.clear();
    mpShm.reset();
    mpJornInterface.reset();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(ADTX);
}

// ---------------------------------------------------------------------------------------------
// Sending

void QlmAdapterFromTarq::push_l(frame::Message* _queue, const void* _msg, std::size_t _length)
{
    // A missing queue drops the message without a log line or a result, so the callers cannot tell
    // this from a queued one.
    if (_queue != nullptr) {
        // The message goes out as plain bytes with its length, so it must be a flat record: a
        // std::string member or a pointer to the sender's data would mean nothing to the reader.
        _queue->push(qlm::kInternalMsgEventType, static_cast<unsigned>(_length), static_cast<const char*>(_msg));
    }
}

void QlmAdapterFromTarq::send_l(unsigned short _peer, const void* _packet, std::size_t _length)
{
    // Without an interface the packet is dropped silently, as push_l does without a queue.
    if (mpJornInterface) {
        mpJornInterface->send_pkt(_peer, static_cast<unsigned>(_length), static_cast<const char*>(_packet));
    }
}

// Hands one packet to several peers in a single call; _peers must hold at least _count entries.
void QlmAdapterFromTarq::sendToList_l(const unsigned short* _peers, unsigned _count, const void* _packet,
                                      std::size_t _length)
{
    if (mpJornInterface) {
        mpJornInterface->send_pkt(_peers, _count, static_cast<unsigned>(_length),
                                  static_cast<const char*>(_packet));
    }
}

// ---------------------------------------------------------------------------------------------
// Results and notices for the phone-manager adaptor

bool QlmAdapterFromTarq::sendAppRequestDoneToApp(const std::string& _clientName, APP_REQUEST_e _appRequest,
                                                 VOSK_RESULT_e _result, const std::string& _deviceId,
                                                 TECHNOLOGY_e _technology, const std::string& _errorHint)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendAppRequestDoneToApp() clientName:", _clientName,
                   ", appRequest:", static_cast<unsigned>(_appRequest), ", result:", static_cast<unsigned>(_result),
                   ", deviceId:", _deviceId, ", technology:", static_cast<unsigned>(_technology),
                   ", errorHint:", _errorHint);
    // This test must stay ahead of the call below: sendAppResponse_l uses mInfo in its start, stop
    // and delete branches without testing it again.
    if (mInfo == nullptr) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "mInfo is nullptr");
        return false;
    }
    // The client name and the technology are only logged; they do not reach the answer.
    return sendAppResponse_l(_appRequest, _result, _deviceId, _errorHint);
}

bool QlmAdapterFromTarq::sendAppResponse_l(APP_REQUEST_e _appRequest, VOSK_RESULT_e _result,
                                           const std::string& _deviceId, const std::string& _errorHint)
{
    // Converted once for all the answers below. The hint rules still test _result itself, because
    // 102 and 103 are daemon results and not converted ones.
    const int32_t result = qlm::ConvertResult(_result);
    // The pending user-interface request ends before its answer goes out, so that a new
    // request that the answer prompts is never cleared by this one.
    switch (_appRequest) {
    case APPREQ_TECHNOLOGY_START: {
        auto msg = qlm::makeMsg<qlm::ResultTextMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_CONNECT_SERVICE);
        msg.result = result;
        // Result 102 carries its hint whether or not the car is moving. Results other than 102 and
        // 103 go out without one, even if _errorHint has text.
        if (_result == kResultWithHint) {
            copyId(msg.hint, _errorHint);
        } else if (_result == kResultWithHintUnlessDriving) {
            // Result 103 depends on the driving state: while driving the answer becomes 4 and the
            // hint is left out; otherwise the converted result goes out together with the hint.
            if (mInfo->GetDrivingInfo()) {
                TARQ_LOG(ADTX, DLT_LOG_INFO, "Driver is driving, so do not disturb the driver.");
                msg.result = kResultDriving;
            } else {
                copyId(msg.hint, _errorHint);
            }
        }
        mInfo->SetHMIRequest(false);
        push_l(mpAppQueue, msg);
        break;
    }
    case APPREQ_TECHNOLOGY_STOP: {
        auto msg = qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_DISCONNECT_SERVICE);
        msg.value = result;
        mInfo->SetHMIRequest(false);
        push_l(mpAppQueue, msg);
        break;
    }
    // Unlike the start and stop answers, this one leaves the pending-request flag as it is: the
    // request being aborted still gets its own answer to clear it.
    case APPREQ_TECHNOLOGY_ABORT: {
        auto msg =
            qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_ABORT_CONNECT_SERVICE);
        msg.value = result;
        push_l(mpAppQueue, msg);
        break;
    }
    case APPREQ_DEVICE_DELETE:
    case APPREQ_DEVICE_REJECT: {
        // Deletion and rejection share the message layout but differ in three ways: the message
        // id, the clearing of the pending request and the refresh that follows.
        const bool remove = _appRequest == APPREQ_DEVICE_DELETE;
        auto msg = qlm::makeMsg<qlm::ResultIdMsg>(
            qlm::MSG_ORIGIN_TARQ, remove ? qlm::MSGID_APP_RESPONSE_REMOVE_DEVICE : qlm::MSGID_APP_RESPONSE_REJECT_DEVICE);
        msg.result = result;
        copyId(msg.deviceId, _deviceId);
        if (remove) {
            mInfo->SetHMIRequest(false);
        }
        push_l(mpAppQueue, msg);
        if (remove) {
            // Goes to the daemon's own queue, after the answer has been queued for the
            // application. It is sent whatever the result of the deletion was.
            push_l(mpTarqQueue, qlm::makeMsg<qlm::EmptyMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_TARQ_REFRESH_DISCOVERED));
        }
        break;
    }
    case APPREQ_PRIORITIZEDDEVICE_SET:
    case APPREQ_SUSPEND: {
        // Both answers carry just the converted result, and neither touches the pending-request
        // flag.
        auto msg = qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, _appRequest == APPREQ_SUSPEND
                                                                          ? qlm::MSGID_APP_RESPONSE_SUSPEND
                                                                          : qlm::MSGID_APP_RESPONSE_SET_PRIORITIZED_DEVICE);
        msg.value = result;
        push_l(mpAppQueue, msg);
        break;
    }
    default:
        // The interface's other requests (the slot questions) have no answer packet; only a
        // number beyond them is a fault.
        if (_appRequest < APPREQ_REQUEST_MAX) {
            TARQ_LOG(ADTX, DLT_LOG_DEBUG, "unknown appRequest:", static_cast<int>(_appRequest));
        } else {
            TARQ_LOG(ADTX, DLT_LOG_WARN, kWarn, "unknown appRequest:", static_cast<int>(_appRequest));
        }
        break;
    }
    // Reached by the default branch too, so true does not mean that an answer was queued.
    return true;
}

// The device list parameter is unnamed because it is not used: for a list notice only the notice
// itself is passed on. The meaning of the three info values depends on the notice.
bool QlmAdapterFromTarq::sendNoticeToApp(const std::string& _clientName, VOSK_NOTICE_e _notice, std::list<DEVICE>*,
                                         const std::string& _info1, const std::string& _info2, unsigned _info3)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendNoticeToApp() clientName:", _clientName,
                   ", notice:", static_cast<unsigned>(_notice), ", info1:", _info1, ", info2:", _info2,
                   ", info3:", _info3);
    // The switch runs on the plain number because some notices are handled by number and others by
    // enumerator.
    switch (static_cast<unsigned>(_notice)) {
    case UPDATED_KNOWN_LIST:
    case UPDATED_DISCOVERED_LIST:
        return sendDeviceList_l(_notice);
    case 5: {
        auto msg = qlm::makeMsg<qlm::DeviceIdMsg>(qlm::MSG_ORIGIN_TARQ,
                                                  qlm::MSGID_APP_INDICATE_INCOMING_AAWL_CONNECTION_REQUEST);
        copyId(msg.deviceId, _info1);
        push_l(mpAppQueue, msg);
        return true;
    }
    case CHANGED_DEVICE_ID: {
        auto msg = qlm::makeMsg<qlm::MergeDeviceIdMsg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_INDICATE_MERGE_DEVICE_ID);
        // The order matters: _info1 is the id that goes away and _info2 the one that stays.
        // Swapped, the receiver would be told to keep the wrong one.
        copyId(msg.removedId, _info1);
        copyId(msg.remainingId, _info2);
        push_l(mpAppQueue, msg);
        return true;
    }
    case 7: {
        // The id is checked before the technology, so a notice with neither is logged as a missing
        // id.
        if (_info1.empty()) {
            TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "deviceId is empty");
            return false;
        }
        const int32_t kind = disconnectionKind(_info3);
        // _info3 carries the technology here. TECH_CARPLAY_WIRELESS gives kind 4 and is sent;
        // TECH_CARPLAY_WIRED gives 0, and the notice ends with a warning and false.
        if (kind == 0) {
            TARQ_LOG(ADTX, DLT_LOG_WARN, kWarn, "technology:", static_cast<int>(_info3), " is invalid");
            return false;
        }
        auto msg = qlm::makeMsg<qlm::DisconnectionInfoMsg>(qlm::MSG_ORIGIN_TARQ,
                                                           qlm::MSGID_APP_INDICATE_DEVICE_DISCONNECTION_INFO);
        copyId(msg.deviceId, _info1);
        msg.serviceType = kind;
        msg.result = 1;
        push_l(mpAppQueue, msg);
        return true;
    }
    // Accepted without a message, so that it does not end in the warning and the false of the
    // default branch.
    case 21:
        return true;
    default:
        TARQ_LOG(ADTX, DLT_LOG_WARN, kWarn, "unknown notice:", static_cast<int>(_notice));
        return false;
    }
}

bool QlmAdapterFromTarq::sendCheckFuncOpModeDone(VOSK_FUNC_ITEM_e _item, VOSK_RESULT_e _result)
{
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendCheckFuncOpModeDone()", " function:", static_cast<unsigned>(_item),
                   getFuncItemName(_item), ", result:", static_cast<unsigned>(_result));
    // Only these two functions have an answer message; for others nothing is queued and the result
    // is false.
    switch (_item) {
    case FUNC_EMEGENCY_CALL: {
        auto msg =
            qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_SET_EMERGENCY_CALL_INDICATOR);
        msg.value = qlm::ConvertResult(_result);
        push_l(mpAppQueue, msg);
        return true;
    }
    case FUNC_FACTORY_RESET: {
        auto msg = qlm::makeMsg<qlm::Int32Msg>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_APP_RESPONSE_FACTORY_SETTINGS);
        msg.value = qlm::ConvertResult(_result);
        push_l(mpAppQueue, msg);
        // A factory reset also queues a search message for the USB side, after the answer to the
        // application. It does not depend on _result, so a failed reset triggers it as well.
        push_l(mpUsbQueue, qlm::makeMsg<qlm::usb::UMsgSearch>(qlm::MSG_ORIGIN_TARQ, qlm::MSGID_USB_SEARCH));
        return true;
    }
    default:
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "unknown function:", static_cast<int>(_item));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// USB device service and the daemon's own frame

bool QlmAdapterFromTarq::sendActionToVorsk(USB_SERVICE_REQUEST_e _request, const std::string& _deviceId,
                                           const USB_INFO_s& _usbInfo, bool _roleSwitchDone, PORT_STATE_e _portState)
{
    // The role-switch flag and the port state appear only in this log line; the message below does
    // not carry them.
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendActionToVorsk() request:", static_cast<unsigned>(_request),
                   ", deviceId:", _deviceId, ", vendorId:", _usbInfo.vid, ", productId:", _usbInfo.pid,
                   ", devpath:", _usbInfo.devpath, ", roleSwitchDone:", _roleSwitchDone,
                   ", portState:", static_cast<unsigned>(_portState));
    // Keeps numbers outside the enumeration away from the conversion below.
    if (_request >= USBREQ_MAX) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, kErr, "request is invalid");
        return false;
    }
    const qlm::E_MSGID msgId = qlm::ConvertUsbRequest(_request);
    // An id of 0 means that the request has no USB message. Nothing is queued then, and the caller
    // gets false.
    if (msgId == 0) {
        return false;
    }
    auto msg = qlm::makeMsg<qlm::usb::UMsgChMode>(qlm::MSG_ORIGIN_TARQ, msgId);
    // The casts narrow the values to the widths of the message fields. USB vendor and product ids
    // are 16 bits wide by the standard, so valid ones pass unchanged.
    msg.port = static_cast<uint8_t>(_usbInfo.pnum);
    msg.vendorId = static_cast<uint16_t>(_usbInfo.vid);
    msg.productId = static_cast<uint16_t>(_usbInfo.pid);
    // The three texts have fields of their own sizes; copyId takes each size from the field
    // itself, so the calls need no lengths.
    copyId(msg.serial, _usbInfo.serial);
    copyId(msg.devPath, _usbInfo.devpath);
    copyId(msg.deviceId, _deviceId);
    push_l(mpUsbQueue, msg);
    return true;
}

bool QlmAdapterFromTarq::sendCheckFuncOpModeToMedium(VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item)
{
    // The stub's line names the question; these are its copies.
    TARQ_LOG_START(ADTX, DLT_LOG_DEBUG, kTag, "sendCheckFuncOpModeToMedium() _medium:", static_cast<unsigned>(_medium),
                   ", _item:", static_cast<unsigned>(_item));
    switch (_medium) {
    case M_BT:
    case M_WLAN: {
        // The two media differ only in the message id and the logged name. The question is not
        // answered here but put on the daemon's own queue, so true means that it was passed on,
        // not that the medium agreed.
        const bool bt = _medium == M_BT;
        auto msg = qlm::makeMsg<qlm::Uint32Msg>(qlm::MSG_ORIGIN_TARQ,
                                                bt ? qlm::MSGID_TARQ_BT_STATE : qlm::MSGID_TARQ_WLAN_STATE);
        // The item travels as its plain number, so the reader must use the same numbering of
        // VOSK_MEDIUM_FUNC_ITEM_e.
        msg.value = _item;
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, bt ? "VOSKMEDIUM_BT" : "VOSKMEDIUM_WLAN", " item:", static_cast<int>(_item));
        push_l(mpTarqQueue, msg);
        return true;
    }
    // A known medium without a message: it gives false like an unknown one, but is logged as
    // information and not as a warning.
    case M_USB:
        TARQ_LOG(ADTX, DLT_LOG_INFO, "VOSKMEDIUM_USB ret:", static_cast<int>(0));
        return false;
    default:
        TARQ_LOG(ADTX, DLT_LOG_WARN, kWarn, "unknown medium:", static_cast<int>(_medium));
        return false;
    }
}
