// The ACL connection manager: one record per device that has or is getting a link, outgoing links
// through the kit's connection manager, every link event of the kit, the idle countdown that
// drops links nobody needs, the master-role policy, the re-creation of a link that had to be
// dropped first, and the events that tell the application links came and went (each new or
// changed link's supervision timeout is qjmgr_supervision.cpp's). Its 500 ms connection timer
// holds the idle timeouts, the connecting timeout and the watchdog of the service connections.

#include <stackkit/me.h>
#include <stackkit/osapi.h>
#include <stackkit/remote.h>

#include <quenta/quenta_exttest.h>
#include <quenta/qjdb.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjtime.h>
#include <quenta/qjutils.h>

#include "quenta/manager/qjmgr_modules.h"

#include <cstring>
#include <memory>
#include <vector>

namespace quenta::manager {
namespace {

// Given to the timer when it is registered; connectionTimer ignores a call that carries another
// value.
constexpr uint32_t kConnTimerTag = 2;
// The timeouts are compared once per tick, so each can end up to about 500 ms late.
constexpr uint32_t kTimerCheckMs = 500;
constexpr uint32_t kConnectingTimeoutMs = 10000;
// A forced service disconnect that the module never ends costs the device its link after this.
constexpr uint32_t kForceDisconnectMs = 5000;
// How long a service check that kept the link holds it for the next check.
constexpr uint32_t kSdpKeepMs = 1000;
// 32000 slots of 0.625 ms, which is 20 s. It stands until an event reports the link's actual
// supervision timeout.
constexpr uint16_t kDefaultLstSlots = 0x7D00;
// Checked in requestMasterRole. doRoleSwitch gives a try back when it has to wait, so waiting does
// not use up the limit.
constexpr uint8_t kMaxRoleSwitches = 2;
// The HCI opcode is the group shifted by ten bits plus the command: (0x02 << 10) | 0x0D = 0x080D.
constexpr uint16_t kOpWriteLinkPolicy = 0x080D;
constexpr uint16_t kPolicySniff = 0x0004;
constexpr BtStatus kStatusInUse = 5;

// Indexed by the link state value, so the order has to follow the state constants and a new state
// needs its name at the matching place.
const char* const kLinkStateNames[] = {
    "QJMGR_LINK_STATE_CONNECTING",    "QJMGR_LINK_STATE_CONNECTING_DISCONNECTING",
    "QJMGR_LINK_STATE_CONNECTED",     "QJMGR_LINK_STATE_DISCONNECTING_TO",
    "QJMGR_LINK_STATE_DISCONNECTING", "QJMGR_LINK_STATE_DISCONNECTING_RECONNECT",
};

struct Connections {
    // Held by pointer because the kit keeps the address of the handler inside each record. When
    // the vector grows or shrinks, only the pointers move and the records stay where they are.
    std::vector<std::unique_ptr<Acl>> acls;
    uint8_t timer = QJTIME_INVALID_ID;
    // Keeps the periodic timer from being started twice. It is cleared when connectionTimer stops
    // the timer on an empty list, so that the next link starts it again.
    bool timerRunning = false;
    // Not owned: the object has to outlive its use here. connInit clears it, so it is set after
    // that.
    CmgrHandler* globalHandler = nullptr;
};

Connections conn;

const char* roleText(uint8_t role)
{
    return role == kRoleMaster ? "MASTER" : role == kRoleSlave ? "SLAVE" : "UNKNOWN";
}

// The callback registered with each link's handler does nothing but log. Link states change
// through the events that reach handleCmgrEvent.
void aclCmgrHandler(CmgrHandler* handler, U8 event, BtStatus status)
{
    const char* name = event == CMEVENT_DATA_LINK_CON_IND   ? "CMEVENT_DATA_LINK_CON_IND"
                       : event == CMEVENT_DATA_LINK_CON_CNF ? "CMEVENT_DATA_LINK_CON_CNF"
                       : event == CMEVENT_DATA_LINK_DIS     ? "CMEVENT_DATA_LINK_DIS"
                                                            : nullptr;
    if (name != nullptr) {
        MGR_LOG(QJLOG_LEVEL_VERBOSE, "%s (status: %d, errCode: %d)", name, status, handler->errCode);
    } else {
        MGR_LOG(QJLOG_LEVEL_VERBOSE, "Unhandled CMEVENT %u (status: %d, errCode: %d)", event, status, handler->errCode);
    }
}

void startConnectionTimer()
{
    Locked locked;
    if (!conn.timerRunning && conn.timer != QJTIME_INVALID_ID) {
        conn.timerRunning = QJTIME_TimerStart(conn.timer, 0, kTimerCheckMs, TRUE) != FALSE;
    }
}

// Registers the record's handler and asks the kit for the link. True means that the request was
// taken, not that the link is up; the outcome arrives as an event. attachAclForPairing uses it on
// a link that is already up.
bool connectToDevice(Acl& acl)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Calling CMGR_RegisterHandler");
    const BtStatus registered = CMGR_RegisterHandler(&acl.handler, aclCmgrHandler);
    // Not treated as a failure: the request goes on with the handler as it is.
    if (registered == kStatusInUse) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Unable to register connection handler. Status: %d", registered);
    } else if (registered != BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to register connection handler. Status: %d", registered);
        return false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Calling CMGR_CreateDataLinkEx");
    BD_ADDR address = kitAddr(acl.addr);
    const BtStatus status = CMGR_CreateDataLinkEx(&acl.handler, &address);
    if (status == BT_STATUS_SUCCESS || status == BT_STATUS_PENDING || status == BT_STATUS_BUSY) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "CMGR_CreateDataLinkEx: %d", status);
        return true;
    }
    // The handler is part of the record, and createAcl frees the record after a failure. Left
    // registered, it would leave the kit with a pointer into freed memory.
    CMGR_DeregisterHandler(&acl.handler);
    MGR_LOG(QJLOG_LEVEL_ERROR, "Failed to create data link. Status: %d", status);
    return false;
}

