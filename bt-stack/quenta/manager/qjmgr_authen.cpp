// Pairing and authentication of BR/EDR devices between the stack kit and the application: the
// kit's PIN, passkey and confirmation requests (a fixed PIN answers legacy requests without the
// application; otherwise one QUENTA_EVENT_PAIRING_REQUEST carries the device's name), simple-pairing
// bond requests accepted by a fixed policy, the application's answers and its own starts, and one
// QUENTA_EVENT_PAIRING_COMPLETE per pairing with its result. Every field of the pairing state is
// read and written under the manager lock, whichever thread (worker or application) touches it;
// the lock is released before the kit is answered and before events are raised.

#include <stackkit/me.h>
#include <stackkit/remote.h>

#include <quenta/qjdb.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "quenta/manager/qjmgr_modules.h"

#include <cstdio>
#include <cstring>

namespace quenta::manager {
namespace {

constexpr uint32_t kRepeatedBondMs = 10000;
constexpr uint32_t kBondingNotAllowed = 0x10;
constexpr uint8_t kPinTooLate = 0xF2;
constexpr uint8_t kPinTimeout = 0x02;
constexpr uint8_t kSecurityStore = 2;

PairingState state;
BtHandler securityHandler;

const char* const kMaskedPin = "****";

bdAddr emptyAddress()
{
    bdAddr address{};
    address.addr[6] = kBrEdr;
    return address;
}

const bdAddr& authAddr()
{
    return state.btAuth.request.device;
}

uint32_t method()
{
    return state.btAuth.request.method;
}

void stackPairingHandler(const BtEvent* event)
{
    StackEvent* copy = copyEvent(event);
    if (copy != nullptr) {
        QJMGRINT_StartWorkerWithParam(QJMGRINT_CMD_SECURITY_EVENT, copy);
    }
}

void failedAttempt()
{
    Locked locked;
    state.btAuth.request.method = QUENTA_PAIRING_NONE;
    state.linkAuthPending = false;
    MGR_LOG(QJLOG_LEVEL_WARNING, "Authentication attempt failed");
}

void invalidateOldKey(const bdAddr& address)
{
    if (!settings().markPrevLinkKeyInvalid) {
        return;
    }
    if (address.addr[6] == kBrEdr) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Mark prev linkkey as invalid");
        deleteDeviceInt(address, DeletionReport::None);
    } else {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Mark device to delete upon disconnection");
        markDeleteUponDisconnection(address);
    }
}

// A request of a device while another one pairs: refused, blocked and its link dropped.
void busyRefuse(const bdAddr& address)
{
    QJDB_BlockPairing(&address);
    Locked locked;
    if (Acl* acl = findAcl(address)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Force disconnect the incoming pairing that was internally rejected ");
        forceDisconnectAcl(*acl, kReasonLowResources);
    } else {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Could not find ACL");
    }
}

void pinRequest(const StackEvent& event)
{
    const QUENTA_Settings& s = settings();
    const size_t fixedLength = s.fixedPin != nullptr ? strlen(s.fixedPin) : 0;
    const bdAddr address = event.addr;
    Locked locked;
    if (event.errCode != 0) {
        if (event.errCode == kPinTooLate) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "We were too late to respond with PIN code, send fail");
            state.pinTooLate = true;
        }
        return;
    }
    const bool busy = method() != QUENTA_PAIRING_NONE &&
                      (!sameAddr(authAddr(), address) || (method() != QUENTA_PAIRING_START && method() != QUENTA_PAIRING_PIN));
    if (busy) {
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_WARNING, "Legacy PIN code pairing - busy with other pairing, deny");
        SEC_SetPin(event.remDev, nullptr, 0, 0);
        busyRefuse(address);
        return;
    }
    state.pinPassSent = false;
    state.pinTooLate = false;
    attachAclForPairing(address);
    QUENTA_Authenticate_t& request = state.btAuth.request;
    if (fixedLength == 0) {
        state.btAuth = QUENTA_PairingRequest_t{};
        request.method = QUENTA_PAIRING_PIN;
        request.accept = TRUE;
        request.store = s.defaultStore;
        request.remoteIoCap = 0xFF;
        request.device = address;
        request.reserved = 0;
        state.waitName = true;
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_INFO, "Asking application for legacy PIN code");
        nameSearchStart(address, true);
        return;
    }
    request.method = QUENTA_PAIRING_PIN;
    request.store = s.defaultStore;
    request.accept = TRUE;
    request.device = address;
    snprintf(request.pinPass, sizeof request.pinPass, "%s", s.fixedPin);
    const uint8_t type = static_cast<uint8_t>(s.defaultStore);
    locked.unlock();
    MGR_LOG(QJLOG_LEVEL_INFO, "Fixed legacy PIN code, using: %s", kMaskedPin);
    const BtStatus status =
        SEC_SetPin(event.remDev, reinterpret_cast<const U8*>(s.fixedPin), static_cast<U8>(fixedLength), type);
    locked.lock();
    state.pinPassSent = true;
    if (status == BT_STATUS_SUCCESS) {
        return;
    }
    if (Acl* acl = findAcl(address)) {
        acl->authHold = false;
        if (acl->stackAttached) {
            CMGR_RemoveDataLink(&acl->handler);
            acl->stackAttached = false;
            MGR_LOG(QJLOG_LEVEL_WARNING, "Detaching from this ACL since pairing failed: %d", status);
        }
    }
    request.method = QUENTA_PAIRING_NONE;
    state.linkAuthPending = false;
}

