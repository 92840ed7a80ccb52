#pragma once

// The subtypes of the phone-connection server's queued records: what the bridge to the daemon
// and the Bluetooth application queues and what the server's handler table reads.

#include <cstdint>

namespace vyn::core {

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
    ePcmMsgTypeCount = 23,
};

} // namespace vyn::core