// Ends the life of the record. The reference is dead on return, so callers first copy what they
// still need and tell the services. A refusal by the kit is logged and the record goes all the
// same.
void deleteAcl(Acl& acl)
{
    const BtStatus removed = CMGR_RemoveDataLink(&acl.handler);
    if (removed != BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "CMGR_RemoveDataLink failed %d", removed);
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Calling CMGR_DeregisterHandler");
    const BtStatus deregistered = CMGR_DeregisterHandler(&acl.handler);
    if (deregistered != BT_STATUS_SUCCESS) {
        MGR_LOG(deregistered == kStatusInUse ? 2 : 3, "Failed to deregister connection handler. Status: %d",
                deregistered);
    }
    if (acl.linkPolicyToken != nullptr) {
        QJOSAL_Free(acl.linkPolicyToken);
        acl.linkPolicyToken = nullptr;
    }
    // Erasing the pointer destroys the record, so this comes last, after the handler has been
    // given back.
    for (auto it = conn.acls.begin(); it != conn.acls.end(); ++it) {
        if (it->get() == &acl) {
            conn.acls.erase(it);
            return;
        }
    }
}

// Writes a link policy without the role switch bit, so that the other side cannot take the master
// role back. Sniff mode stays allowed if the settings say so.
void setRoleSwitchPolicy(Acl& acl)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL setting role switch policy - device: " ADDR_FMT " - allow role switch: %s.",
            ADDR_ARGS(acl.addr), "NO");
    // A record has room for one command: token and parameter bytes are in use until
    // connCommandComplete clears the token.
    if (acl.linkPolicyToken != nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "SetRoleSwitchPolicy for ACL already queued!");
        return;
    }
    if (acl.remoteDevice == nullptr) {
        return;
    }
    auto* token = static_cast<MeCommandToken*>(QJOSAL_Malloc(sizeof(MeCommandToken)));
    if (token == nullptr) {
        return;
    }
    *token = MeCommandToken{};
    const uint16_t handle = acl.remoteDevice->hciHandle;
    const uint16_t policy = settings().linkPolicy.allowSniffMode ? kPolicySniff : 0;
    // HCI parameters go low byte first: handle 0x0102 becomes 02 01, and the sniff policy 0x0004
    // becomes 04 00.
    acl.linkPolicyParams[0] = static_cast<uint8_t>(handle);
    acl.linkPolicyParams[1] = static_cast<uint8_t>(handle >> 8);
    acl.linkPolicyParams[2] = static_cast<uint8_t>(policy);
    acl.linkPolicyParams[3] = static_cast<uint8_t>(policy >> 8);
    token->callback = stackCommandHandler;
    token->in.opCode = kOpWriteLinkPolicy;
    token->in.parmLen = sizeof acl.linkPolicyParams;
    // The token points at the bytes in the record and holds no copy, so they must not change while
    // the command is under way.
    token->in.parms = acl.linkPolicyParams;
    token->in.event = HCE_COMMAND_COMPLETE;
    // connCommandComplete finds the link by this pointer, so it is stored before the command goes
    // out.
    acl.linkPolicyToken = token;
    const BtStatus status = ME_SendHciCommandAsync(token);
    if (status == BT_STATUS_PENDING) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SetRoleSwitchPolicy completed successfully.");
        return;
    }
    MGR_LOG(QJLOG_LEVEL_ERROR, "ME_SendHciCommandAsync failed: %d", status);
    MGR_LOG(QJLOG_LEVEL_ERROR, "SetRoleSwitchPolicy failed.");
    // Only a pending command is expected to complete. In the other cases the token is freed here,
    // and clearing the pointer lets a later call try again.
    QJOSAL_Free(token);
    acl.linkPolicyToken = nullptr;
}

void checkPendingRoleSwitches()
{
    for (auto& acl : conn.acls) {
        if (acl->roleSwitchPending) {
            // Cleared before the request, because doRoleSwitch sets it again if the link still has
            // to wait.
            acl->roleSwitchPending = false;
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Request immediate role switch");
            requestMasterRole(*acl, 0);
        }
    }
}

// A service check waiting for the device's link learns how it went.
void tellServiceCheck(const bdAddr& address, bool up)
{
    bdAddr device{};
    // The check may concern another device, in which case this link's outcome means nothing to it.
    if (QJMGRSDP_GetSearchDevice(&device) && sameAddr(device, address)) {
        QJMGRSDP_LinkConnection(up ? TRUE : FALSE);
    }
}

void logLink(const char* what, const bdAddr& address, uint8_t error)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL %s - dev: " ADDR_FMT ", errCode: %d", what, ADDR_ARGS(address), error);
}

void checkAclOnConnected(Acl& acl)
{
    if (acl.state == kLinkConnectingDisconnecting) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL should be disconnected");
        forceDisconnectAcl(acl, kReasonUserTerminated);
        return;
    }
    // A link already on its way down does not go back to connected, and its services are not told
    // that it came up.
    if (acl.state == kLinkDisconnectingTo || acl.state == kLinkDisconnecting) {
        MGR_LOG(QJLOG_LEVEL_ERROR, "pAcl->state = %s", linkStateToStr(acl.state));
        return;
    }
    // A connectTime of 0 switches off the connecting timeout, and an idleTime of 0 makes the idle
    // countdown start afresh at the next tick that finds the link unused.
    acl.connectTime = 0;
    acl.idleTime = 0;
    setLinkState(acl, kLinkConnected);
    serviceOnAclConnected(acl);
}

// Takes the role from the kit's remote device and acts on a known one.
void takeRole(Acl& acl, bool& supervise)
{
    // A missing remote device or a value above kRoleUnknown counts as unknown, so the rest of the
    // code sees no role outside the known set.
    const uint8_t role = acl.remoteDevice != nullptr ? (acl.remoteDevice->role > kRoleUnknown ? kRoleUnknown
                                                                                              : acl.remoteDevice->role)
                                                     : kRoleUnknown;
    if (acl.remoteDevice == nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "pRemDevObj is 0");
    }
    acl.role = role;
    if (role == kRoleMaster || role == kRoleSlave) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL connected - role: %s", roleText(role));
        // Only noted here: the callers hold the lock and call queueSupervision after they have
        // released it.
        supervise = true;
        if (settings().forceMasterRole != 0 && role == kRoleMaster) {
            setRoleSwitchPolicy(acl);
        }
    }
}

void postConnectedActions(const bdAddr& address)
{
    bool connected = false;
    {
        Locked locked;
        Acl* acl = findAcl(address);
        // Read before the check further down, which can move a connected link into its disconnect
        // countdown; after that the name search would no longer start.
        connected = acl != nullptr && acl->state == kLinkConnected;
    }
    if (connected) {
        nameSearchStart(address, false);
    }
    startConnectionTimer();
    {
        Locked locked;
        // The lock was released in between and the link may have gone, so the record is looked up
        // again instead of being kept.
        if (Acl* acl = findAcl(address)) {
            checkAclConnectionAndDisconnect(*acl);
        }
    }
    bdAddr record = address;
    raise(QUENTA_EVENT_CONNECTED, QUENTA_FID_NONE, &record, sizeof record);
    QJEXTTEST_InformFunc(&address, 6);
}