void sspRequest(const StackEvent& event)
{
    const bdAddr address = event.addr;
    const uint32_t requested = event.type == BTEVENT_PASS_KEY_REQ         ? QUENTA_PAIRING_PASSKEY_ENTRY
                               : event.type == BTEVENT_CONFIRM_NUMERIC_REQ ? QUENTA_PAIRING_NUMERIC_COMPARISON
                                                                           : QUENTA_PAIRING_PASSKEY_DISPLAY;
    const char* what = requested == QUENTA_PAIRING_PASSKEY_ENTRY        ? "SSP pairing by comparing pass key"
                       : requested == QUENTA_PAIRING_NUMERIC_COMPARISON ? "SSP pairing by confirming pass key"
                                                                        : "SSP pairing by displaying pass key";
    {
        Locked locked;
        if (event.errCode != 0) {
            locked.unlock();
            MGR_LOG(QJLOG_LEVEL_WARNING, "SSP failed");
            return;
        }
        if (method() == QUENTA_PAIRING_NONE || (method() == QUENTA_PAIRING_START && sameAddr(authAddr(), address))) {
            MGR_LOG(QJLOG_LEVEL_INFO, "%s", what);
            if (requested != QUENTA_PAIRING_PASSKEY_DISPLAY) {
                state.pinPassSent = false;
            }
            QUENTA_Authenticate_t& request = state.btAuth.request;
            request.method = requested;
            request.accept = TRUE;
            attachAclForPairing(address);
            request.store = settings().defaultStore;
            request.remoteIoCap = SEC_GetRemoteIoCapabilities(event.remDev);
            request.device = address;
            snprintf(request.pinPass, sizeof request.pinPass, "%06u", static_cast<unsigned>(event.numeric % 1000000u));
            state.waitName = true;
            locked.unlock();
            nameSearchStart(address, true);
            return;
        }
    }
    MGR_LOG(QJLOG_LEVEL_WARNING, "%s - busy with other pairing, deny", what);
    if (requested != QUENTA_PAIRING_PASSKEY_DISPLAY) {
        SEC_UserConfirm(event.remDev, FALSE, 0);
    }
    busyRefuse(address);
}

void bondRequest(const StackEvent& event)
{
    const bdAddr address = event.addr;
    if (SEC_GetSimplePairingMode() != 1) {
        MGR_LOG(QJLOG_LEVEL_INFO, "BTEVENT_BOND_REQ PIN code request is always denied");
        SEC_SetPin(event.remDev, nullptr, 0, 0);
        return;
    }
    Locked locked;
    if (!event.keyReplace) {
        const uint32_t now = QJOSAL_Time();
        if (state.lastBondTime != 0 && now != state.lastBondTime && now - state.lastBondTime < kRepeatedBondMs &&
            sameAddr(address, authAddr())) {
            locked.unlock();
            MGR_LOG(QJLOG_LEVEL_WARNING, "BTEVENT_BOND_REQ SSP repeated bonding - Reject to avoid endless loop");
            SEC_UserConfirm(event.remDev, FALSE, 0);
            return;
        }
        state.lastBondTime = now;
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_INFO, "BTEVENT_BOND_REQ SSP new bonding - we automatically accept request");
        SEC_UserConfirm(event.remDev, TRUE, kSecurityStore);
        return;
    }
    const bool replace = state.allowKeyReplace;
    locked.unlock();
    if (replace) {
        MGR_LOG(QJLOG_LEVEL_INFO, "BTEVENT_BOND_REQ SSP key replace - request accepted");
        deleteDeviceInt(address, DeletionReport::None);
        SEC_UserConfirm(event.remDev, TRUE, kSecurityStore);
    } else {
        MGR_LOG(QJLOG_LEVEL_INFO, "BTEVENT_BOND_REQ SSP key replace - request denied");
        SEC_UserConfirm(event.remDev, FALSE, 0);
    }
}

