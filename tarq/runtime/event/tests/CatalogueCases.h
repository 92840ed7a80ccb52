/*
 * Builds a table that pairs a factory for each listed event with the group and message number the
 * event must report. A test can walk the rows, call make, compare the new event's pair with the
 * row and use className to say which row failed. The expected numbers are written as literals
 * instead of the enum constants, so renumbering a constant makes its row disagree rather than
 * silently follow the change.
 */
#pragma once
// One row per class of the event catalogue (and per message, where a class carries more than one).

#include <functional>
#include <vector>

#include "tarq/runtime/event/Events.h"

namespace eventtest {

// One row per class of the event catalogue (and per message, where a class
// carries more than one): how to build it and the pair it must carry.
struct CatalogueCase {
    // A label for messages, not always a bare class name: where a class has several rows, a suffix
    // such as "(once)" or "(109)" tells them apart. It points to a string literal, so it remains
    // valid after the vector is gone.
    const char* className;
    // Each call creates a new event with plain new, and the caller owns it. A test that does not
    // post the event has to delete it. The lambdas capture nothing, so a row can be copied and its
    // factory called repeatedly, with independent events as the result.
    std::function<QlmEvent*()> make;
    // First half of the pair. It has to be compared together with the message, because a message
    // number alone does not identify an event: 1000 stands for EventCheckToBT in group 10 and for
    // the session timeout in group 11.
    int group;
    // In these rows the message divided by 100 gives the group, for example 705 / 100 = 7 and 1201
    // / 100 = 12. Group 11 is the exception: its messages 1000 and 1006 would give 10. The group
    // therefore cannot be derived from the message and is listed separately.
    int message;
};

// Returns a fresh vector by value, so a test may filter or reorder its copy without affecting
// others. No event exists until a row's make is called. The function is inline because it is
// defined in a header that several test sources may include.
inline std::vector<CatalogueCase> catalogue() {
    // The constructor arguments are placeholders, such as null pointers, empty strings and zeros,
    // except where an argument selects the message. EventApp, the once-only reconnect action and
    // the timeouts are given the message itself; the last flag of EventActionToBT moves it from
    // 304 to 305; EventControlMode and EventNoticeMediaToClient switch with the constructor
    // overload. Changing such an argument means changing the expected number in the same row. A
    // new event class, or a further message of an existing one, needs a row of its own here.
    return {
        {"EventRegisterMe", [] { return new EventRegisterMe(nullptr, "", CLIENT_APP); }, 0, 0},
        {"EventAliveThread", [] { return new EventAliveThread(); }, 0, 1},
        {"EventReRegisterDBusService", [] { return new EventReRegisterDBusService(); }, 0, 2},
        {"EventGMainLoopStart", [] { return new EventGMainLoopStart(); }, 0, 3},
        {"EventClientVanished", [] { return new EventClientVanished(":1.7"); }, 0, 4},
        {"EventActionFromApp", [] { return new EventActionFromApp(0, "", 0, ""); }, 1, 100},
        {"EventInformFromApp", [] { return new EventInformFromApp(nullptr, 0, "", ""); }, 1, 101},
        {"EventAppRequestDoneToApp", [] { return new EventAppRequestDoneToApp(0, 0, "", 0, ""); }, 1, 102},
        {"EventNoticeToApp", [] { return new EventNoticeToApp(0, "", "", nullptr, TECH_MAX, false); }, 1, 105},
        {"EventTechActiveInfo", [] { return new EventTechActiveInfo({}); }, 1, 106},
        {"EventTechActiveInfoOne", [] { return new EventTechActiveInfoOne(0, false); }, 1, 107},
        {"EventApp(108)", [] { return new EventApp(QLM_COMM_MSG_APP_REGISTERED); }, 1, 108},
        {"EventApp(109)", [] { return new EventApp(QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED); }, 1, 109},
        {"EventSyncTimeout", [] { return new EventSyncTimeout(); }, 1, 110},
        {"EventInformFromCore", [] { return new EventInformFromCore(0, 0, 0, "", 0, "", "", false); }, 2, 200},
        {"EventActionFromCore", [] { return new EventActionFromCore(0, 0, "", false); }, 2, 201},
        {"EventActionToCore", [] { return new EventActionToCore(0, 0, "", USB_INFO_s(), "", 0, 0); }, 2, 202},
        {"EventActionToCoreWireless", [] { return new EventActionToCoreWireless(0, 0, "", "", "", 0, 0, 0); }, 2, 203},
        {"EventNoticeToCore", [] { return new EventNoticeToCore(0, 0, "", ""); }, 2, 204},
        {"EventCheckCapability", [] { return new EventCheckCapability("", "", "", {}, 0); }, 2, 205},
        {"EventRequestDoneToCore", [] { return new EventRequestDoneToCore(0, 0, "", 0); }, 2, 206},
        {"EventNoticeToCoreLinkLoss", [] { return new EventNoticeToCoreLinkLoss("", 0); }, 2, 207},
        {"EventDeviceStatusStandalone", [] { return new EventDeviceStatusStandalone(0, 0, 0, USB_INFO_s(), 0); }, 2,
         208},
        {"EventCheckClientReadyState", [] { return new EventCheckClientReadyState(CLIENT_CORE_CARPLAY); }, 2, 209},
        {"EventCoreClientLeft", [] { return new EventCoreClientLeft(CLIENT_CORE_CARPLAY); }, 2, 210},
        {"EventInformFromBT", [] { return new EventInformFromBT(0, {}, 0, 0, "", 0); }, 3, 300},
        {"EventActionFromBT", [] { return new EventActionFromBT(0, "", 0); }, 3, 301},
        {"EventSppInformFromBT", [] { return new EventSppInformFromBT("", "", 0, 0); }, 3, 302},
        {"EventActionToBT", [] { return new EventActionToBT("", 0, 0, false); }, 3, 304},
        {"EventActionToBT(controller)", [] { return new EventActionToBT("", 0, 0, false, true); }, 3, 305},
        {"EventNoticeToBT", [] { return new EventNoticeToBT(); }, 3, 306},
        {"EventWifiCredentialsFromWIFI", [] { return new EventWifiCredentialsFromWIFI({}); }, 4, 401},
        {"EventNoticeFromWIFI", [] { return new EventNoticeFromWIFI(DEVICE_WIFI(), 0); }, 4, 402},
        {"EventNoticeCountryCodeChangeFromWIFI", [] { return new EventNoticeCountryCodeChangeFromWIFI(true); }, 4, 403},
        {"EventNotifyFromVorsk", [] { return new EventNotifyFromVorsk(0, 0, USB_INFO_s()); }, 6, 601},
        {"EventActionToVorsk", [] { return new EventActionToVorsk(0, "", USB_INFO_s(), false, 0); }, 6, 602},
        {"EventInformResultFromVorsk", [] { return new EventInformResultFromVorsk(0, "", 0, USB_INFO_s()); }, 6, 603},
        {"EventActionToReconnector", [] { return new EventActionToReconnector(QlmReconnectInfo()); }, 7, 700},
        {"EventActionToReconnector(once)",
         [] { return new EventActionToReconnector(QlmReconnectInfo(), REC_MSG_ACTION_TO_RECONNECTOR_ONCE); }, 7, 701},
        {"EventReconnectDoneFromReconnector", [] { return new EventReconnectDoneFromReconnector(QlmReconnectInfo()); },
         7, 702},
        {"EventReconnectSuspend", [] { return new EventReconnectSuspend(ReconnectSuspension::Resume()); }, 7, 703},
        {"EventActionFromReconnector", [] { return new EventActionFromReconnector(0, "", 0, false); }, 7, 704},
        {"EventRequestDoneToReconnector", [] { return new EventRequestDoneToReconnector(0, 0, "", 0); }, 7, 705},
        {"EventControlMode", [] { return new EventControlMode(0u, 0u, "", 0); }, 8, 800},
        {"EventControlMode(post)", [] { return new EventControlMode(3); }, 8, 801},
        {"EventActionFromController", [] { return new EventActionFromController(0, "", 0); }, 8, 802},
        {"EventActionToBTForController", [] { return new EventActionToBTForController(0, "", 0, "", "", 0); }, 8, 803},
        {"EventNoticeMediaToClient(list)", [] { return new EventNoticeMediaToClient(nullptr, false); }, 9, 900},
        {"EventNoticeMediaToClient(one)", [] { return new EventNoticeMediaToClient(MEDIA_DEVICE_s()); }, 9, 901},
        {"EventSessionStateNoticeToMedia", [] { return new EventSessionStateNoticeToMedia(0, 0, 0, ""); }, 9, 902},
        {"EventActionToMedia", [] { return new EventActionToMedia(0, 0, MEDIUM_DATA_s(), ""); }, 9, 903},
        {"EventInformResultFromMedia", [] { return new EventInformResultFromMedia(0, "", 0); }, 9, 904},
        {"EventCheckToBT", [] { return new EventCheckToBT(0); }, 10, 1000},
        {"EventCheckToUSB", [] { return new EventCheckToUSB(0); }, 10, 1001},
        {"EventCheckToWLan", [] { return new EventCheckToWLan(0); }, 10, 1002},
        {"EventCheckFuncOpModeDone", [] { return new EventCheckFuncOpModeDone(0, 0); }, 10, 1003},
        {"EventInformMediumOpMode", [] { return new EventInformMediumOpMode(0, 0, 0, 0u); }, 10, 1004},
        {"EventTimeoutToPolicyManager(session)",
         [] { return new EventTimeoutToPolicyManager(QLM_COMM_MSG_TIMEOUT_SESSION); }, 11, 1000},
        {"EventTimeoutToPolicyManager(media)",
         [] { return new EventTimeoutToPolicyManager(QLM_COMM_MSG_TIMEOUT_MEDIA); }, 11, 1006},
        {"EventOpModeToPolicyManager", [] { return new EventOpModeToPolicyManager(0); }, 12, 1200},
        {"EventReorderModeToPolicyManager", [] { return new EventReorderModeToPolicyManager(true); }, 12, 1201},
    };
}

}  // namespace eventtest