void handleIncoming(const StackEvent& event)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "CMEVENT_DATA_LINK_CON_IND (status: %d, errCode: %d)", event.status, event.errCode);
    // What the phone sent is checked, never asserted: an incoming link that failed is no link.
    if (event.errCode != 0) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Incoming link of " ADDR_FMT " failed (0x%02X), dropped", ADDR_ARGS(event.addr),
                event.errCode);
        return;
    }
    logLink("connected", event.addr, event.errCode);
    bool supervise = false;
    {
        Locked locked;
        // An incoming or confirmed link may be the one that a role switch of another link was
        // waiting for.
        if (settings().requestMasterRole) {
            checkPendingRoleSwitches();
        }
        Acl* acl = findAcl(event.addr);
        if (acl == nullptr) {
            acl = createAcl(event.addr, false);
            if (acl == nullptr) {
                return;
            }
            acl->remoteDevice = event.remDev;
            takeRole(*acl, supervise);
            // createAcl has marked the record as connecting and stamped connectTime. This link is
            // already up, so both are overwritten, or the connecting timeout could end a working
            // link.
            acl->connectTime = 0;
            setLinkState(*acl, kLinkConnected);
            serviceOnAclConnected(*acl);
        } else {
            acl->remoteDevice = event.remDev;
            takeRole(*acl, supervise);
            // The device is listed already, for instance because our own request crossed with its
            // connection. The record is reused and its state decides what follows.
            checkAclOnConnected(*acl);
        }
        tellServiceCheck(event.addr, true);
    }
    if (supervise) {
        queueSupervision(event.addr);
    }
    postConnectedActions(event.addr);
    MGR_LOG(QJLOG_LEVEL_DEBUG, "aclList size %d", static_cast<int>(conn.acls.size()));
}

void handleConfirm(const StackEvent& event)
{
    MGR_LOG(event.status == 0 ? 7 : 6, "CMEVENT_DATA_LINK_CON_CNF (status: %d, errCode: %d)", event.status,
            event.errCode);
    logLink(event.errCode == 0 ? "connected" : "conn failed", event.addr, event.errCode);
    bool supervise = false;
    bool appDisconnect = false;
    bool connected = false;
    {
        Locked locked;
        if (settings().requestMasterRole) {
            checkPendingRoleSwitches();
        }
        Acl* acl = findAcl(event.addr);
        if (acl == nullptr) {
            // A failed page (a phone out of range, errCode 4) made no link to list: nothing to
            // drop. A link the phone opened (a phone back in range) is listed now.
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Could not find ACL on the list");
            if (event.errCode == 0) {
                MGR_LOG(QJLOG_LEVEL_DEBUG, "Adding new ACL");
                acl = createAcl(event.addr, false);
            }
        } else if (event.errCode != 0) {
            // The link is up in spite of the failed confirmation, so the record stays and its
            // services are not told of a loss.
            if (acl->state == kLinkConnected) {
                MGR_LOG(QJLOG_LEVEL_WARNING, "Unexpected errCode %d when ACL is in state %s", event.errCode,
                        linkStateToStr(acl->state));
            } else {
                // Copied out because deleteAcl destroys the record; the event further down depends
                // on it.
                appDisconnect = acl->appDisconnect;
                serviceOnAclDisconnected(*acl, event.errCode);
                deleteAcl(*acl);
            }
            acl = nullptr;
        }
        if (event.errCode != 0 && pairingWith(event.addr)) {
            MGR_LOG(QJLOG_LEVEL_INFO, "Initiated pairing failed to connect");
            QJDB_SetPendingPairing(nullptr);
            pairingComplete(event.errCode, event.addr);
        }
        if (acl != nullptr && event.errCode == 0) {
            // A fresh link has not carried a service yet. Left set, the flag would make
            // timerAction end a disconnect countdown at once.
            acl->serviceSeen = false;
            acl->remoteDevice = event.remDev;
            acl->role = kRoleUnknown;
            // A link that was cancelled while connecting gets no role, and so neither a link
            // policy nor a supervision timeout.
            if (acl->state != kLinkConnectingDisconnecting) {
                takeRole(*acl, supervise);
            }
            checkAclOnConnected(*acl);
            connected = true;
        }
        tellServiceCheck(event.addr, event.errCode == 0);
    }
    if (supervise) {
        queueSupervision(event.addr);
    }
    if (connected) {
        postConnectedActions(event.addr);
    } else if (appDisconnect) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Forced disconnection - generate event");
        // The application asked for the disconnect while the link was still being made, and the
        // failed confirmation is the end of it. The event carries error code 0. Other failed
        // attempts raise no disconnect event here.
        QUENTA_Disconnected_t record{event.addr, 0};
        raise(QUENTA_EVENT_DISCONNECTED, QUENTA_FID_NONE, &record, sizeof record);
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "aclList size %d", static_cast<int>(conn.acls.size()));
}

void linkDisconnected(const StackEvent& event)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "CMEVENT_DATA_LINK_DIS (status: %d, errCode: %d)", event.status, event.errCode);
    logLink("disconnected", event.addr, event.errCode);
    bool existed = false;
    {
        Locked locked;
        deleteWaiting(event.addr, nullptr);
        Acl* acl = findAcl(event.addr);
        // A link that goes to be made again carries on what waits for it, a service check too.
        bool reconnecting = false;
        if (acl != nullptr) {
            // Kept in a flag because the record may be deleted before the pairing, the service
            // check and the event are dealt with.
            existed = true;
            MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL disconnected - role: %s - LST %d slots", roleText(acl->role),
                    acl->lstSlots);
            reconnecting = acl->state == kLinkDisconnectingReconnect;
            if (reconnecting) {
                // The record and its handler stay for doReconnect, which the worker runs. The
                // cleared time keeps the connecting timeout off until the new request is made.
                acl->connectTime = 0;
                MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL disconnection, worker will do a reconnection");
                QJMGRINT_StartWorker(QJMGRINT_CMD_RECONNECT);
            } else {
                serviceOnAclDisconnected(*acl, event.errCode);
                deleteAcl(*acl);
            }
        } else {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL disconnected - role/LST unknown");
        }
        if (existed && pairingWith(event.addr)) {
            const uint8_t latest = ME_GetLatestHciAuthErrCode();
            MGR_LOG(QJLOG_LEVEL_INFO, "qjmgr_Disconnected, pairing ongoing but disconnected!");
            MGR_LOG(QJLOG_LEVEL_INFO, "Error code from latest authentication: 0x%02X", latest);
            // The code of the latest authentication tells more about a failed pairing than the
            // link's own reason. If there is none, the pairing ends as an authentication failure.
            pairingComplete(latest == BEC_NOT_AVAILABLE ? kReasonAuthFailure : latest, event.addr);
        }
        bdAddr searched{};
        if (existed && !reconnecting && QJMGRSDP_GetSearchDevice(&searched) && sameAddr(searched, event.addr)) {
            MGR_LOG(QJLOG_LEVEL_INFO, "Disconnect during search");
            QJMGRSDP_Abort(QJSTATUS_NO_CONNECTION);
        }
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "aclList size %d", static_cast<int>(conn.acls.size()));
    // The end of a link that was never listed raises no event.
    if (existed) {
        QUENTA_Disconnected_t record{event.addr, event.errCode};
        raise(QUENTA_EVENT_DISCONNECTED, QUENTA_FID_NONE, &record, sizeof record);
    }
}