// Under the lock: the completion belongs to the pairing in progress or to the last just works
// pairing.
bool endsThisPairing(const bdAddr& address)
{
    return pairingWith(address) || (method() == QUENTA_PAIRING_NONE && sameAddr(address, state.justWorksAddr));
}

void endAndRelease(uint8_t error, const bdAddr& address)
{
    pairingComplete(error, address);
    if (Acl* acl = findAcl(address)) {
        acl->authHold = false;
        checkAclConnectionAndDisconnect(*acl);
    }
}

void pairingCompleteEvent(const StackEvent& event)
{
    const uint8_t latest = ME_GetLatestHciAuthErrCode();
    MGR_LOG(QJLOG_LEVEL_INFO, "Pairing complete");
    MGR_LOG(QJLOG_LEVEL_INFO, "Error code from latest authentication: 0x%02X", latest);
    Locked locked;
    if (endsThisPairing(event.addr)) {
        endAndRelease(latest == BEC_NOT_AVAILABLE ? event.errCode : latest, event.addr);
    }
}

void authenticationDone(const StackEvent& event)
{
    const uint8_t latest = ME_GetLatestHciAuthErrCode();
    MGR_LOG(QJLOG_LEVEL_INFO, "Authentication done: %d", event.errCode);
    MGR_LOG(QJLOG_LEVEL_INFO, "Error from latest authentication: %d", latest);
    Locked locked;
    if (endsThisPairing(event.addr)) {
        MGR_LOG(QJLOG_LEVEL_INFO, "Exit from pairing");
        MGR_LOG(QJLOG_LEVEL_INFO, "Error: %d", event.errCode);
        endAndRelease(latest == BEC_NOT_AVAILABLE ? kReasonAuthFailure : latest, event.addr);
        return;
    }
    if (event.errCode == kReasonAuthFailure && sameAddr(event.addr, authAddr())) {
        MGR_LOG(QJLOG_LEVEL_INFO, "Exit from pairing");
        MGR_LOG(QJLOG_LEVEL_INFO, "Error: %d", event.errCode);
        Acl* acl = findAcl(event.addr);
        if (acl == nullptr) {
            return;
        }
        acl->authHold = false;
        if (settings().markPrevLinkKeyInvalid && (acl->state == kLinkConnected || acl->state == kLinkDisconnectingTo)) {
            MGR_LOG(QJLOG_LEVEL_INFO, "Mark prev linkkey as invalid, force disconnecting");
            forceDisconnectAcl(*acl, kReasonAuthFailure);
        } else {
            MGR_LOG(QJLOG_LEVEL_INFO, "ACL state (%s), no action needed", linkStateToStr(acl->state));
        }
    }
}

void crossTransportKey(const StackEvent& event)
{
    MGR_LOG(QJLOG_LEVEL_INFO, "BTEVENT_CROSS_TRANS_KEY");
    MGR_LOG(QJLOG_LEVEL_INFO, "Connected regards " ADDR_FMT ", link key type: %02X, paired: %s", ADDR_ARGS(event.addr),
            event.keyType, event.errCode == 0 ? "yes" : "no");
    if (event.addr.addr[6] == kBrEdr) {
        for (uint32_t i = 0;; ++i) {
            const auto* record = static_cast<const QJDB_DeviceRecord_t*>(QJDB_ReadRecordIndex(QJDB_RECORD_DEVICE, i));
            if (record == nullptr) {
                break;
            }
            if (memcmp(record->bdAddr.addr, event.addr.addr, 6) == 0 && record->bdAddr.addr[6] == 0) {
                char name[QJDB_NAME_BYTES];
                snprintf(name, sizeof name, "%s", record->name);
                QJDB_UpdateName(&event.addr, name);
                MGR_LOG(QJLOG_LEVEL_INFO, "Name derived from LE record");
                break;
            }
        }
    }
    QUENTA_CrossTransportKey_t record{event.addr, 0};
    raise(QUENTA_EVENT_CROSS_TRANSPORT_KEY, QUENTA_FID_NONE, &record, sizeof record);
}

