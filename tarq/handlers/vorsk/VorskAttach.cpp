// A phone attached over USB: the detector notice, the list updates by operation mode and the
// one-device reconnection that may follow.
#include <list>
#include <memory>
#include <vector>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#include "tarq/handlers/vorsk/VorskLog.h"

using namespace vorsk_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Disconnect reasons stored per technology.
constexpr uint8_t kReasonNotSupported = 6;
// Used for Android Auto only. Unlike kReasonNotSupported, it does not stop the technology from
// being marked supported; it decides whether the temporarily-not-available mark comes back after a
// failed connect.
constexpr uint8_t kReasonNotCurrentlySupported = 7;

// Pairs a technology with the feature that must be enabled before updateTempNotAvailable_l touches
// its mark. Several technologies may share a gate: both BCL entries use VOSK_CM_TECH_BCL_WIRED.
struct GatedTechnology {
    TECHNOLOGY_e technology;
    VOSK_CM_TECH_e gate;
};

// The wired technologies that share one USB connection of a phone, in the order they are marked.
const std::vector<GatedTechnology> kAndroidWiredFamily = {
    {TECH_MIRRORLINK_WIRED, VOSK_CM_TECH_MIRRORLINK_WIRED},
    {TECH_ANDROIDAUTO_WIRED, VOSK_CM_TECH_ANDROIDAUTO_WIRED},
    {TECH_BCL_ANDROID_WIRED, VOSK_CM_TECH_BCL_WIRED},
    {TECH_HICAR_WIRED, VOSK_CM_TECH_HICAR_WIRED},
};
const std::vector<GatedTechnology> kAppleWiredFamily = {
    {TECH_CARPLAY_WIRED, VOSK_CM_TECH_CARPLAY_WIRED},
    {TECH_BCL_IOS_WIRED, VOSK_CM_TECH_BCL_WIRED},
};

// Returns a table that lives as long as the program, or null for a technology in neither family,
// such as a wireless one. Callers must test for null.
const std::vector<GatedTechnology>* wiredFamilyOf(TECHNOLOGY_e technology)
{
    switch (technology) {
    case TECH_ANDROIDAUTO_WIRED:
    case TECH_MIRRORLINK_WIRED:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_HICAR_WIRED: return &kAndroidWiredFamily;
    case TECH_CARPLAY_WIRED:
    case TECH_BCL_IOS_WIRED: return &kAppleWiredFamily;
    default: return nullptr;
    }
}

const char* detectName(DEV_DETECT_e detectType)
{
    switch (detectType) {
    case DETECT_ADD: return "(DETECT_ADD)";
    case DETECT_REMOVE: return "(DETECT_REMOVE)";
    default: return "(DETECT_UNKNOWN)";
    }
}

} // namespace

// Cleans the record first, then splits media devices from phones. False does not always mean
// failure: a notice for an iPod-class device is passed on in full and still returns false, as no
// phone was handled.
bool QlmHandlerVorsk::onDetectorNotice(DEV_DETECT_e const& _detectType, TECHNOLOGY_e& _technology,
                                       USB_INFO_s& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_detectType:", number(_detectType), detectName(_detectType),
             ", _technology:", text(_technology), ", _usbInfo.serial:", _usbInfo.serial);
    // This has to come before retrieveUsbId_l, which appends the serial to the id, and before the
    // list searches that use the record. With vid 4660, pid 22136 and a prepared serial A1, the id
    // becomes 466022136A1.
    if (!mUtil.prepareUsbSerial(_usbInfo.serial)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "prepareUsbSerial() failed! Return!");
        return false;
    }
    retrieveUsbId_l(_usbInfo);
    if (_technology == TECH_IPOD_WIRED) {
        // An iPod-class device is only ever a media device.
        sendNoticeToMedia(TECH_IPOD_WIRED, _detectType == DETECT_ADD ? MEDIUM_STATE_INSERTED : MEDIUM_STATE_REMOVED,
                          _usbInfo);
        return false;
    }
    return handlePhone_l(_detectType, _technology, _usbInfo);
}

bool QlmHandlerVorsk::handlePhone_l(DEV_DETECT_e const& _detectType, TECHNOLOGY_e& _technology, USB_INFO_s& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology:", text(_technology));
    switch (_detectType) {
    case DETECT_ADD:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "case DETECT_ADD:");
        // False marks a real plug-in, after which a reconnection may start. With true the same
        // path only brings the lists up to date.
        return addPhone_l(_technology, _usbInfo, false);
    case DETECT_REMOVE:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "case DETECT_REMOVE:");
        return removePhone_l(_technology, _usbInfo);
    default:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_WARN, kWarn, "Unknown _detectType. _detectType:", number(_detectType));
        return false;
    }
}

