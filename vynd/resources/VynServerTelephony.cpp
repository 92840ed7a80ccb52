// The smartphone-integration server's handlers of the projected phone's telephony: calls and
// conferences, the phone instance and its battery level, DTMF answers, the applications and the
// notifications; and what a session's start and end do to them.
#include "vynd/resources/VynServer.h"

#include "vynd/common/QueueMsg.h"
#include "vynd/common/VynLog.h"
#include "vynd/hmi/NotificationInvoke.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/resources/VynResApp.h"
#include "vynd/resources/VynResCall.h"
#include "vynd/resources/VynResCallStateTrans.h"
#include "vynd/resources/VynResConferCall.h"
#include "vynd/resources/VynResDtmfTones.h"
#include "vynd/resources/VynResNoti.h"
#include "vynd/resources/VynResNotiAct.h"
#include "vynd/resources/VynResPhoneInstance.h"
#include "vynd/resources/VynResSession.h"

namespace vyn::core {

namespace {

// Service types of CarPlay, wired and wireless: only a CarPlay phone has a device element.
constexpr uint8_t kCarPlayWired = 2;
constexpr uint8_t kCarPlayWireless = 3;

} // namespace

// The application list arrives in several records. Each one is merged into what has already
// arrived, and nothing reaches the elements or the session until the merged count equals the
// record's total. With a total of 12 and 8 applications merged so far, the handler returns and
// waits for the next record.
void CVynServer::updateUpdateAppsList(const char* data, const eTechnology&)
{
    const auto record = queuedRecord<stListApps>(data);
    VynResApp& apps = VynResApp::getInstance();
    if (static_cast<int64_t>(apps.mergeListApps(record).size()) != record.total) {
        return;
    }
    // The URIs are taken before the merged applications are cleared. Clearing lets the next list
    // count up to its own total from the start.
    const std::vector<std::string> uris = apps.updateListApps();
    apps.clearVectorApps();
    VynResSession::getInstance().updateAppsList(uris);
    VYN_LOG(kLogInfo, "[VYN][Server] NotifyUpdateAppsList successful %lu", static_cast<unsigned long>(uris.size()));
}

// Notifications are taken only while some technology is current. Otherwise the record is left
// undecoded and no element is made.
void CVynServer::updateNotifications(const char* data, const eTechnology&)
{
    if (getCurrentTechnology() == technologyNone) {
        return;
    }
    VynResNoti::getInstance().createElement(queuedRecord<stMLNotifications>(data));
}

// Brings the call's own element up to date first and the conference second, so the conference code
// finds an element for the call it is given.
void CVynServer::receiveCallData(const char* data, const eTechnology&)
{
    const auto record = queuedRecord<stCalls>(data);
    const std::string id = VynResCall::callIdOf(record);
    if (id.empty()) {
        VYN_LOG(kLogError, "[VYN][Server] call report dropped: the call id \"%s\" names no call",
                recordText(record.id).c_str());
        return;
    }
    VynResCall& calls = VynResCall::getInstance();
    // The update is tried first, and a false result is taken to mean that no element exists for
    // this id, so one handler serves both new and known calls.
    if (!calls.updateCallElement(id, record)) {
        // The end of a call without an element needs no work. Creating one here would show a call
        // that is already over, and the return also skips the conference step.
        if (record.callState == callDisconnected) {
            return;
        }
        calls.createNewCallElement(record);
    }
    VYN_LOG(kLogInfo, "[VYN][Server] isConferenced : %d", record.isConferenced);
    VynResConferCall& conferences = VynResConferCall::getInstance();
    const auto state = static_cast<eCallStatusParam>(record.callState);
    if (record.isConferenced != 0) {
        // The first conferenced call finds no conference to update and so creates it. Later ones
        // only pass on their state and id.
        if (!conferences.updateConferCallState(state, id)) {
            conferences.createNewElement(state);
        }
    } else if (conferences.isHasElement()) {
        // A call that is not conferenced matters only while a conference exists, since it may
        // still be referred to there.
        conferences.updateRefToCall(id);
    }
}

// The first report creates the phone element and links it to the current session. Later reports
// only update the element, because the session already holds its URI.
void CVynServer::receivePhoneData(const char* data, const eTechnology&)
{
    const auto record = queuedRecord<stPhoneInstances>(data);
    VYN_LOG(kLogInfo, "[VYN][Server] muteStatus=%d, registrationStatus=%d, signalStrength=%d carrierName=%s",
            record.micMuteStateOnOff, record.registrationStatus, record.signalStrength,
            recordText(record.operator_).c_str());
    VynResPhoneInstance& phone = VynResPhoneInstance::getInstance();
    if (phone.isHasElement()) {
        phone.updatePhoneInstance(record);
        return;
    }
    const std::string uri = phone.createElement(record);
    // An empty URI means that no element was made, so the session keeps the reference it had.
    if (!uri.empty()) {
        VynResSession::getInstance().updatePhoneInstanceOfCurrentSession(uri);
    }
}

void CVynServer::updateBatteryLevel(const char* data, const eTechnology&)
{
    VynResPhoneInstance::getInstance().updateBatteryChargeLevel(queuedRecord<int32_t>(data));
}

// The answer to a launch carries the same stAppResult record as a status report, so both take one
// path.
void CVynServer::updateLaunchApp(const char* data, const eTechnology& technology)
{
    updateAppStatus(data, technology);
}

void CVynServer::updateAppStatus(const char* data, const eTechnology& technology)
{
    // The first test is needed although the second compares technologies: with no session both
    // sides can be technologyNone, which would count as a match. A report from a technology other
    // than the current one is dropped too.
    if (technology == technologyNone || technology != getCurrentTechnology()) {
        VYN_LOG(kLogInfo, "[VYN][Service] Element Session is NULL");
        return;
    }
    const auto result = queuedRecord<stAppResult>(data);
    VynResApp::getInstance().updateAppElementStatus(result.appId, {static_cast<eStatus>(result.status)});
}

// The answer's payload is not read: whatever it says, all tone elements are cleared.
void CVynServer::handleDTMFResponse(const char*, const eTechnology&)
{
    VYN_LOG(kLogInfo, "[VYN][Server] handle DTMF Response from CP");
    VynResDtmfTones::getInstance().clearElements();
}

// Refreshes the device reference of the phone element when a phone service changes. Connection
// types other than 2 and 3 leave it untouched.
void CVynServer::updateElementPhoneInstance(const std::string& serviceUuid)
{
    const uint8_t type = CPcmServer::getInstance().getConnType(serviceUuid);
    if (type != kCarPlayWired && type != kCarPlayWireless) {
        return;
    }
    VynResPhoneInstance::getInstance().updateDeviceRefOfElement(deviceUriOfService(serviceUuid));
}

void CVynServer::endTelephony()
{
    VynResApp::getInstance().clearElements();
    // Published after the clearing, so that the list sent out no longer holds the ended session's
    // applications.
    VynResApp::getInstance().publishList();
    VynResCall::getInstance().clearElements();
    VynResCallStateTrans::getInstance().clearElements();
    VynResNotiAct::getInstance().clearElements();
    VynResPhoneInstance& phone = VynResPhoneInstance::getInstance();
    phone.clearElements();
    // A battery level that the ended session reported belongs to no later phone.
    phone.resetBatteryChargeLevel();
    VynResConferCall::getInstance().clearElements();
    VynResNoti::getInstance().clearElements();
    // HiCar answers no DTMF request, so its tones would stay for good.
    VynResDtmfTones::getInstance().clearElements();
}

void CVynServer::installNotificationHooks()
{
    // The hooks are matched by position: the notification's id, the URI of its selected action,
    // then the filling of the invoke record. None captures anything, and the resources are looked
    // up only when a hook runs, so installing them creates no resource.
    setNotificationHooks({
        [](const std::string& notification) { return VynResNoti::getInstance().getNotificationId(notification); },
        [](const std::string& notification) {
            return VynResNoti::getInstance().getSelectedActionId(notification).getURI();
        },
        [](const std::string& action, stMLInvokeNotiAction& record) {
            // The action arrives as a URI, and its element id is cut out of it before the lookup.
            // The result is written into the caller's record.
            VynResNotiAct::getInstance().convertToJornData(kelp::BraxElementRef(action).getId(), record);
        },
    });
}

} // namespace vyn::core