void resetSsp()
{
    state.btAuth.request.accept = FALSE;
    state.initiated = false;
    state.sspPairing = false;
    state.justWorksAddr = emptyAddress();
}

// The application starts a pairing (method 1) while none is in progress; gives the manager lock
// back.
QJSTATUS_t startPairing(const QUENTA_Authenticate_t& answer, Locked& locked)
{
    const bdAddr device = answer.device;
    QUENTA_Authenticate_t& request = state.btAuth.request;
    request.method = QUENTA_PAIRING_START;
    request.accept = TRUE;
    request.store = answer.store;
    request.device = device;
    state.initiated = true;
    state.sspPairing = true;
    state.pinPassSent = false;
    state.pinTooLate = false;
    state.waitName = false;
    QJDB_UnblockPairing(&device);
    QJSTATUS_t status = QJSTATUS_OK;
    Acl* acl = findAcl(device);
    if (acl == nullptr) {
        QJDB_SetPendingPairing(&device);
        MGR_LOG(QJLOG_LEVEL_INFO, "No ACL, Try to connect to the device...");
        acl = createAcl(device, true);
        if (acl != nullptr) {
            acl->authHold = true;
        } else {
            status = QJSTATUS_ERROR;
        }
        locked.unlock();
    } else {
        if (acl->state == kLinkDisconnectingTo) {
            setLinkState(*acl, kLinkConnected);
        }
        switch (acl->state) {
        case kLinkConnected: {
            MGR_LOG(QJLOG_LEVEL_INFO, "Already connected, continue initiated pairing");
            acl->authHold = true;
            const bool remote = acl->remoteDevice != nullptr;
            locked.unlock();
            if (!remote) {
                status = QJSTATUS_NO_CONNECTION;
                break;
            }
            invalidateOldKey(device);
            locked.lock();
            Acl* link = findAcl(device);
            status = link != nullptr ? QJUTILS_ConvertBlueSdkStatus(authenticateLink(*link)) : QJSTATUS_NO_CONNECTION;
            locked.unlock();
            break;
        }
        case kLinkConnecting:
        case kLinkDisconnectingReconnect:
            acl->authHold = true;
            locked.unlock();
            break;
        case kLinkDisconnecting:
            setLinkState(*acl, kLinkDisconnectingReconnect);
            acl->authHold = true;
            locked.unlock();
            break;
        default:
            status = QJSTATUS_ERROR;
            locked.unlock();
            break;
        }
    }
    if (status != QJSTATUS_OK) {
        failedAttempt();
    }
    return status;
}