// An attach is either the end of a port reset or a new arrival, and the reset is checked first. A
// new arrival is handled by operation mode, and the handler reports through isPhonePP whether a
// projection connection has claimed the phone; if not, the phone is offered to media.
bool QlmHandlerVorsk::addPhone_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo, bool _isConnectFail)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology:", text(_technology), ", _usbInfo.serial:", _usbInfo.serial,
             ", _isConnectFail:", _isConnectFail);
    bool isPhonePP = false;
    const OP_MODE_e mode = getOpMode();

    std::string resetDeviceId;
    TECHNOLOGY_e resetTechnology = TECH_MAX;
    std::string resetInfo;
    const PORT_RESET_TYPE resetType =
        mHdlrList.checkPortResetList(_usbInfo.serial, resetDeviceId, resetTechnology, resetInfo);
    // A returning phone never reaches the mode switch or the media notice below. onPortResetDone
    // gets both the technology USB reports now and the one recorded with the reset, because the
    // two can differ.
    if (resetType != PR_MAX) {
        // The phone is back after its port reset: that reset ends here.
        const bool done =
            onPortResetDone(resetType, resetDeviceId, _technology, resetTechnology, _usbInfo, resetInfo, DETECT_ADD);
        if (!done) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "onPortResetDone() failed!");
        }
        return done;
    }

    bool result = false;
    switch (mode) {
    case OPMODE_NORMAL: result = handleAddInNormalSession_l(_technology, _usbInfo, isPhonePP, _isConnectFail); break;
    // The call handler has no isPhonePP argument, so a phone attached during a call is always
    // announced to media.
    case OPMODE_CALL: result = handleAddInCallSession_l(_technology, _usbInfo); break;
    case OPMODE_RECONNECT:
        result = handleAddInReconnectSession_l(_technology, _usbInfo, isPhonePP, _isConnectFail);
        break;
    default:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "Unexpected mode : ", number(mode));
        return false;
    }
    // This depends on the claim and not on result: a phone whose list update failed is still
    // announced as a media device. An unexpected mode has already returned and sends nothing.
    if (!isPhonePP) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "isPhonePP == false");
        sendNoticeToMedia(_technology, MEDIUM_STATE_INSERTED, _usbInfo);
    }
    return result;
}

// Searches the known list, then the discovered list, and creates a discovered record only when
// both miss, so that one phone does not get a second id. Only the known branch can set _isPhonePP,
// so a phone that is merely discovered goes to media.
bool QlmHandlerVorsk::handleAddInNormalSession_l(TECHNOLOGY_e& _technology, USB_INFO_s const& _usbInfo,
                                                 bool& _isPhonePP, bool _isConnectFail)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology:", text(_technology), ", _isConnectFail:", _isConnectFail);
    std::string deviceId;
    if (mKnownDeviceList->findDeviceWithUsbSerial(_usbInfo, deviceId, false)) {
        return addInNormalSessionInKnownAlready_l(deviceId, _technology, _usbInfo, _isPhonePP, _isConnectFail);
    }
    if (mDiscoveredDeviceList->findDeviceWithUsbSerial(_usbInfo, deviceId, false)) {
        // Both tests are needed to call the notice a repeat. A phone marked supported but
        // temporarily not available, for example, fails the second test, and its mark is cleared
        // below.
        if (mDiscoveredDeviceList->isTechnologySupported(deviceId, _technology) &&
            !mDiscoveredDeviceList->isTechnologyTempNotAvailable(deviceId, _technology)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_WARN, kWarn, "Already exists in mDiscoveredDeviceList! Return!");
            return true;
        }
        mDiscoveredDeviceList->updateSessionState(deviceId, _technology, SESSION_STATE_SUPPORTED, true);
        mDiscoveredDeviceList->updateSessionState(deviceId, _technology, SESSION_STATE_TEMP_NOT_AVAILABLE, false);
        return true;
    }
    return addToDiscovered_l(_technology, _usbInfo);
}