// One ACL in a tick of the connection timer; true when the block list or the end of its
// disconnect countdown dropped it.
bool timerAction(Acl& acl, uint32_t now)
{
    const QUENTA_Timeouts& t = settings().timeout;
    // A count of 0 gives three looks at the block list, at counts 0, 1 and 2, so for about the
    // first 1.5 s. From 3 on the list is not asked.
    if (acl.blockCheckCount <= 2) {
        ++acl.blockCheckCount;
        if (QJDB_CheckBlockedPairing(&acl.addr)) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "2) This device have been prev. rejected, force disconnect");
            forceDisconnectAcl(acl, kReasonAuthFailure);
            return true;
        }
    }
    bool used = false;
    if (serviceInUse(acl.addr)) {
        acl.serviceSeen = true;
        used = true;
    }
    // A sdpKeepTime of 0 marks a hold without an end, as while a check still runs. Once a time is
    // set, the hold lapses after kSdpKeepMs.
    if (acl.sdpHold && acl.sdpKeepTime != 0 && now - acl.sdpKeepTime > kSdpKeepMs) {
        acl.sdpHold = false;
        acl.sdpKeepTime = 0;
    }
    used = used || acl.sdpHold || acl.authHold;
    const uint32_t idle = acl.localInitiated ? t.localIdle : t.remoteIdle;
    if (used) {
        // Use resets the idle countdown. It also marks the link as used, so that it later gets the
        // normal idle time instead of the one for links never used.
        acl.idleTime = 0;
        acl.everUsed = true;
        if (acl.state == kLinkDisconnectingTo) {
            MGR_LOG(QJLOG_LEVEL_VERBOSE, "ACL disconnect timeout - no services connected yet");
        }
        // Applies to a connecting link that something is waiting for; one without a user falls to
        // the idle rules below. The time is cleared first, so the abort is tried once.
        if (acl.state == kLinkConnecting && acl.connectTime != 0 && now - acl.connectTime > kConnectingTimeoutMs) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "ACL connecting timeout - force abort");
            acl.connectTime = 0;
            forceDisconnectAcl(acl, kReasonUserTerminated);
        }
        return false;
    }
    if (acl.sdpKeepAlive) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "SDP not continued by application, tell SDP OK to disconnect");
        acl.sdpKeepAlive = false;
        SDP_KeepClientAlive(acl.remoteDevice, FALSE);
    }
    if (acl.state == kLinkDisconnectingTo) {
        // With an idle time of 3000 ms, a countdown begun at 10000 ends at the first tick after
        // 13000. If a service has been seen on the link, the limit is 0 and the link goes at the
        // next tick that finds it unused.
        const uint32_t timeout = acl.serviceSeen ? 0 : idle;
        if (now - acl.disconnectTime > timeout) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Disconnecting ACL, pAcl->disconnectTime: %d, timeout: %d",
                    static_cast<int>(acl.disconnectTime), static_cast<int>(timeout));
            forceDisconnectAcl(acl, kReasonUserTerminated);
            return true;
        }
        return false;
    }
    if (acl.state == kLinkDisconnecting) {
        return false;
    }
    // 0 means that the countdown is not running, so the first unused tick only stamps the time and
    // the link stays for now.
    if (acl.idleTime == 0) {
        acl.idleTime = now;
    }
    // A link that was never used has its own limit. Otherwise the limit depends on which side
    // opened the link.
    const uint32_t timeout = acl.everUsed ? idle : t.idleLinkUnused;
    // A link of the controller tests stays up while they run; they do not use it, so once they
    // are off it goes as an idle link of its kind.
    if (QJEXTTEST_KeepConnectionFunc(&acl.addr) == FALSE && now - acl.idleTime > timeout) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "3c) Force disconnect unused ACL link, state: %s", linkStateToStr(acl.state));
        forceDisconnectAcl(acl, kReasonUserTerminated);
    }
    return false;
}

// A service check whose request has gone unanswered too long loses its link, which ends it; true
// when the link is being dropped.
bool dropStalledServiceCheck()
{
    bdAddr device{};
    if (!QJMGRSDP_Stalled() || !QJMGRSDP_GetSearchDevice(&device)) {
        return false;
    }
    Acl* acl = findAcl(device);
    if (acl == nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Could not find ACL");
        return false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deleting ACL for  0x%02X:%02X:%02X:%02X:%02X:%02X", device.addr[5], device.addr[4],
            device.addr[3], device.addr[2], device.addr[1], device.addr[0]);
    MGR_LOG(QJLOG_LEVEL_WARNING, "Watchdog: Service search has stalled, force disconnect link");
    // True needs the disconnect to be accepted. If the link is already being dropped or the kit
    // refuses, the result is false and the caller runs serviceWatchdog in the same tick.
    return forceDisconnectAcl(*acl, kReasonUserTerminated) == QJSTATUS_OK;
}

// A service that the application is asked about (phonebook, messages) may wait the longer time.
uint32_t connectingLimit(const ServiceRecord& r)
{
    const QUENTA_Timeouts& t = settings().timeout;
    const uint32_t service = r.serviceId.service;
    return service == QUENTA_SERVICE_PIM || service == QUENTA_SERVICE_MESSAGE ? t.failedInteractive : t.failed;
}