// The application cancels or answers the request in progress; gives the manager lock back.
QJSTATUS_t answerRequest(const QUENTA_Authenticate_t& answer, Locked& locked)
{
    const bdAddr device = answer.device;
    const uint32_t inProgress = method();
    const bool matches = inProgress != QUENTA_PAIRING_NONE && sameAddr(device, authAddr());
    if (!answer.accept && matches &&
        (inProgress == QUENTA_PAIRING_START || (state.pinPassSent && answer.method >= QUENTA_PAIRING_PIN))) {
        invalidateOldKey(device);
        QJDB_BlockPairing(&device);
        state.btAuth.request.accept = FALSE;
        if (Acl* acl = findAcl(device)) {
            MGR_LOG(QJLOG_LEVEL_INFO, "Rejecting pairing %s PIN/PASS sent", state.pinPassSent ? "after" : "before");
            acl->authHold = false;
            if (acl->state == kLinkConnecting) {
                MGR_LOG(QJLOG_LEVEL_INFO, "Pairing ACL is being connected, abort ACL");
                abortAcl(*acl);
            } else if (acl->state == kLinkConnected || acl->state == kLinkDisconnectingTo) {
                MGR_LOG(QJLOG_LEVEL_INFO, "Pairing ACL is connected/about to be disconnect, force disconnect ACL");
                forceDisconnectAcl(*acl, kReasonAuthFailure);
            } else {
                MGR_LOG(QJLOG_LEVEL_INFO, "ACL state (%s), no action needed", linkStateToStr(acl->state));
            }
        } else if (device.addr[6] == kBrEdr) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Could not find ACL");
        }
        locked.unlock();
        return QJSTATUS_OK;
    }
    if (!matches || inProgress < QUENTA_PAIRING_PIN) {
        locked.unlock();
        return QJSTATUS_NOT_ALLOWED;
    }
    if (answer.method != inProgress && answer.accept) {
        locked.unlock();
        return QJSTATUS_NOT_ALLOWED;
    }
    const bool accept = answer.accept != FALSE;
    if (answer.method != inProgress || !accept) {
        MGR_LOG(QJLOG_LEVEL_INFO, "Rejecting pairing, method %d", static_cast<int>(inProgress));
        invalidateOldKey(device);
        QJDB_BlockPairing(&device);
    }
    if (inProgress == QUENTA_PAIRING_PASSKEY_DISPLAY ||
        (inProgress != QUENTA_PAIRING_PIN && inProgress != QUENTA_PAIRING_PASSKEY_ENTRY &&
         inProgress != QUENTA_PAIRING_NUMERIC_COMPARISON)) {
        locked.unlock();
        return QJSTATUS_NOT_ALLOWED;
    }
    locked.unlock();
    BD_ADDR kit = kitAddr(device);
    BtRemoteDevice* remote = ME_FindRemoteDeviceP(&kit);
    if (remote == nullptr) {
        return QJSTATUS_NO_CONNECTION;
    }
    locked.lock();
    state.btAuth.request.accept = accept ? TRUE : FALSE;
    locked.unlock();
    const uint8_t type = static_cast<uint8_t>(answer.store);
    const size_t length = accept ? strnlen(answer.pinPass, QUENTA_AUTH_INFO_SIZE) : 0;
    const U8* text = accept ? reinterpret_cast<const U8*>(answer.pinPass) : nullptr;
    BtStatus status = BT_STATUS_FAILED;
    switch (inProgress) {
    case QUENTA_PAIRING_PASSKEY_ENTRY:
        status = SEC_SetPassKey(remote, text, static_cast<U8>(length), type);
        break;
    case QUENTA_PAIRING_NUMERIC_COMPARISON:
        status = SEC_UserConfirm(remote, accept ? TRUE : FALSE, type);
        break;
    default:
        MGR_LOG(QJLOG_LEVEL_INFO, "Sending legacy PIN response: %s", accept ? kMaskedPin : "Reject");
        status = SEC_SetPin(remote, text, static_cast<U8>(length), type);
        if (status == BT_STATUS_SUCCESS && !accept) {
            pairingComplete(kReasonAuthFailure, device);
        }
        break;
    }
    locked.lock();
    state.pinPassSent = true;
    locked.unlock();
    if (!accept && inProgress != QUENTA_PAIRING_PIN && status == BT_STATUS_SUCCESS) {
        MGR_LOG(QJLOG_LEVEL_INFO, "Rejecting SSP or LE, workaround to disconnect directly");
        locked.lock();
        if (Acl* acl = findAcl(device)) {
            acl->authHold = false;
            if (acl->state == kLinkConnected || acl->state == kLinkDisconnectingTo) {
                forceDisconnectAcl(*acl, kReasonAuthFailure);
            } else {
                MGR_LOG(QJLOG_LEVEL_INFO, "ACL state (%s), no action needed", linkStateToStr(acl->state));
            }
        } else {
            MGR_LOG(QJLOG_LEVEL_INFO, "No ACL, connection , no action needed");
        }
        locked.unlock();
        return QJSTATUS_OK;
    }
    const QJSTATUS_t result = QJUTILS_ConvertBlueSdkStatus(status);
    if (result != QJSTATUS_OK) {
        failedAttempt();
    }
    return result;
}

} // namespace

PairingState& pairing()
{
    return state;
}

void authenInit()
{
    state.btAuth = QUENTA_PairingRequest_t{};
    state.waitName = false;
    state.linkAuthPending = false;
    state.justWorksAddr = emptyAddress();
    state.lastBondTime = 0;
    state.initiated = false;
    securityHandler = BtHandler{};
    securityHandler.callback = stackPairingHandler;
    SEC_RegisterPairingHandler(&securityHandler);
    SEC_RegisterAuthorizeHandler(&securityHandler);
}

bool pairingWith(const bdAddr& address)
{
    Locked locked;
    return method() != QUENTA_PAIRING_NONE && sameAddr(authAddr(), address);
}

bool remotePairingWith(const bdAddr& address)
{
    Locked locked;
    return method() >= QUENTA_PAIRING_PIN && !state.initiated && sameAddr(authAddr(), address);
}

