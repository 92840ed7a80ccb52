#pragma once

// What the manager's modules for remote devices offer each other: the ACL links, pairing, name
// search, inquiry, device deletion and the service registry's entry points. Unless said otherwise
// a call expects the manager lock to be held or takes it itself; the manager lock is recursive.

#include <stackkit/me.h>
#include <stackkit/remote.h>
#include <stackkit/sdp.h>

#include <quenta/qjdb.h>
#include <quenta/qjmgr.h>
#include <quenta/qjsll.h>
#include <quenta/quenta.h>

#include "quenta/manager/qjmgr_internal.h"

#include <cstddef>
#include <cstring>

namespace quenta {

// Clears memory that held a secret so that the compiler keeps the clearing.
inline void secureZero(void* memory, size_t size)
{
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(memory);
    while (size-- > 0) {
        *bytes++ = 0;
    }
}

namespace db {
bool deviceRecordExists(const bdAddr* address);
bool coreRecordExists(const bdAddr* address);
} // namespace db

} // namespace quenta

namespace quenta::manager {

constexpr uint8_t kBrEdr = 0x20;
constexpr uint8_t kReasonUserTerminated = 0x13;
constexpr uint8_t kReasonAuthFailure = 0x05;
constexpr uint8_t kReasonLowResources = 0x14;
constexpr uint32_t kNoCod = 0xFFFFFFFFu;
// The delay of a master-role request after a link became authenticated or turned slave.
constexpr uint16_t kRoleSwitchDelayMs = 2000;
// The link queries the manager sends with its own command record.
constexpr uint16_t kOpReadTxPower = 0x0C2D;
constexpr uint16_t kOpReadRssi = 0x1405;
constexpr uint16_t kOpReadLinkQuality = 0x1403;

// Printing an address: "%02X:%02X:%02X:%02X:%02X:%02X %02X" with ADDR_ARGS(a).
#define ADDR_FMT "%02X:%02X:%02X:%02X:%02X:%02X %02X"
#define ADDR_ARGS(a) (a).addr[5], (a).addr[4], (a).addr[3], (a).addr[2], (a).addr[1], (a).addr[0], (a).addr[6]

inline bool sameAddr(const bdAddr& a, const bdAddr& b)
{
    return memcmp(a.addr, b.addr, sizeof a.addr) == 0;
}

inline bdAddr brEdr(const BD_ADDR& kit)
{
    bdAddr out{};
    memcpy(out.addr, kit.addr, 6);
    out.addr[6] = kBrEdr;
    return out;
}

inline BD_ADDR kitAddr(const bdAddr& address)
{
    BD_ADDR out{};
    memcpy(out.addr, address.addr, 6);
    return out;
}

// ACL links.
enum LinkState : uint32_t {
    kLinkConnecting = 0,
    kLinkConnectingDisconnecting = 1,
    kLinkConnected = 2,
    kLinkDisconnectingTo = 3,
    kLinkDisconnecting = 4,
    kLinkDisconnectingReconnect = 5,
};

constexpr uint8_t kRoleMaster = 0;
constexpr uint8_t kRoleSlave = 1;
constexpr uint8_t kRoleUnknown = 4;
constexpr uint8_t kRoleNotReported = 0xFF;

struct Acl {
    CmgrHandler handler; // first: the kit's callback gets it back
    bdAddr addr;
    uint32_t connectTime;
    uint32_t idleTime;
    bool everUsed;
    bool serviceSeen;
    uint32_t state;
    bool authHold;
    bool stackAttached;
    bool sdpHold;
    bool sdpKeepAlive;     // the service check asked the kit to keep its SDP client alive
    uint32_t sdpKeepTime;  // from when the check's hold lapses; 0 holds without limit
    bool localInitiated;
    BtRemoteDevice* remoteDevice;
    uint32_t disconnectTime;
    uint8_t blockCheckCount;
    uint8_t role;
    uint16_t lstSlots;
    bool authenticated;
    bool appDisconnect;
    uint8_t encryptMode;
    uint8_t sniffMode;
    uint8_t roleSwitchCount;
    bool roleSwitchPending;
    MeCommandToken* linkPolicyToken;
    uint8_t linkPolicyParams[4];
    bool scoUp;
};

void connInit();
void connDeInit();
QJSTATUS_t setGlobalCmgrHandler(CmgrHandler* handler);
QJSTATUS_t setupConnectionRolePolicy();
Acl* createAcl(const bdAddr& address, bool localInitiated);
Acl* findAcl(const bdAddr& address);
const bdAddr* findAddrFromHandle(uint16_t handle);
Acl* iterateAcl(Acl* previous);
bool aclListEmpty();
void setLinkState(Acl& acl, uint32_t state);
const char* linkStateToStr(uint32_t state);
bool abortAcl(Acl& acl);
// Drops the link with an HCI reason (the manager core's forced disconnection).
QJSTATUS_t forceDisconnectAcl(Acl& acl, uint8_t reason);
QJSTATUS_t forceDisconnectAddress(const bdAddr* address);
void checkAclConnectionAndDisconnect(Acl& acl);
void attachAclForPairing(const bdAddr& address);
void requestMasterRole(Acl& acl, uint16_t delayMs);
void handleCmgrEvent(const StackEvent& event);
void handleConnGlobalEvent(const StackEvent& event);
void doReconnect();
// The link supervision timeout (qjmgr_supervision.cpp): a link's check queued for the worker,
// the worker's step, and the completion of its command (false for another command).
void supervisionInit();
void supervisionDeInit();
void queueSupervision(const bdAddr& address);
void doSupervision();
bool supervisionCommandComplete(const StackEvent& event);
void doRoleSwitch(const bdAddr& address);
// Completions of the connection module's own HCI commands; false for another command.
bool connCommandComplete(const StackEvent& event);

// Pairing.
struct PairingState {
    QUENTA_PairingRequest_t btAuth;
    bool waitName;
    bool linkAuthPending;
    bdAddr justWorksAddr;
    uint32_t lastBondTime;
    bool initiated;
    bool pinPassSent;
    bool pinTooLate;
    bool sspPairing;
    bool allowKeyReplace;
};
// Under the manager lock.
PairingState& pairing();
void authenInit();
void handleSecurityEvent(const StackEvent& event);
void simplePairingComplete(const StackEvent& event);
void handleAuthenticatedEvent(const StackEvent& event);
QJSTATUS_t authenticate(const QUENTA_Authenticate_t& answer);
void pairingComplete(uint8_t error, const bdAddr& address);
void authenticated(const bdAddr& address);
BtStatus authenticateLink(Acl& acl);
// The pairing in progress is the device's (method not 0 and the same address).
bool pairingWith(const bdAddr& address);
// The device's pairing was started by the device itself (a request of the kit's).
bool remotePairingWith(const bdAddr& address);
// Raises QUENTA_EVENT_PAIRING_REQUEST with the request record, its name given.
void raisePairingRequest(char* name);
// Security option 3: a stored key may be replaced by a new pairing.
void allowKeyReplaceOnPairing(bool allow);

// Name search.
void nameInit();
void nameDeInit();
void nameSearchStart(const bdAddr& address, bool forPairing);
void nameSearch();
void nameSearchComplete(const StackEvent& event);
// A copy of the known name for the event (nullptr when none); writes it into the device record.
char* nameToDb(const bdAddr& address);
void nameSearchClean(bool all);
void nameResultForPairing(const StackEvent& event);

// Inquiry.
void inqInit();
void inqDeInit();
QJSTATUS_t inquiryStart(uint8_t timeoutSec, Boolean addressEvent, uint8_t maxNumberDevices, uint8_t timeoutInquirySec,
                        Boolean interleaved, int8_t txPowerStart, int8_t txPowerStop,
                        const QUENTA_InquiryExtSetting_t* ext);
QJSTATUS_t inquiryStop();
bool inquiryActive();
void inquiryBegin();
void inquiryStep();
void handleInqGlobalEvent(const StackEvent& event);
void handleInquiryEvent(const StackEvent& event);
void inquiryHciError();

// Device deletion.
void deletionInit();
void deletionDeInit();
QJSTATUS_t deleteDevice(const bdAddr* address, bool notifyApp);
// Who hears of a deletion's end: nobody (a deletion the manager makes of its own, such as an old
// key's), the log, or the log and the application.
enum class DeletionReport { None, Log, LogAndApplication };
void deleteDeviceInt(const bdAddr& address, DeletionReport report);
void markDeleteUponDisconnection(const bdAddr& address);
void deleteWaiting(const bdAddr& identity, const bdAddr* current);
bool pendingDeletionsEmpty();
// What the device told its services, stored in its device record before the event reaches the
// application.
void dbUpdateOnEvent(uint32_t event, uint32_t service, const void* param);

// The controller test mode starts off for every run of the library.
void resetTestMode();

// The service registry: one record per service instance, mirrored from the modules' created and
// deleted events, with the device it is bound to and the manager's view of its connection.
enum ServiceState : uint32_t {
    kServiceIdle = 0,
    kServiceConnectingLink = 1,
    kServiceConnectingLinkDisconnecting = 2,
    kServiceConnectingOutgoing = 3,
    kServiceConnectingIncoming = 4,
    kServiceDisconnecting = 5,
    kServiceForceDisconnecting = 6,
    kServiceConnected = 7,
};

// What the media service's stream is doing, in `mediaState`.
constexpr uint32_t kMediaStreaming = 10;
constexpr uint32_t kMediaConnectedNotStreaming = 11;
// `audioState` of a media service whose audio stalled.
constexpr uint16_t kMediaAudioStalled = 2;

struct ServiceRecord {
    QJSLL_Node_t link;
    QUENTA_ServiceId serviceId;
    bdAddr remoteDevice; // the empty device: all zero, BR/EDR
    bdAddr authorizationDevice;
    uint8_t* pConnectParams; // the 4 bytes of the last connect, owned
    uint32_t state;
    uint32_t stateTime;
    // The call and audio activity of a call service, the stream of a media service.
    union {
        uint32_t callState;
        uint32_t mediaState;
    };
    union {
        uint16_t scoActive;
        uint16_t streamPaused;
    };
    union {
        uint16_t vrActive;
        uint16_t haltPending;
    };
    uint16_t audioState;
    uint16_t cancelFlag;
    uint32_t authorizationTime;
    Boolean authorizationAllowed;
};

constexpr size_t kConnectParamsSize = 4;

// The list lives from the manager's start to its stop.
void serviceInit();
void serviceDeInit();
// The start of the service modules with the stack settings of the start (NULL for none) and
// their stop, each the first failing module's status.
QJSTATUS_t serviceInitServices(const QUENTA_StackSettings* stackSettings);
QJSTATUS_t serviceDeinitServices();
// The application's connect and disconnect; they take the manager lock.
QJSTATUS_t serviceConnect(QUENTA_ServiceId id, const bdAddr& device, const void* params);
QJSTATUS_t serviceDisconnect(QUENTA_ServiceId id, bool force);
// The link of a device came up or went down.
void serviceOnAclConnected(Acl& acl);
void serviceOnAclDisconnected(Acl& acl, uint8_t reason);
// Looks at a service event before the application: may change the function id, set `suppress`
// and hand back an extra SERVICE_DISCONNECTED record (allocated, for the caller to send and free).
void serviceHandleEvent(uint32_t event, uint32_t service, uint32_t* fid, void* param, bool* suppress,
                        QUENTA_ServiceDisconnected_t** extra);
ServiceRecord* serviceFindById(QUENTA_ServiceId id);
// The next record after `previous` (the first for nullptr), nullptr after the last.
ServiceRecord* serviceIterate(ServiceRecord* previous);
uint32_t serviceHowManyCreated(uint32_t service);
// TRUE when a record bound to the device is connected.
bool serviceIsConnected(const bdAddr& address);
// A record of the id's type is idle or bound to the device.
bool serviceCheckAvailable(QUENTA_ServiceId id, const bdAddr& address);
bool serviceListEmpty();
void serviceReset(ServiceRecord& record);
const char* serviceStateToStr(uint32_t state);
inline const char* serviceTypeText(uint32_t service)
{
    return QUENTAUTILS_QuentaService2String(service);
}
// A service in a non-idle state is bound to the device.
bool serviceInUse(const bdAddr& address);
// Services waiting in CONNECTING_OUTGOING get their time renewed.
void serviceRenewConnecting();
// The ids of the created services, in the registry's order, at most `capacity` of them; answers
// their count.
uint32_t serviceIds(QUENTA_ServiceId* out, uint32_t capacity);

// Authorization of incoming service connections.
void authorInit();
void authorDeInit();
// The kit's request: its error code, the device and the service of its security record.
void authorHandleRequest(uint8_t errCode, const bdAddr& address, QUENTA_ServiceId id);
QJSTATUS_t authorAuthorize(const QUENTA_IdsAddr_t* idsAddr, Boolean allow);
// Under the manager lock: a connected service is remembered as allowed; a disconnected one is
// forgotten.
void authorUpdateList(const bdAddr& address, QUENTA_ServiceId id, Boolean allow);
void authorRemoveFromList(const bdAddr& address, QUENTA_ServiceId id);

// The manager core.
uint32_t codOf(const bdAddr& address);
bool encryptionValid(uint8_t keyType, uint8_t encryptMode);
// Starts the state timer for the inquiry's transmit power steps; stops it.
void startInquiryTimer(uint32_t periodMs);
void stopInquiryTimer();

} // namespace quenta::manager