// Services that stay too long on the way up or down are disconnected with force; a forced
// disconnect that the module never ends drops the device's link, whose loss resets the service.
void serviceWatchdog(uint32_t now)
{
    const QUENTA_Timeouts& t = settings().timeout;
    for (ServiceRecord* r = serviceIterate(nullptr); r != nullptr; r = serviceIterate(r)) {
        // Unsigned, so the age stays right when the millisecond counter wraps.
        const uint32_t age = now - r->stateTime;
        const char* name = serviceTypeText(r->serviceId.service);
        const int id = r->serviceId.id;
        switch (r->state) {
        case kServiceDisconnecting:
            if (age > t.failed) {
                MGR_LOG(QJLOG_LEVEL_WARNING,
                        "Watchdog: Disconnecting service timed out (%d ms), disconnecting again. Service: %s, id: %d",
                        static_cast<int>(t.failed), name, id);
                // Renewed so that the next forced attempt comes after another full t.failed and
                // not at the next tick.
                r->stateTime = now;
                serviceDisconnect(r->serviceId, true);
            }
            break;
        case kServiceConnectingOutgoing:
        case kServiceConnectingIncoming: {
            const uint32_t limit = connectingLimit(*r);
            if (age <= limit) {
                break;
            }
            const Acl* acl = findAcl(r->remoteDevice);
            // Renewed in both cases: a link held for pairing gives its service another full limit
            // before it is looked at again.
            r->stateTime = now;
            if (acl != nullptr && acl->state == kLinkConnected && acl->authHold) {
                MGR_LOG(QJLOG_LEVEL_DEBUG,
                        "Watchdog: Service has timed out in waiting to be connected, Will not disconnect due to "
                        "ongoing authorization/authentication.");
            } else {
                MGR_LOG(QJLOG_LEVEL_WARNING,
                        "Watchdog: Service has timed out waiting %d ms for it to be connected, starting force "
                        "disconnect. Service: %s, id: %d",
                        static_cast<int>(limit), name, id);
                serviceDisconnect(r->serviceId, true);
            }
            break;
        }
        case kServiceForceDisconnecting:
            // The time is not renewed: the link is asked to go at every tick until it has.
            if (age > kForceDisconnectMs) {
                Acl* acl = findAcl(r->remoteDevice);
                if (acl == nullptr) {
                    // The link is gone already, so nothing will end the disconnect: the service is
                    // freed as the link's loss would have freed it.
                    MGR_LOG(QJLOG_LEVEL_ERROR,
                            "Watchdog: Service is in final disconnecting-state but ACL can't be found");
                    serviceReset(*r);
                    break;
                }
                MGR_LOG(QJLOG_LEVEL_WARNING,
                        "Watchdog: Force disconnect service has failed, force disconnect link. Service: %s, id: %d",
                        name, id);
                // forceDisconnectAcl accepts a link that is already disconnecting, which is what
                // makes asking again at each tick possible.
                if (forceDisconnectAcl(*acl, kReasonUserTerminated) != QJSTATUS_OK) {
                    MGR_LOG(QJLOG_LEVEL_ERROR,
                            "Watchdog: Service is in final disconnecting-state but QJMGRINT_ForceDisconnectAcl "
                            "failed");
                }
            }
            break;
        default:
            break;
        }
    }
}

void connectionTimer(uint32_t context, uint32_t)
{
    if (context != kConnTimerTag) {
        return;
    }
    {
        Locked locked;
        if (conn.acls.empty()) {
            // With no links left there is nothing to time, so the timer stops until createAcl or
            // startConnectionTimer starts it again. During deinit it is left to connDeInit.
            if (QJMGRINT_CurrentState() != QJMGR_STATE_DEINIT) {
                QJTIME_TimerStop(conn.timer);
                conn.timerRunning = false;
            }
        } else {
            const uint32_t now = QJOSAL_Time();
            bool lastDropped = false;
            // timerAction only asks for a disconnect and does not take records out of the list, so
            // the index stays valid. The value left in lastDropped is that of the last link in the
            // list.
            for (size_t i = 0; i < conn.acls.size(); ++i) {
                lastDropped = timerAction(*conn.acls[i], now);
            }
            // A tick that has just dropped the last link leaves the watchdogs to the next one.
            if (!lastDropped && !dropStalledServiceCheck()) {
                serviceWatchdog(now);
            }
        }
    }
    // Runs after the lock has been released, and also on a tick that found no links.
    nameSearchClean(false);
}

// Drops the links still listed, giving their handlers back to the kit, which keeps each on its
// list until then: those a dead transport took along (a stop does not wait for their
// disconnection then) and one an incoming link's event made while the stop ran, which the next
// start finds.
void dropAcls()
{
    for (auto& acl : conn.acls) {
        // The handler lies inside the record, so it has to leave the kit's list before clear frees
        // the memory.
        CMGR_DeregisterHandler(&acl->handler);
        if (acl->linkPolicyToken != nullptr) {
            QJOSAL_Free(acl->linkPolicyToken);
        }
    }
    conn.acls.clear();
}

} // namespace

// Has to run before setGlobalCmgrHandler, whose pointer it clears, and before any link is created,
// because createAcl starts the timer registered here.
void connInit()
{
    dropAcls();
    supervisionInit();
    conn.globalHandler = nullptr;
    conn.timerRunning = false;
    conn.timer = QJTIME_TimerRegister(connectionTimer, kConnTimerTag);
    QJ_CHECK(kModule, conn.timer != QJTIME_INVALID_ID, "QJTIME_INVALID_ID != qjmgrconn.timerConnection");
}

void connDeInit()
{
    // The timer goes first, so that no new tick is due while the list is emptied. The invalid id
    // also keeps createAcl and startConnectionTimer from starting it again.
    if (conn.timer != QJTIME_INVALID_ID) {
        QJTIME_TimerDeRegister(conn.timer);
        conn.timer = QJTIME_INVALID_ID;
    }
    conn.timerRunning = false;
    supervisionDeInit();
    dropAcls();
}

// The pointer is kept for setupConnectionRolePolicy; a null one is refused and leaves the earlier
// handler in place.
QJSTATUS_t setGlobalCmgrHandler(CmgrHandler* handler)
{
    if (handler == nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Invalid pGlobalCmgrHandler");
        return QJSTATUS_ERROR;
    }
    conn.globalHandler = handler;
    return QJSTATUS_OK;
}