void handleSecurityEvent(const StackEvent& event)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Security event: %d", event.type);
    switch (event.type) {
    case BTEVENT_PIN_REQ:
        pinRequest(event);
        break;
    case BTEVENT_PAIRING_COMPLETE:
        pairingCompleteEvent(event);
        break;
    case BTEVENT_AUTH_COMPLETE:
        authenticationDone(event);
        break;
    case BTEVENT_PASS_KEY_REQ:
    case BTEVENT_CONFIRM_NUMERIC_REQ:
    case BTEVENT_DISPLAY_NUMERIC_IND:
        sspRequest(event);
        break;
    case BTEVENT_BOND_REQ:
        bondRequest(event);
        break;
    case BTEVENT_CROSS_TRANS_KEY:
        crossTransportKey(event);
        break;
    case BTEVENT_AUTHORIZATION_REQ:
        authorHandleRequest(event.errCode, event.addr, event.serviceId);
        break;
    default:
        break;
    }
}

void simplePairingComplete(const StackEvent& event)
{
    if (SEC_GetBondingMode() == kBondingNotAllowed) {
        return;
    }
    MGR_LOG(QJLOG_LEVEL_INFO, "SSP pairing complete: %d", event.errCode);
    {
        Locked locked;
        state.sspPairing = true;
        if (method() == QUENTA_PAIRING_NONE) {
            MGR_LOG(QJLOG_LEVEL_INFO, "Not in pairing mode, this is a just works pairing");
            if (event.errCode == 0) {
                state.justWorksAddr = event.addr;
                return;
            }
        } else if (event.errCode == 0 || !sameAddr(authAddr(), event.addr)) {
            return;
        }
    }
    pairingComplete(event.errCode, event.addr);
}

void handleAuthenticatedEvent(const StackEvent& event)
{
    const uint8_t latest = ME_GetLatestHciAuthErrCode();
    MGR_LOG(QJLOG_LEVEL_INFO, "BTEVENT_AUTHENTICATED");
    MGR_LOG(QJLOG_LEVEL_INFO, "Error from latest authentication: %d", latest);
    if ((event.errCode == kReasonAuthFailure || event.errCode == BEC_KEY_MISSING) && db::coreRecordExists(&event.addr)) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Link key not valid or pairing not allowed, consider repairing!");
        if (settings().markPrevLinkKeyInvalid) {
            MGR_LOG(QJLOG_LEVEL_WARNING, "Mark prev linkkey as invalid");
            deleteDeviceInt(event.addr, DeletionReport::None);
        }
        bdAddr record = event.addr;
        raise(QUENTA_EVENT_LINK_KEY_INVALID, QUENTA_FID_NONE, &record, sizeof record);
    }
    {
        Locked locked;
        if (endsThisPairing(event.addr)) {
            endAndRelease(latest == BEC_NOT_AVAILABLE ? event.errCode : latest, event.addr);
        }
    }
    // A failed authentication leaves the link as it was.
    if (event.errCode == 0) {
        authenticated(event.addr);
    }
}

QJSTATUS_t authenticate(const QUENTA_Authenticate_t& answer)
{
    Locked locked;
    if (answer.method == QUENTA_PAIRING_START && method() == QUENTA_PAIRING_NONE) {
        return startPairing(answer, locked);
    }
    return answerRequest(answer, locked);
}

