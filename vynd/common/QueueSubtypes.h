#pragma once

// The subtypes of the records queued to the manager thread, by queue type: what the bridges and
// the clients queue and what each queue's handler reads.

#include <cstdint>

namespace vyn::core {

// Subtypes of the smartphone-integration server's queued records (queue type 1).
enum eVynMsgType : int32_t {
    eScreenOwnerType = 0,
    eAvailableResolution = 1,
    eVideoAvailable = 2,
    ePlaybackMetaInfo = 3,
    ePlaybackCoverPath = 4,
    ePlaybackState = 5,
    eRouteGuidanceState = 6,
    eTechParamDiag = 8,
    eWifiSignalBad = 10,
    eBatteryLevelLow = 11,
    eDeviceLocked = 12,
    eUpdateAppsList = 13,
    eSpeechActive = 14,
    eNotifications = 15,
    eCallData = 16,
    ePhoneData = 17,
    eBatteryLevel = 18,
    eGetClientCapabilities = 19,
    eClientCapabilities = 20,
    eLaunchApp = 21,
    eAppStatus = 22,
    eAccessMode = 23,
    eCertifyContent = 24,
    eMediaAudioStartRequest = 25,
    eStartPreviousMediaSource = 26,
    ePermissionRequest = 27,
    eSessionState = 28,
    eStopRequest = 29,
    eDtmfResponse = 30,
    eLastUseNav = 31,
    ePhoneServices = 32,
    eClientInputTechParams = 33,
    eSasObject = 34,
    eScreenRequest = 35,
    eVynMsgTypeCount = 36,
};

// Subtypes of the phone-connection server's queued records (queue type 2).
enum ePcmMsgType : int32_t {
    eDiscovery = 0,
    eConnection = 1,
    eConnectionNotification = 2,
    eDeviceRemoval = 3,
    eBtProperty = 4,
    eBtAuthentication = 5,
    eKnownDevices = 6,
    eDiscoveredDevices = 7,
    eQlmDiag = 8,
    eReconnectStatus = 9,
    eFriendlyName = 10,
    eStartState = 11,
    eResponseName = 12,
    eResponseState = 13,
    eResponseVisible = 14,
    eServiceType = 15,
    eOobPairingRequest = 16,
    eStatePtt = 17,
    eVisibilityDiag = 18,
    eMergeDeviceId = 19,
    // The daemon came (back) on the bus: a restarted daemon sends its lists only once asked.
    eDaemonBack = 20,
    // The daemon left the bus: the requests it did not answer never will be.
    eDaemonGone = 21,
    // A request could not be sent to the daemon, which is not running; the payload is the
    // request's packet id.
    eRequestNotSent = 22,
    // The service has started: it asks its peers for what it serves from, as nobody tells a
    // service that was started again while they ran.
    eAskPeers = 23,
    ePcmMsgTypeCount = 24,
};

// Subtypes of the navigation records (queue type 3).
enum eSimpleNavMsgType : int32_t {
    eNavRouteGuidanceState = 0,
    eNavAaTurnByTurn = 1,
    eNavCpTurnByTurn = 2,
    eNavClTurnByTurn = 3,
    eNavAaManeuverUpdate = 4,
    eNavCpManeuverUpdate = 5,
    eNavClManeuverUpdate = 6,
    eNavCpLaneGuidanceUpdate = 7,
    eNavAaLaneUpdate = 8,
    eSimpleNavMsgTypeCount = 9,
};

// Subtypes of the client task's records (queue type 4).
enum eClientMsgType : int32_t {
    CLIENT_COLLECT_FACTORY_RESET = 0,
    CLIENT_FACTORY_RESET = 1,
    CLIENT_DIAG = 2,
    CLIENT_WLAN_NOTIFICATION = 3,
    CLIENT_APPLY_PERMISSION = 4,
    CLIENT_DISPLAY_LOCATION_ICON = 5,
};

} // namespace vyn::core