QJSTATUS_t setupConnectionRolePolicy()
{
    const uint32_t policy = settings().forceMasterRole;
    if (policy == QUENTA_TRY_MASTER) {
        // The try-master policy is set through the global handler, so without an earlier
        // setGlobalCmgrHandler it fails. The force policy does not need the handler.
        if (conn.globalHandler == nullptr) {
            return QJSTATUS_ERROR;
        }
        if (CMGR_SetMasterRole(conn.globalHandler, TRUE) == BT_STATUS_SUCCESS) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Enforce Master Role now activated.\n");
            return QJSTATUS_OK;
        }
        MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to configure quenta to obtain MASTER role for all connections.\n");
        return QJSTATUS_ERROR;
    }
    if (policy == QUENTA_FORCE_MASTER_ON_CONNECTION) {
        {
            // The role is set in the kit itself, so the stack lock is held for the call and
            // released before logging.
            QJOSAL_StackLocked stack;
            ME_SetConnectionRole(BCR_MASTER);
        }
        MGR_LOG(QJLOG_LEVEL_WARNING, "Forcing master role on connection setup is active.");
    }
    return QJSTATUS_OK;
}

// Lists a record for the device and asks the kit for its link; null means that nothing was left
// behind. The caller holds the manager lock, has checked with findAcl that the device is not
// listed yet, and overwrites the state if the link is already up.
Acl* createAcl(const bdAddr& address, bool localInitiated)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Create ACL - device: " ADDR_FMT ", localInitiated: %u", ADDR_ARGS(address),
            localInitiated ? 1u : 0u);
    // Byte 6 of the address holds its type, after the six address bytes.
    if (address.addr[6] != kBrEdr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Attempting to create BR/EDR link with non BR/EDR BD address type.");
        return nullptr;
    }
    auto record = std::make_unique<Acl>();
    *record = Acl{};
    Acl& acl = *record;
    acl.addr = address;
    acl.localInitiated = localInitiated;
    // One above the limit of 2 in timerAction, so a new record starts with the block list checks
    // off.
    acl.blockCheckCount = 3;
    acl.role = kRoleNotReported;
    acl.lstSlots = kDefaultLstSlots;
    setLinkState(acl, kLinkConnecting);
    // Listed before the request goes out, so that the record can be found by its address as soon
    // as the kit reports on the link.
    conn.acls.push_back(std::move(record));
    if (!connectToDevice(acl)) {
        // The new record is still the last one, as the lock is held, so this removes exactly what
        // was added.
        conn.acls.pop_back();
        return nullptr;
    }
    acl.connectTime = QJOSAL_Time();
    // The same start as in startConnectionTimer, done in place because the lock is already held.
    if (!conn.timerRunning && conn.timer != QJTIME_INVALID_ID) {
        conn.timerRunning = QJTIME_TimerStart(conn.timer, 0, kTimerCheckMs, TRUE) != FALSE;
    }
    return &acl;
}

// The pointer is good until deleteAcl or dropAcls removes the record, so it is used under the
// manager lock and looked up again after the lock was released.
Acl* findAcl(const bdAddr& address)
{
    for (auto& acl : conn.acls) {
        if (sameAddr(acl->addr, address)) {
            return acl.get();
        }
    }
    return nullptr;
}

// The result points into the record and dies with it. Records without a remote device have no
// handle yet and are passed over.
const bdAddr* findAddrFromHandle(uint16_t handle)
{
    for (auto& acl : conn.acls) {
        if (acl->remoteDevice != nullptr && acl->remoteDevice->hciHandle == handle) {
            return &acl->addr;
        }
    }
    return nullptr;
}

// Null starts the walk and null ends it. The previous record must still be listed: if it was
// deleted in between, the walk ends early instead of going on with its neighbour.
Acl* iterateAcl(Acl* previous)
{
    if (previous == nullptr) {
        return conn.acls.empty() ? nullptr : conn.acls.front().get();
    }
    // Written as i + 1 < size, because size - 1 would wrap to a huge value on an empty list.
    for (size_t i = 0; i + 1 < conn.acls.size(); ++i) {
        if (conn.acls[i].get() == previous) {
            return conn.acls[i + 1].get();
        }
    }
    return nullptr;
}

bool aclListEmpty()
{
    Locked locked;
    return conn.acls.empty();
}

void setLinkState(Acl& acl, uint32_t state)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL changing state from %s to %s, device: " ADDR_FMT, linkStateToStr(acl.state),
            linkStateToStr(state), ADDR_ARGS(acl.addr));
    acl.state = state;
}

const char* linkStateToStr(uint32_t state)
{
    // A value beyond the table gives a fixed text instead of a read past its end.
    return state < sizeof kLinkStateNames / sizeof kLinkStateNames[0] ? kLinkStateNames[state] : "unknown";
}

// Cancels a link that is still being made and leaves one in another state alone. On true the
// record is still listed, and it goes when the failed confirmation arrives.
bool abortAcl(Acl& acl)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Abort ACL - device: " ADDR_FMT, ADDR_ARGS(acl.addr));
    if (acl.state != kLinkConnecting) {
        return false;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Cancel link connection");
    return forceDisconnectAcl(acl, kReasonUserTerminated) == QJSTATUS_OK;
}

// Asks for the disconnect and moves the state on; the record stays listed until the kit reports
// the end of the link. The state changes only if the request was accepted, so after an error the
// link goes on as before.
QJSTATUS_t forceDisconnectAcl(Acl& acl, uint8_t reason)
{
    // These two are already being taken down. A link in kLinkDisconnecting is not among them, so
    // it can be asked again.
    if (acl.state == kLinkConnectingDisconnecting || acl.state == kLinkDisconnectingReconnect) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "pAcl->state = %s already", linkStateToStr(acl.state));
        return QJSTATUS_BUSY;
    }
    BtStatus status = CMGR_ForceDisconnectLinkEx(&acl.handler, 0, reason);
    if (status != BT_STATUS_SUCCESS && status != BT_STATUS_PENDING) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "CMGR_ForceDisconnectLinkEx failed: %d", status);
        // The connection manager may know no link for this handler while the kit still has the
        // device. The link is then dropped through its remote device, and that result counts.
        if (status == BT_STATUS_NO_CONNECTION && acl.remoteDevice != nullptr) {
            status = ME_ForceDisconnectLinkWithReason(nullptr, acl.remoteDevice, reason, TRUE);
            if (status != BT_STATUS_SUCCESS && status != BT_STATUS_PENDING) {
                MGR_LOG(QJLOG_LEVEL_WARNING, "ME_ForceDisconnectLinkWithReason failed: %d", status);
            }
        }
    }
    const QJSTATUS_t result = QJUTILS_ConvertBlueSdkStatus(status);
    if (result != QJSTATUS_OK) {
        return result;
    }
    // A link cut off while connecting gets a state of its own, because its end comes as a
    // confirmation and not as a disconnect event.
    if (acl.state == kLinkConnecting) {
        acl.connectTime = 0;
        setLinkState(acl, kLinkConnectingDisconnecting);
    } else {
        setLinkState(acl, kLinkDisconnecting);
    }
    return QJSTATUS_OK;
}