void pairingComplete(uint8_t error, const bdAddr& address)
{
    if (error != 0) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Pairing complete, 0x%02X", error);
    }
    QJDB_SetPendingPairing(nullptr);
    const QUENTA_Settings& s = settings();
    QUENTA_PairingComplete_t record{};
    record.addr = address;
    Locked locked;
    if (Acl* acl = findAcl(address)) {
        if (!state.btAuth.request.accept) {
            acl->blockCheckCount = 0;
        }
        acl->authHold = false;
        if (acl->stackAttached) {
            MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL attached will be disconnected as normal when ACL is unused");
        }
    }
    const bool tracked = method() != QUENTA_PAIRING_NONE && sameAddr(authAddr(), address);
    if (!tracked) {
        record.method = QUENTA_PAIRING_AUTOMATIC;
        record.store = s.defaultStore;
        record.result = QJMGRAUTHEN_PairingResult(error, QUENTA_PAIRING_NONE, FALSE, s.csrWorkaroundSspResult, FALSE);
        serviceRenewConnecting();
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_INFO, "Pairing without user interaction complete");
    } else {
        const uint32_t inProgress = method();
        record.addr = authAddr();
        record.store = state.btAuth.request.store;
        record.method = inProgress == QUENTA_PAIRING_START && error == 0
                            ? (state.sspPairing ? QUENTA_PAIRING_AUTOMATIC : QUENTA_PAIRING_STARTED_DONE)
                            : inProgress;
        record.result = QJMGRAUTHEN_PairingResult(error, inProgress, state.btAuth.request.accept,
                                                  s.csrWorkaroundSspResult, state.pinTooLate ? TRUE : FALSE);
        state.btAuth.request.method = QUENTA_PAIRING_NONE;
        state.linkAuthPending = false;
        serviceRenewConnecting();
        locked.unlock();
        MGR_LOG(QJLOG_LEVEL_INFO, "Pairing complete, errCode: 0x%02X, sending event", error);
    }
    if (address.addr[6] != kBrEdr) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "Calling QJMGRAUTHEN_PairingComplete with wrong device type for " ADDR_FMT,
                ADDR_ARGS(address));
    }
    const bool paired = record.result == QUENTA_PAIRING_RESULT_OK && address.addr[6] == kBrEdr;
    if (paired && QJDB_RecordCreate(&address) == 1) {
        MGR_LOG(QJLOG_LEVEL_INFO, "Created device record for paired device");
    }
    record.name = nameToDb(address);
    record.cod = codOf(address);
    if (record.result == QUENTA_PAIRING_RESULT_OK && record.cod != kNoCod) {
        if (QJDB_DeviceRecord_t* stored = QJDB_ReadRecordLock(&address)) {
            if (stored->classOfDevice != record.cod) {
                stored->classOfDevice = record.cod;
                QJDB_UpdateRecordRelease(stored);
            } else {
                QJDB_RecordRelease(stored);
            }
        }
    }
    uint32_t fid = QUENTA_FID_NONE;
    {
        Locked locked;
        fid = state.initiated ? QUENTA_FID_AUTHENTICATE : QUENTA_FID_NONE;
    }
    raiseHandingOver(QUENTA_EVENT_PAIRING_COMPLETE, fid, &record, sizeof record, {record.name});
    {
        Locked locked;
        if (sameAddr(address, authAddr()) || sameAddr(address, state.justWorksAddr)) {
            resetSsp();
        }
    }
    if (paired) {
        authenticated(address);
    }
}

void authenticated(const bdAddr& address)
{
    Locked locked;
    Acl* acl = findAcl(address);
    if (acl == nullptr) {
        MGR_LOG(QJLOG_LEVEL_INFO, "ACL %s", "not found");
        return;
    }
    if (acl->authenticated) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL %s", "already authenticated");
        return;
    }
    MGR_LOG(QJLOG_LEVEL_INFO, "ACL to " ADDR_FMT " is authenticated", ADDR_ARGS(address));
    acl->authenticated = true;
    state.lastBondTime = 0;
    if (settings().requestMasterRole && address.addr[6] == kBrEdr && acl->role == kRoleSlave) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Request delayed role switch");
        requestMasterRole(*acl, kRoleSwitchDelayMs);
    }
}

BtStatus authenticateLink(Acl& acl)
{
    state.linkAuthPending = true;
    if (acl.remoteDevice == nullptr) {
        return BT_STATUS_FAILED;
    }
    return SEC_AuthenticateLinkEx(&securityHandler, acl.remoteDevice, 0);
}

void raisePairingRequest(char* name)
{
    QUENTA_PairingRequest_t record{};
    uint32_t fid = QUENTA_FID_NONE;
    {
        Locked locked;
        const bdAddr address = authAddr();
        state.btAuth.name = name;
        state.btAuth.request.cod = codOf(address);
        BD_ADDR kit = kitAddr(address);
        const BtRemoteDevice* remote = ME_FindRemoteDeviceP(&kit);
        const uint8_t auth = remote != nullptr ? remote->authState : 0;
        state.btAuth.authStateFlag = auth == 3 || auth == 7 || auth == 9 || auth == 11 ? TRUE : FALSE;
        record = state.btAuth;
        state.btAuth.name = nullptr;
        state.waitName = false;
        fid = state.initiated ? QUENTA_FID_AUTHENTICATE : QUENTA_FID_NONE;
    }
    raiseHandingOver(QUENTA_EVENT_PAIRING_REQUEST, fid, &record, sizeof record, {record.name});
}