// Works in two stages: it first stores the attach and publishes the list, then decides whether to
// connect now, later or not at all. False means a failed update or a projection that blocks this
// technology; true also covers a phone that is listed but not reconnected. The first stage stays
// in effect whatever the second decides.
bool QlmHandlerVorsk::addInNormalSessionInKnownAlready_l(std::string const& _deviceId, TECHNOLOGY_e& _technology,
                                                         USB_INFO_s const& _usbInfo, bool& _isPhonePP,
                                                         bool _isConnectFail)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _isConnectFail:", _isConnectFail);
    // Stored before any decision, because checkCPWLAndConnectIAP2_l reads the known record back
    // and compares its serial with the attached one.
    if (!mKnownDeviceList->updateUsbInfo(_deviceId, _usbInfo)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "mKnownDeviceList->updateForPortReset failed!");
        return false;
    }
    if (!updateOnDetectedDevice_l(_deviceId, _technology, OPMODE_NORMAL, DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "mKnownDeviceList->updateOnDetectedDevice_l failed!");
        return false;
    }
    mKnownDeviceList->setMediumState(_deviceId, _technology, MEDIUM_STATE_INSERTED);
    // Clears the mark for the whole wired family. It must run before the Android Auto block below,
    // which may set the mark again for that one technology; in the reverse order that mark would
    // be lost.
    updateTempNotAvailable_l(_deviceId, _technology, DEVICE_STATE_OFF);
    if (_technology == TECH_ANDROIDAUTO_WIRED &&
        mKnownDeviceList->getDisconnectReason(_deviceId, _technology) == kReasonNotCurrentlySupported) {
        // After a failed connect the reason is kept and Android Auto is shown as temporarily not
        // available. A real plug-in forgets the reason instead, so the phone starts afresh.
        if (_isConnectFail) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG,
                     "AA was Disconnected due to NOT_CURRENTLY_SUPPORTED. overwrite TemporaryNotAvailable state as ON");
            mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_TEMP_NOT_AVAILABLE, true);
        } else {
            mKnownDeviceList->clearDisconnectReason(_deviceId, _technology);
        }
    }
    // Called once the marks and the disconnect reason are settled, so that the published list
    // carries their final values.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    if (mKnownDeviceList->getDisconnectReason(_deviceId, _technology) != kReasonNotSupported) {
        // The zero test keeps a technology already counted in updateOnDetectedDevice_l from being
        // counted twice. Wired CarPlay is left out there, so it gets its first count here.
        if (mKnownDeviceList->getSupportUpdateCnt(_deviceId, _technology) == 0) {
            mKnownDeviceList->increaseSupportUpdateCnt(_deviceId, _technology);
        }
        if (!increaseUpdateCntOnFirstCnt(_deviceId, _technology)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "increaseUpdateCntOnFirstCnt() is false!");
        }
    }
    // Everything above is bookkeeping and everything below may start a connection. Going on would
    // retry the connection that has just failed.
    if (_isConnectFail) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_isConnectFail is true. Update done on connect fail! Return!");
        return true;
    }
    // A running projection blocks every technology but wired CarPlay, which may be the cable being
    // plugged into a phone already on wireless CarPlay. An Android Auto phone attached now returns
    // false with _isPhonePP unset, so it is still announced to media.
    if (mKnownDeviceList->checkPontiloSessionConnectedAlready()) {
        if (_technology != TECH_CARPLAY_WIRED) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "Projection is already started. !!!");
            return false;
        }
        // False here is not the end: when the running projection is not wireless CarPlay on this
        // same phone, the attach goes on to the ordinary reconnect checks below.
        if (checkCPWLAndConnectIAP2_l(TECH_CARPLAY_WIRED, _usbInfo.serial)) {
            _isPhonePP = true;
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "checkCPWLAndConnectIAP2_l true. and set _isPhonePP=true;");
            return true;
        }
    }
    if (mKnownDeviceList->checkPontiloSessionOnState(SESSION_STATE_DISCONNECTING, _deviceId)) {
        // Plugged in again while its own session still ends: reconnected when that end completes
        // (reconnectOnUsbAddedButNotProcessed), which checks the reconnect condition then. Checked
        // now, the phone's own session would count against it, a telephony slot taken beside a
        // phone on hands-free.
        mHdlrList.addUsbAddInReconnList(_deviceId, _technology);
        return true;
    }
    // A refused condition is a normal outcome and returns true: the phone is listed, and with
    // _isPhonePP still false it goes to media.
    if (!checkReconnectCondition(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "checkReconnectCondition false.");
        return true;
    }
    // This phone's own ending session was caught above, so this test is about a disconnect
    // elsewhere. The attach is queued rather than dropped, and _isPhonePP stays false, so the
    // media notice still goes out.
    if (mKnownDeviceList->checkPontiloSessionDisconnecting()) {
        // Reconnected when the running disconnect completes (reconnectOnUsbAddedButNotProcessed).
        mHdlrList.addUsbAddInReconnList(_deviceId, _technology);
        return true;
    }
    reconnect_l(_deviceId, _technology);
    // The claim is made as soon as the request is posted, before its outcome is known, to hold
    // back the media notice in addPhone_l.
    _isPhonePP = true;
    return true;
}