QJSTATUS_t forceDisconnectAddress(const bdAddr* address)
{
    if (address == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    Locked locked;
    Acl* acl = findAcl(*address);
    if (acl == nullptr) {
        return QJSTATUS_NO_CONNECTION;
    }
    const QJSTATUS_t status = forceDisconnectAcl(*acl, kReasonUserTerminated);
    if (status == QJSTATUS_OK) {
        // Marks an accepted request of the application, so that handleConfirm raises a disconnect
        // event even if the link never came up.
        acl->appDisconnect = true;
        return QJSTATUS_OK;
    }
    // The application sees these two reasons as they are; other failures become a plain error.
    return status == QJSTATUS_NO_CONNECTION || status == QJSTATUS_BUSY ? status : QJSTATUS_ERROR;
}

// Starts the countdown for a link that we opened or attached to and that nobody uses; timerAction
// does the actual disconnect. A link that the phone opened, with nothing attached, is left to the
// idle timeout.
void checkAclConnectionAndDisconnect(Acl& acl)
{
    if (!(acl.localInitiated || acl.stackAttached) || acl.state != kLinkConnected) {
        return;
    }
    // A service, a running pairing or a service check each keep the link, so no countdown starts
    // while one of them lasts.
    if (!serviceInUse(acl.addr) && !acl.authHold && !acl.sdpHold) {
        acl.disconnectTime = QJOSAL_Time();
        setLinkState(acl, kLinkDisconnectingTo);
    }
}

// Holds the link for the length of a pairing, so that neither the countdown nor the idle timeout
// takes it away. Without a record nothing is held. The caller holds the manager lock.
void attachAclForPairing(const bdAddr& address)
{
    Acl* acl = findAcl(address);
    if (acl == nullptr) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "No ACL yet for this pairing!");
        return;
    }
    if (!acl->authHold) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Setting this ACL used for authentication");
    }
    acl->authHold = true;
    // Needed once, and only for a link that the phone opened: our own link already has a request
    // behind it, and stackAttached blocks a second attach.
    if (acl->state == kLinkConnected && !acl->localInitiated && !acl->stackAttached) {
        if (connectToDevice(*acl)) {
            acl->stackAttached = true;
        }
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Attaching to this ACL to keep stack from disc: %d", acl->stackAttached ? 1 : 0);
    }
}

// Queues the switch for the worker, at once or after the delay; doRoleSwitch then decides whether
// it can be done.
void requestMasterRole(Acl& acl, uint16_t delayMs)
{
    if (acl.roleSwitchCount >= kMaxRoleSwitches) {
        MGR_LOG(QJLOG_LEVEL_INFO, "Limit reached");
        return;
    }
    // The worker runs after this function has returned, so it gets its own copy of the address and
    // not a pointer into the record.
    auto* request = static_cast<bdAddr*>(QJOSAL_Malloc(sizeof(bdAddr)));
    if (request == nullptr) {
        return;
    }
    *request = acl.addr;
    if (delayMs != 0) {
        QJMGRINT_StartWorkerDelayedWithParam(QJMGRINT_CMD_ROLE_SWITCH, delayMs, request);
    } else {
        QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_ROLE_SWITCH, request);
    }
    // Counted when queued. Two requests that doRoleSwitch acts on use up the limit; one that had
    // to wait goes from 1 back to 0 and can be made again.
    ++acl.roleSwitchCount;
}

void doRoleSwitch(const bdAddr& address)
{
    Locked locked;
    Acl* acl = findAcl(address);
    if (acl == nullptr || acl->remoteDevice == nullptr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "ACL not found");
        return;
    }
    // The role may have changed since the request was queued, and only a slave has anything to
    // switch.
    if (acl->role != kRoleSlave) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Nothing to do. Cancel role switch");
        return;
    }
    // Puts the switch off: the pending flag makes a later link or mode event request it again, and
    // the try is given back because no switch was attempted.
    const auto waitFor = [&](const char* why) {
        acl->roleSwitchPending = true;
        if (acl->roleSwitchCount > 0) {
            --acl->roleSwitchCount;
        }
        MGR_LOG(QJLOG_LEVEL_DEBUG, "%s", why);
    };
    bool connecting = false;
    // Another link still being made or cancelled blocks the switch. This link itself does not
    // count.
    for (auto& other : conn.acls) {
        connecting = connecting || (other.get() != acl && (other->state == kLinkConnecting ||
                                                           other->state == kLinkConnectingDisconnecting));
    }
    if (connecting) {
        waitFor("Wait for connecting link to complete");
    } else if (acl->scoUp) {
        waitFor("Wait for any active SCO to go down");
    } else if (acl->sniffMode != 0) {
        // The switch is not tried in sniff mode. The flag is set whatever the status, and the mode
        // change event with mode 0 then requests the switch again.
        const BtStatus status = ME_StopSniff(acl->remoteDevice);
        waitFor("Wait for sniff mode to end");
        if (status == BT_STATUS_PENDING) {
            MGR_LOG(QJLOG_LEVEL_VERBOSE, "ME_StopSniff pending");
        } else {
            MGR_LOG(QJLOG_LEVEL_WARNING, "ME_StopSniff failed");
        }
    } else if (ME_SwitchRole(acl->remoteDevice) == BT_STATUS_PENDING) {
        MGR_LOG(QJLOG_LEVEL_VERBOSE, "ME_SwitchRole pending");
    } else {
        MGR_LOG(QJLOG_LEVEL_WARNING, "ME_SwitchRole failed");
    }
}

void handleCmgrEvent(const StackEvent& event)
{
    // The manager's records are for BR/EDR links, so an event with another address type is stopped
    // before it can touch one.
    if (event.addr.addr[6] != kBrEdr) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Link event of a non BR/EDR address ignored");
        return;
    }
    switch (event.type) {
    case CMEVENT_DATA_LINK_CON_IND:
        handleIncoming(event);
        break;
    case CMEVENT_DATA_LINK_CON_CNF:
        handleConfirm(event);
        break;
    case CMEVENT_DATA_LINK_DIS:
        linkDisconnected(event);
        break;
    default:
        break;
    }
}