void nameResultForPairing(const StackEvent& event)
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Name result: %d", event.errCode);
    bool failed = false;
    {
        Locked locked;
        if (method() == QUENTA_PAIRING_START && !state.linkAuthPending && sameAddr(event.addr, authAddr())) {
            Acl* acl = findAcl(authAddr());
            if (acl == nullptr || acl->state != kLinkConnected) {
                failed = true;
            } else {
                MGR_LOG(QJLOG_LEVEL_INFO, "Connected, continue initiated pairing");
                invalidateOldKey(acl->addr);
                QJDB_SetPendingPairing(nullptr);
                const BtStatus status = authenticateLink(*acl);
                if (status != BT_STATUS_PENDING) {
                    MGR_LOG(QJLOG_LEVEL_WARNING, "Failed to initiate pairing, BT status: %d", status);
                    acl->authHold = false;
                    checkAclConnectionAndDisconnect(*acl);
                    failed = true;
                }
            }
        }
    }
    if (failed) {
        pairingComplete(kPinTimeout, event.addr);
    }
    nameSearchComplete(event);
}

void allowKeyReplaceOnPairing(bool allow)
{
    MGR_LOG(QJLOG_LEVEL_INFO, "AllowKeyReplaceOnPairing set to=[%d]", allow ? 1 : 0);
    Locked locked;
    state.allowKeyReplace = allow;
}

} // namespace quenta::manager

using namespace quenta;

extern "C" {

uint32_t QJMGRAUTHEN_PairingResult(uint8_t error, uint32_t method, Boolean accept, Boolean csrWorkaround,
                                   Boolean pinTooLate)
{
    enum Column { kNone, kStarted, kPin, kSsp };
    const Column column = method == QUENTA_PAIRING_START ? kStarted
                          : method == QUENTA_PAIRING_PIN ? kPin
                          : method >= QUENTA_PAIRING_PASSKEY_ENTRY && method <= QUENTA_PAIRING_PASSKEY_DISPLAY
                              ? kSsp
                              : kNone;
    const bool a = accept != FALSE;
    const uint32_t refusedOrFailed = a ? QUENTA_PAIRING_RESULT_FAILED : QUENTA_PAIRING_RESULT_REFUSED_LOCALLY;
    switch (error) {
    case 0x00:
        return a || column == kNone ? QUENTA_PAIRING_RESULT_OK
               : column == kPin     ? QUENTA_PAIRING_RESULT_FAILED
                                    : QUENTA_PAIRING_RESULT_REFUSED_LOCALLY;
    case 0x02:
    case 0x04:
        return column == kPin && pinTooLate ? QUENTA_PAIRING_RESULT_FAILED : QUENTA_PAIRING_RESULT_UNREACHABLE;
    case 0x05:
        switch (column) {
        case kNone:
            return QUENTA_PAIRING_RESULT_AUTH_FAILED;
        case kStarted:
            return QUENTA_PAIRING_RESULT_FAILED;
        case kPin:
            return a ? QUENTA_PAIRING_RESULT_WRONG_PIN : QUENTA_PAIRING_RESULT_FAILED;
        case kSsp:
            return a ? QUENTA_PAIRING_RESULT_AUTH_FAILED : QUENTA_PAIRING_RESULT_REFUSED_LOCALLY;
        }
        break;
    case 0x08:
        return column == kStarted || (column == kPin && pinTooLate) ? QUENTA_PAIRING_RESULT_FAILED
                                                                    : QUENTA_PAIRING_RESULT_UNREACHABLE;
    case 0x0E:
        return column == kPin ? QUENTA_PAIRING_RESULT_REFUSED_SECURITY
               : column == kSsp ? refusedOrFailed
                                : QUENTA_PAIRING_RESULT_FAILED;
    case 0x13:
        return column == kStarted || column == kPin ? QUENTA_PAIRING_RESULT_FAILED
               : csrWorkaround                      ? QUENTA_PAIRING_RESULT_AUTH_FAILED
                                                    : QUENTA_PAIRING_RESULT_UNREACHABLE;
    case 0x18:
        return column == kStarted ? QUENTA_PAIRING_RESULT_FAILED : QUENTA_PAIRING_RESULT_NOT_ALLOWED;
    case 0x22:
        return column == kPin ? QUENTA_PAIRING_RESULT_PIN_TIMEOUT
               : column == kSsp ? refusedOrFailed
                                : QUENTA_PAIRING_RESULT_FAILED;
    default:
        break;
    }
    return column == kSsp ? refusedOrFailed : QUENTA_PAIRING_RESULT_FAILED;
}

QJSTATUS_t QJMGR_Authenticate(const QUENTA_Authenticate_t* answer)
{
    if (!QJMGR_IsStateActive()) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (!QJ_CHECK(manager::kModule, answer != nullptr, "pAuthenticate")) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    return manager::authenticate(*answer);
}

} // extern "C"