// Gives an unknown phone a new id and a record in the discovered list, then marks its technologies
// there and publishes the list. The id comes first because every later call is keyed by it.
bool QlmHandlerVorsk::addToDiscovered_l(TECHNOLOGY_e const& _technology, USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology:", text(_technology), ", _usbInfo.serial:", _usbInfo.serial);
    std::string deviceId;
    if (!getNewDeviceID(deviceId)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "getNewDeviceID() failed!");
        return false;
    }
    {
        auto record = std::make_unique<DEVICE>();
        initializeUsbDevice(*record, deviceId, _usbInfo);
        // The record is passed along because the device is not in the list yet, so a search by id
        // could not find it. After add the list is addressed by id alone.
        mDiscoveredDeviceList->setMediumState(deviceId, _technology, MEDIUM_STATE_INSERTED, record.get());
        mDiscoveredDeviceList->add(*record);
    }
    // OPMODE_NORMAL is passed even when the phone arrives during a call or a reconnect pass:
    // OPMODE_RECONNECT would select the known list, where this new id does not belong. The search
    // is skipped because the record was added just above.
    if (!updateOnDetectedDevice_l(deviceId, _technology, OPMODE_NORMAL, DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateOnDetectedDevice_l() failed!");
        return false;
    }
    if (!updateListAndNoticeToApp(DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// Marks the detected technology as supported and derives from it the others that the same phone
// can offer over the cable, as far as their features are enabled. It changes the chosen list only;
// publishing is left to the caller.
bool QlmHandlerVorsk::updateOnDetectedDevice_l(std::string _deviceId, TECHNOLOGY_e _technology, OP_MODE_e _mode,
                                               DEVICE_LIST_TYPE listType, bool skipFind)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             "_mode:", number(_mode));
    _DeviceList_* pList = nullptr;
    switch (_mode) {
    // Reconnect mode fixes the known list whatever listType says; only normal mode looks at
    // listType. Any other mode or list type leaves pList null and ends in false.
    case OPMODE_RECONNECT:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "case OP_MODE_e::OPMODE_RECONNECT:");
        pList = mKnownDeviceList;
        break;
    case OPMODE_NORMAL:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "case OP_MODE_e::OPMODE_NORMAL:");
        if (listType == DLIST_KNOWN) {
            pList = mKnownDeviceList;
        } else if (listType == DLIST_DISCOVERED) {
            pList = mDiscoveredDeviceList;
        }
        break;
    default:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "Unexpected mode. mode:", number(_mode));
        break;
    }
    if (pList == nullptr) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "(pList == nullptr) is true!");
        return false;
    }
    if (!skipFind && !pList->findDevice(_deviceId)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "pList->findDevice(_deviceId) failed!");
        return false;
    }
    // A technology refused as not supported does not get its mark back by being plugged in again.
    // The derived rules below still run, on the marks the phone already has.
    if (pList->getDisconnectReason(_deviceId, _technology) != kReasonNotSupported) {
        pList->updateSessionState(_deviceId, _technology, SESSION_STATE_SUPPORTED, true);
        // Wired CarPlay is not counted on every attach; addInNormalSessionInKnownAlready_l raises
        // its count only while it is zero.
        if (_technology != TECH_CARPLAY_WIRED) {
            pList->increaseSupportUpdateCnt(_deviceId, _technology);
        }
    }
    // Reads the list at the moment of the call, so a rule sees the marks set by the rules before
    // it. That makes the order of the rules below significant.
    const auto supported = [&](TECHNOLOGY_e technology) {
        return pList->isTechnologySupported(_deviceId, technology);
    };
    const auto setSupported = [&](TECHNOLOGY_e technology) {
        pList->updateSessionState(_deviceId, technology, SESSION_STATE_SUPPORTED, true);
    };
    // With all features enabled and no earlier marks, a phone detected as TECH_BCL_ANDROID_WIRED
    // also gets Android Auto and MirrorLink. One detected as TECH_HICAR_WIRED gets only
    // TECH_BCL_ANDROID_WIRED in addition, because the Android rule has already been passed by
    // then.
    if (getSupportedPP(VOSK_CM_TECH_BCL_WIRED)) {
        if (supported(TECH_CARPLAY_WIRED)) {
            setSupported(TECH_BCL_IOS_WIRED);
        }
        if (supported(TECH_BCL_ANDROID_WIRED)) {
            if (getSupportedPP(VOSK_CM_TECH_ANDROIDAUTO_WIRED)) {
                setSupported(TECH_ANDROIDAUTO_WIRED);
            }
            if (getSupportedPP(VOSK_CM_TECH_MIRRORLINK_WIRED)) {
                setSupported(TECH_MIRRORLINK_WIRED);
            }
        }
        // Last, so that a CarLife bit set here does not feed the CarLife rule above.
        if (supported(TECH_HICAR_WIRED)) {
            setSupported(TECH_BCL_ANDROID_WIRED);
        }
    }
    // Stands outside the BCL condition, so Android Auto brings MirrorLink with it even where BCL
    // is disabled. If the block above has already set MirrorLink, this sets the same mark again.
    if (getSupportedPP(VOSK_CM_TECH_MIRRORLINK_WIRED) && supported(TECH_ANDROIDAUTO_WIRED)) {
        setSupported(TECH_MIRRORLINK_WIRED);
    }
    return true;
}