void handleConnGlobalEvent(const StackEvent& event)
{
    const uint8_t* a = event.addr.addr;
    if (event.type == BTEVENT_LINK_SUPERV_TIMEOUT_CHANGED) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL LST: %d slots - device: %02X:%02X:%02X:%02X:%02X:%02X", event.lstSlots, a[5],
                a[4], a[3], a[2], a[1], a[0]);
        Locked locked;
        if (Acl* acl = findAcl(event.addr)) {
            acl->lstSlots = event.lstSlots;
        }
        return;
    }
    if (event.type == BTEVENT_MODE_CHANGE) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Currently SNIFF MODE: %s - %d SLOTS", event.mode != 0 ? "On" : "Off",
                event.interval);
        bool supervise = false;
        {
            Locked locked;
            Acl* acl = findAcl(event.addr);
            if (acl == nullptr) {
                return;
            }
            QUENTA_Timeouts& t = settings().timeout;
            // The master sets the supervision timeout, so a link where we are slave is left alone;
            // a timeout of 0 means none is set. With a timeout of 800 slots, interval 780 gives
            // 799 and passes, while 781 gives 800 and raises the timeout to 801.
            if (event.mode != 0 && acl->role == kRoleMaster && acl->lstSlots != 0 &&
                event.interval + 19u >= acl->lstSlots) {
                // This writes the shared setting and not just a value for this link, so links
                // supervised later get the longer timeout too.
                t.LST = static_cast<uint16_t>(event.interval + 20u);
                MGR_LOG(QJLOG_LEVEL_WARNING, "Sniff mode longer/close to LST, setting a longer LST (%d slots)", t.LST);
                supervise = true;
            }
            acl->sniffMode = event.mode;
            // Leaving sniff mode is what a switch put off in doRoleSwitch may have been waiting
            // for.
            if (event.mode == 0 && acl->roleSwitchPending) {
                acl->roleSwitchPending = false;
                MGR_LOG(QJLOG_LEVEL_DEBUG, "Request immediate role switch");
                requestMasterRole(*acl, 0);
            }
        }
        if (supervise) {
            queueSupervision(event.addr);
        }
        return;
    }
    if (event.type != BTEVENT_ROLE_CHANGE) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL role: %s - device: %02X:%02X:%02X:%02X:%02X:%02X", roleText(event.role), a[5], a[4],
            a[3], a[2], a[1], a[0]);
    {
        Locked locked;
        Acl* acl = findAcl(event.addr);
        if (acl != nullptr) {
            acl->role = event.role;
        }
        // A slave role on an authenticated link is answered with a delayed switch request.
        // Otherwise, with a master role wanted and held, the policy is written to keep it.
        if (settings().requestMasterRole && acl != nullptr && acl->authenticated && event.role == kRoleSlave) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "Request delayed role switch");
            requestMasterRole(*acl, kRoleSwitchDelayMs);
        } else if (acl != nullptr && settings().forceMasterRole != 0 && event.role == kRoleMaster) {
            setRoleSwitchPolicy(*acl);
        }
    }
    if (event.role == kRoleMaster || event.role == kRoleSlave) {
        // Queued after the lock has been released, and for a known role only.
        queueSupervision(event.addr);
    }
}

void doReconnect()
{
    // The kit is done with the disconnection once it has run.
    {
        QJOSAL_StackLocked stack;
    }
    Locked locked;
    for (size_t i = 0; i < conn.acls.size(); ++i) {
        Acl& acl = *conn.acls[i];
        BD_ADDR address = kitAddr(acl.addr);
        // While the kit still knows the device, the old link is not fully gone and a new request
        // would meet it. Such a record keeps its state.
        if (acl.state != kLinkDisconnectingReconnect || ME_FindRemoteDeviceP(&address) != nullptr) {
            continue;
        }
        setLinkState(acl, kLinkConnecting);
        // The handler has stayed registered since createAcl, so the link is requested without
        // registering it again.
        const BtStatus status = CMGR_CreateDataLinkEx(&acl.handler, &address);
        if (status == BT_STATUS_SUCCESS || status == BT_STATUS_PENDING) {
            acl.connectTime = QJOSAL_Time();
            continue;
        }
        MGR_LOG(QJLOG_LEVEL_WARNING, "Stack rejected CMGR_CreateDataLinkEx, status %d", status);
        if (pairingWith(acl.addr)) {
            pairingComplete(kReasonAuthFailure, acl.addr);
        }
        // The order is that of a lost link: services first, then the record, which the reference
        // no longer names afterwards.
        serviceOnAclDisconnected(acl, BEC_NO_CONNECTION);
        deleteAcl(acl);
        // deleteAcl has shifted the list under the index, so the loop does not go on.
        return;
    }
}

// True tells the caller that the finished command belonged to a link and has been dealt with. The
// supervision commands are tried first.
bool connCommandComplete(const StackEvent& event)
{
    if (supervisionCommandComplete(event)) {
        return true;
    }
    Locked locked;
    for (auto& acl : conn.acls) {
        if (acl->linkPolicyToken != nullptr && event.token == acl->linkPolicyToken) {
            // A command complete event carries the packet count, two opcode bytes and then the
            // status, so the status is at index 3 and at least four bytes are needed.
            if (event.completingEvent != HCE_COMMAND_COMPLETE || event.errCode != 0 || event.resultLength < 4 ||
                event.result[3] != 0) {
                MGR_LOG(QJLOG_LEVEL_ERROR, "Write Link Policy Settings failed: bad or failed HCI response");
            }
            MGR_LOG(QJLOG_LEVEL_VERBOSE, "Freeing pLinkPolicyCommandToken.");
            // Freed after a failed response too; a token left in place would make
            // setRoleSwitchPolicy report a queued command from then on.
            QJOSAL_Free(acl->linkPolicyToken);
            acl->linkPolicyToken = nullptr;
            if (settings().forceMasterRole != 0) {
                MGR_LOG(QJLOG_LEVEL_DEBUG, "Set role switch policy response received.");
            }
            return true;
        }
    }
    return false;
}

} // namespace quenta::manager

using namespace quenta;

// The application's request to drop a link, refused unless the manager is active. Success means
// that the disconnect was started; its end is told by the disconnect event.
extern "C" QJSTATUS_t QJMGR_ForceDisconnectAcl(const bdAddr* address)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    return manager::forceDisconnectAddress(address);
}