// The remote service check (the manager lock as each says).
namespace quenta::manager {
// The worker's copy of a kit SDP event (worker command QJMGRINT_CMD_SDP_EVENT).
void handleSdpWorkerEvent(void* param);
} // namespace quenta::manager
extern "C" {
void QJMGRSDP_Init(void);
// `serial` (a uint32_t) names the check the step belongs to; a step of a check that ended is dropped.
void QJMGRSDP_SearchStepMachine(const void* serial);
void QJMGRSDP_HandleStackSDPEvent(uint8_t type, uint32_t serial);
Boolean QJMGRSDP_SearchIsActive(void);
Boolean QJMGRSDP_GetSearchDevice(bdAddr* device);
Boolean QJMGRSDP_Stalled(void);
void QJMGRSDP_LinkConnection(Boolean success);
void QJMGRSDP_SetResult(QJSTATUS_t status);
void QJMGRSDP_Abort(QJSTATUS_t status);
void QJMGRSDP_HandleHCIError(void);
QJSTATUS_t QJMGR_ServiceCheck(const bdAddr* device, uint32_t remoteServiceInterest,
                              const QUENTA_ServiceSearchPattern_t* patterns, Boolean extensive, Boolean final);
}

// The deletion of the API and of the device database (notifyApp: the end comes as an event).
extern "C" QJSTATUS_t _QJMGR_DeleteDevice(const bdAddr* address, Boolean notifyApp);