// Sets or clears the mark for a whole wired family in the known list, because its members share
// one cable and become reachable or unreachable together. A technology outside both families
// changes nothing.
void QlmHandlerVorsk::updateTempNotAvailable_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                               DEVICE_STATE_SWITCH _onoff)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             "_onoff:", number(_onoff));
    const std::vector<GatedTechnology>* family = wiredFamilyOf(_technology);
    if (family == nullptr) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_WARN, kWarn, "Unexpected _technology! Return!");
        return;
    }
    std::list<TECHNOLOGY_e> pairedTechList;
    for (const auto& member : *family) {
        // Members whose feature is disabled keep their marks, and that includes the detected
        // technology itself. With only the Android Auto and HiCar gates enabled, for example, an
        // Android Auto attach touches those two marks and leaves MirrorLink and BCL alone.
        if (getSupportedPP(member.gate)) {
            pairedTechList.push_back(member.technology);
        }
    }
    if (pairedTechList.empty()) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_WARN, kWarn, "pairedTechList is empty! Return!");
        return;
    }
    for (TECHNOLOGY_e technology : pairedTechList) {
        mKnownDeviceList->updateSessionState(_deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE,
                                             _onoff == DEVICE_STATE_ON);
    }
}

// Posts a request for one device to the reconnect manager and returns without waiting, so callers
// learn nothing about whether the connection succeeds.
void QlmHandlerVorsk::reconnect_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // True only for a wired technology that cannot run beside hands-free; such a request carries
    // the option that allows CarPlay on a full slot. A wireless technology always gives false.
    const bool hfpExclusive =
        mUtilDevice.isTechnologyWired(_technology) && mUtilDevice.isTechMutuallyExclusiveWithHFP(_technology);
    sendEventReconnectOneToReconnectManager(_deviceId, _technology, RECACT_START_ONE,
                                            ReconnectOneOptions().AllowingCarplayOnMaxSlot(hfpExclusive));
}

// Recognises a cable plugged into the phone that already runs wireless CarPlay and asks for the
// wired technology on that same device. False means that the special case does not apply, or that
// the stored USB data could not be read, and the caller goes on with its normal handling.
bool QlmHandlerVorsk::checkCPWLAndConnectIAP2_l(TECHNOLOGY_e technology, std::string _serial)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "_serial:", _serial, ", technology:", text(technology));
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithTechnologyConnected(TECH_CARPLAY_WIRELESS, deviceId)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG,
                 "Tech : CP.Wired / Already Connected tech : not CP.Wireless. Return!!!");
        return false;
    }
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "Tech : CP.Wired / Already Connected tech : CP.Wireless");
    USB_INFO_s stored;
    if (!mKnownDeviceList->getUsbInfo(deviceId, stored)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "getUsbInfo false!");
        return false;
    }
    // The serial proves that cable and wireless session belong to one phone. If device 5 runs
    // wireless CarPlay with stored serial A1, an attach with A1 requests the connection for device
    // 5, while one with B2 is another phone and returns false.
    if (stored.serial != _serial) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG,
                 "Trying tech : CP.Wired / Already Connected tech : CP.Wireless (Another device). Return!!!");
        return false;
    }
    reconnect_l(deviceId, technology);
    return true;
}

// While a reconnect pass is running, an ordinary attach starts no connection of its own: the lists
// are updated and a phone last connected with this technology is queued. The one direct request is
// the cable of a phone already on wireless CarPlay.
bool QlmHandlerVorsk::handleAddInReconnectSession_l(TECHNOLOGY_e const& _technology, USB_INFO_s const& _usbInfo,
                                                    bool& _isPhonePP, bool _isConnectFail)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology : ", text(_technology),
             ", _usbInfo.serial : ", _usbInfo.serial, ", _isConnectFail : ", _isConnectFail);
    if (!updateInNonNormalSession_l(_technology, _usbInfo)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateInNonNormalSession_l fail.");
        return false;
    }
    if (_isConnectFail) {
        return true;
    }
    std::string deviceId;
    // A phone held only in the discovered list, perhaps added a moment ago by the update above,
    // has no earlier connection to restore. It counts as handled and is left to media.
    if (!mKnownDeviceList->findDeviceWithUsbSerial(_usbInfo, deviceId, true)) {
        return true;
    }
    if (_technology == TECH_CARPLAY_WIRED && checkCPWLAndConnectIAP2_l(TECH_CARPLAY_WIRED, _usbInfo.serial)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "checkCPWLAndConnectIAP2_l true.");
        return true;
    }
    // Only the technology the phone was last connected with is queued. A phone last used with
    // another one keeps _isPhonePP false and is announced to media.
    if (mKnownDeviceList->isTechnologyLastConnected(deviceId, _technology)) {
        // The running reconnect pass, or its end, takes the phone (reconnectOnUsbAddedButNotProcessed).
        _isPhonePP = true;
        mHdlrList.addUsbAddInReconnList(deviceId, _technology);
    }
    return true;
}

// The list update shared by the call and reconnect modes. It starts no connection, and it searches
// the discovered list first, where normal mode starts with the known list. A phone found there
// returns true with its record unchanged.
bool QlmHandlerVorsk::updateInNonNormalSession_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology:", text(_technology), ", _usbInfo.serial:", _usbInfo.serial);
    std::string deviceId;
    if (mDiscoveredDeviceList->findDeviceWithUsbSerial(_usbInfo, deviceId, false)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "Detected Device was found in DDL. Return!");
        return true;
    }
    if (!mKnownDeviceList->findDeviceWithUsbSerial(_usbInfo, deviceId, false)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "Detected Device was not found in KDL. Let's add to DDL.");
        return addToDiscovered_l(_technology, _usbInfo);
    }
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "Detected Device was found in mKnownDeviceList. deviceId:", deviceId);
    if (!mKnownDeviceList->updateUsbInfo(deviceId, _usbInfo)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "mKnownDeviceList->updateForPortReset failed!");
        return false;
    }
    mKnownDeviceList->setMediumState(deviceId, _technology, MEDIUM_STATE_INSERTED);
    // The family's temporarily-not-available marks go first, then the detected technology is
    // marked supported. Unlike normal mode, this path does not look at the disconnect reason.
    updateTempNotAvailable_l(deviceId, _technology, DEVICE_STATE_OFF);
    mKnownDeviceList->updateSessionState(deviceId, _technology, SESSION_STATE_SUPPORTED, true);
    if (_technology != TECH_CARPLAY_WIRED) {
        mKnownDeviceList->increaseSupportUpdateCnt(deviceId, _technology);
    }
    // Of the rules in updateOnDetectedDevice_l that derive further technologies, only the one from
    // Android Auto to MirrorLink is applied here.
    if (getSupportedPP(VOSK_CM_TECH_MIRRORLINK_WIRED) &&
        mKnownDeviceList->isTechnologySupported(deviceId, TECH_ANDROIDAUTO_WIRED)) {
        mKnownDeviceList->updateSessionState(deviceId, TECH_MIRRORLINK_WIRED, SESSION_STATE_SUPPORTED, true);
    }
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// During a call only the lists change: nothing is connected and nothing is queued for later.
bool QlmHandlerVorsk::handleAddInCallSession_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "_technology:", text(_technology), ", _usbInfo.serial:", _usbInfo.serial);
    return updateInNonNormalSession_l(_technology, _usbInfo);
}
