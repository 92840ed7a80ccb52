// Pairing and authentication with the simulated phones, as the kit's security layer runs them.
// A link is authenticated with the key stored through the host's device records when there is
// one (it fails with "PIN or key missing" when the phone no longer has it); otherwise the two sides
// pair: simple pairing by the association model that their IO capabilities select (numeric
// comparison, passkey entry, passkey display, just works, as the Bluetooth Core specification's
// table gives them), or legacy pairing with a PIN. The host answers through SEC_SetPin,
// SEC_SetPassKey and SEC_UserConfirm, the phone's scripted user after its delay; a pairing that
// either side leaves unanswered for 30 s fails with the LMP response timeout.

#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/ddb.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>
#include <stackkit/security.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace stackkit {
namespace {

constexpr U32 kPairingTimeoutMs = 30000;
constexpr U8 kKeyCombination = 0;
constexpr U8 kKeyUnauthenticatedP192 = 4;
constexpr U8 kKeyAuthenticatedP192 = 5;
constexpr U8 kKeyUnauthenticatedP256 = 7;
constexpr U8 kKeyAuthenticatedP256 = 8;
constexpr U8 kAuthStateAuthenticating = 3;
constexpr U8 kAuthStateAuthenticated = 7;

std::vector<BtHandler*> pairingHandlers;
std::vector<BtHandler*> authorizeHandlers;
U8 latestAuthError = BEC_NOT_AVAILABLE;

void reportSecurity(U8 type, U8 errCode, PhoneSim& phone, BtRemoteInfo& info)
{
    info.remDev = &phone.dev;
    info.bdAddr = phone.dev.bdAddr;
    BtEvent event{};
    event.eType = type;
    event.errCode = errCode;
    event.p.remote = &info;
    for (BtHandler* handler : std::vector<BtHandler*>(pairingHandlers)) {
        if (handler->callback != nullptr) {
            handler->callback(&event);
        }
    }
}

void addr7(const PhoneSim& phone, U8 out[7])
{
    std::memcpy(out, phone.cfg.addr, 6);
    out[6] = 0x20;
}

bool storedKey(const PhoneSim& phone, BtDeviceRecord& record)
{
    U8 address[7];
    addr7(phone, address);
    if (phone.keyDeletionPending && std::memcmp(phone.keyDeletionAddr, address, 7) == 0) {
        return false;
    }
    return DDB_FindRecord(address, &record) == 0;
}

bool simplePairing(const PairingKind kind)
{
    return kind == PairingKind::PassKeyEntry || kind == PairingKind::Confirm || kind == PairingKind::Display ||
           kind == PairingKind::JustWorks;
}

U8 newKeyType(const PhoneSim& phone, PairingKind kind)
{
    if (kind == PairingKind::Pin) {
        return kKeyCombination;
    }
    const bool p256 = phone.cfg.secureConnections && SEC_GetSecureConnectionMode() == 1;
    if (kind == PairingKind::JustWorks) {
        return p256 ? kKeyUnauthenticatedP256 : kKeyUnauthenticatedP192;
    }
    return p256 ? kKeyAuthenticatedP256 : kKeyAuthenticatedP192;
}

void finish(PhoneSim& phone, U8 error)
{
    Pairing& p = phone.pairing;
    const PairingKind kind = p.kind;
    EvmCancelTimer(&p.timeout);
    EvmCancelTimer(&p.user);
    p.kind = PairingKind::None;
    ++phone.pairingGeneration;
    latestAuthError = error;
    U8 keyType = kKeyCombination;
    if (kind == PairingKind::StoredKey) {
        BtDeviceRecord record{};
        if (storedKey(phone, record)) {
            keyType = record.keyType;
        }
        if (error == 0) {
            ++phone.stats.authentications;
        }
    } else if (error == 0) {
        keyType = newKeyType(phone, kind);
        for (U8& byte : phone.key) {
            byte = static_cast<U8>(OS_Rand());
        }
        phone.hasKey = true;
        ++phone.stats.pairings;
        BtDeviceRecord record{};
        addr7(phone, record.bdAddr);
        record.trusted = 1;
        std::memcpy(record.linkKey, phone.key, 16);
        record.keyType = keyType;
        // A key stored while an older one waited for its deletion replaces that one.
        phone.keyDeletionPending = false;
        DDB_AddRecord(&record);
        rememberDevice(phone.cfg.addr);
    }
    BtRemoteInfo info{};
    if (simplePairing(kind)) {
        reportRemote(BTEVENT_SIMPLE_PAIRING_COMPLETE, error, phone, info);
    }
    if (kind != PairingKind::StoredKey) {
        BtRemoteInfo done{};
        reportSecurity(BTEVENT_PAIRING_COMPLETE, error, phone, done);
    }
    phone.dev.authState = error == 0 ? kAuthStateAuthenticated : 0;
    BtRemoteInfo authenticated{};
    reportRemote(BTEVENT_AUTHENTICATED, error, phone, authenticated);
    if (error == 0) {
        BtRemoteInfo encryption{};
        encryption.encryptMode = keyType == kKeyUnauthenticatedP256 || keyType == kKeyAuthenticatedP256 ? 2 : 1;
        encryption.keySize = ME_GetMaximumEncryptKeySize();
        encryption.keyType = keyType;
        phone.dev.encryptMode = encryption.encryptMode;
        reportRemote(BTEVENT_ENCRYPTION_CHANGE, 0, phone, encryption);
    }
}

struct Finishing {
    PhoneSim* phone;
    U32 generation;
    U8 error;
};

// The controller ends the pairing after the answer that decided it, in a later pass.
void finishLater(PhoneSim& phone, U8 error)
{
    postOwnedWork(
        [](void* context) {
            std::unique_ptr<Finishing> f(static_cast<Finishing*>(context));
            std::lock_guard<std::recursive_mutex> lock(phonesMutex());
            for (auto& phone : phones()) {
                if (phone.get() == f->phone && phone->pairingGeneration == f->generation &&
                    phone->pairing.kind != PairingKind::None) {
                    finish(*phone, f->error);
                }
            }
        },
        [](void* context) { delete static_cast<Finishing*>(context); },
        new Finishing{&phone, phone.pairingGeneration, error});
}

void decide(PhoneSim& phone)
{
    Pairing& p = phone.pairing;
    const bool localRefused = p.localAnswered && !p.localAccepted;
    const bool phoneRefused = p.phoneAnswered && !p.phoneAccepted;
    if (localRefused || phoneRefused) {
        finishLater(phone, p.kind == PairingKind::Pin && localRefused ? BEC_KEY_MISSING : BEC_AUTHENTICATE_FAILURE);
        return;
    }
    if (!p.localAnswered || !p.phoneAnswered) {
        return;
    }
    bool matches = true;
    if (p.kind == PairingKind::Pin) {
        matches = std::strcmp(p.enteredPin, phone.cfg.pin) == 0;
    } else if (p.kind == PairingKind::PassKeyEntry) {
        matches = p.enteredPassKey == phone.cfg.passKey;
    }
    finishLater(phone, matches ? 0 : BEC_AUTHENTICATE_FAILURE);
}

void timedOut(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    if (phone.pairing.kind != PairingKind::None) {
        phone.pairingTimedOut = true;
        finish(phone, BEC_LMP_RESPONSE_TIMEOUT);
    }
}

void phoneUserAnswers(PhoneSim& phone, bool accept)
{
    Pairing& p = phone.pairing;
    if (p.kind == PairingKind::None || p.phoneAnswered) {
        return;
    }
    p.phoneAnswered = true;
    p.phoneAccepted = accept;
    decide(phone);
}

void userTimer(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    phoneUserAnswers(phone, phone.cfg.user == STACKKIT_USER_ACCEPT);
}

void askPhoneUser(PhoneSim& phone)
{
    if (phone.cfg.user != STACKKIT_USER_SILENT) {
        startTimer(phone.pairing.user, phone.cfg.userDelayMs, userTimer, &phone);
    }
}

void askHost(PhoneSim& phone, U8 type)
{
    BtRemoteInfo info{};
    info.numeric = phone.pairing.numeric;
    info.keyReplace = phone.pairing.keyReplace ? TRUE : FALSE;
    reportSecurity(type, 0, phone, info);
}

// The kit deletes a device's keys by taking the first one of the address until none is left.
void deleteKeys(const U8* bdAddr7)
{
    BtDeviceRecord record{};
    for (U16 index = DDB_EnumDeviceRecords(0, &record, bdAddr7); index != 0xFFFF;
         index = DDB_EnumDeviceRecords(index, &record, bdAddr7)) {
        DDB_DeleteRecord(index);
    }
}

PairingKind simplePairingKind(U32 local, U32 remote)
{
    if (local == STACKKIT_IO_NO_INPUT_NO_OUTPUT || remote == STACKKIT_IO_NO_INPUT_NO_OUTPUT ||
        (local != STACKKIT_IO_KEYBOARD_ONLY && remote != STACKKIT_IO_KEYBOARD_ONLY &&
         (local == STACKKIT_IO_DISPLAY_ONLY || remote == STACKKIT_IO_DISPLAY_ONLY))) {
        return PairingKind::JustWorks;
    }
    if (local == STACKKIT_IO_KEYBOARD_ONLY) {
        return PairingKind::PassKeyEntry;
    }
    if (remote == STACKKIT_IO_KEYBOARD_ONLY) {
        return PairingKind::Display;
    }
    return PairingKind::Confirm;
}

PhoneSim* pairingPhone(BtRemoteDevice* remDev, PairingKind expected)
{
    PhoneSim* phone = phoneOf(remDev);
    return phone != nullptr && phone->pairing.kind == expected && !phone->pairing.localAnswered ? phone : nullptr;
}

BtStatus registerOnce(std::vector<BtHandler*>& handlers, BtHandler* handler)
{
    if (handler == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) {
        handlers.push_back(handler);
    }
    return BT_STATUS_SUCCESS;
}

} // namespace

void startAuthentication(PhoneSim& phone, bool localInitiated)
{
    Pairing& p = phone.pairing;
    p = Pairing{};
    p.localInitiated = localInitiated;
    phone.pairingTimedOut = false;
    phone.dev.authState = kAuthStateAuthenticating;
    ++phone.pairingGeneration;
    BtDeviceRecord record{};
    if (storedKey(phone, record)) {
        const bool same = phone.hasKey && std::memcmp(phone.key, record.linkKey, 16) == 0;
        if (same || localInitiated || !phone.keyRefused) {
            // A phone that lost the key fails the authentication with it; its user then pairs again.
            phone.keyRefused = !same;
            p.kind = PairingKind::StoredKey;
            finishLater(phone, same ? 0 : BEC_KEY_MISSING);
            return;
        }
        // The phone pairs again although the head unit keeps a key: the host is asked whether the
        // key may be replaced.
        p.keyReplace = true;
    }
    startTimer(p.timeout, kPairingTimeoutMs, timedOut, &phone);
    if (!phone.cfg.simplePairing || SEC_GetSimplePairingMode() != 1) {
        p.kind = PairingKind::Pin;
        askHost(phone, BTEVENT_PIN_REQ);
        askPhoneUser(phone);
        return;
    }
    p.kind = p.keyReplace ? PairingKind::JustWorks : simplePairingKind(hostIoCapabilities(), phone.cfg.ioCapability);
    p.numeric = static_cast<U32>((static_cast<U32>(OS_Rand()) << 16 | OS_Rand()) % 1000000u);
    switch (p.kind) {
    case PairingKind::JustWorks:
        // Nobody is asked on the phone; a phone scripted to refuse refuses all the same.
        p.phoneAnswered = true;
        p.phoneAccepted = phone.cfg.user != STACKKIT_USER_REFUSE;
        askHost(phone, BTEVENT_BOND_REQ);
        break;
    case PairingKind::PassKeyEntry:
        askHost(phone, BTEVENT_PASS_KEY_REQ);
        if (phone.cfg.ioCapability == STACKKIT_IO_KEYBOARD_ONLY) {
            askPhoneUser(phone);
        } else {
            p.phoneAnswered = p.phoneAccepted = true; // the phone only shows its passkey
        }
        break;
    case PairingKind::Display:
        // The head unit only shows the passkey; the phone's user types it.
        p.localAnswered = p.localAccepted = true;
        askHost(phone, BTEVENT_DISPLAY_NUMERIC_IND);
        askPhoneUser(phone);
        break;
    default:
        askHost(phone, BTEVENT_CONFIRM_NUMERIC_REQ);
        askPhoneUser(phone);
        break;
    }
}

void reportAuthorization(PhoneSim& phone, BtRemoteInfo& info)
{
    info.remDev = &phone.dev;
    info.bdAddr = phone.dev.bdAddr;
    BtEvent event{};
    event.eType = BTEVENT_AUTHORIZATION_REQ;
    event.p.remote = &info;
    for (BtHandler* handler : std::vector<BtHandler*>(authorizeHandlers)) {
        if (handler->callback != nullptr) {
            handler->callback(&event);
        }
    }
}

void endPairing(PhoneSim& phone)
{
    EvmCancelTimer(&phone.pairing.timeout);
    EvmCancelTimer(&phone.pairing.user);
    phone.pairing.kind = PairingKind::None;
    ++phone.pairingGeneration;
}

void runPendingKeyDeletion(PhoneSim& phone)
{
    if (!phone.keyDeletionPending) {
        return;
    }
    phone.keyDeletionPending = false;
    deleteKeys(phone.keyDeletionAddr);
}

void resetPairing()
{
    pairingHandlers.clear();
    authorizeHandlers.clear();
    latestAuthError = BEC_NOT_AVAILABLE;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus SEC_RegisterPairingHandler(BtHandler* handler)
{
    recordCall("SEC_RegisterPairingHandler");
    return registerOnce(pairingHandlers, handler);
}

BtStatus SEC_RegisterAuthorizeHandler(BtHandler* handler)
{
    recordCall("SEC_RegisterAuthorizeHandler");
    return registerOnce(authorizeHandlers, handler);
}

BtStatus SEC_SetPin(BtRemoteDevice* remDev, const U8* pin, U8 length, U8)
{
    recordCall("SEC_SetPin");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = pairingPhone(remDev, PairingKind::Pin);
    if (phone == nullptr) {
        PhoneSim* late = phoneOf(remDev);
        if (late != nullptr && late->pairingTimedOut) {
            BtRemoteInfo info{};
            reportSecurity(BTEVENT_PIN_REQ, BEC_ANSWER_TOO_LATE, *late, info);
        }
        return BT_STATUS_FAILED;
    }
    Pairing& p = phone->pairing;
    p.localAnswered = true;
    p.localAccepted = pin != nullptr && length > 0;
    if (p.localAccepted) {
        const size_t used = std::min<size_t>(length, sizeof p.enteredPin - 1);
        std::memcpy(p.enteredPin, pin, used);
        p.enteredPin[used] = '\0';
    }
    decide(*phone);
    return BT_STATUS_SUCCESS;
}

BtStatus SEC_SetPassKey(BtRemoteDevice* remDev, const U8* passKey, U8 length, U8)
{
    recordCall("SEC_SetPassKey");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = pairingPhone(remDev, PairingKind::PassKeyEntry);
    if (phone == nullptr) {
        return BT_STATUS_FAILED;
    }
    Pairing& p = phone->pairing;
    p.localAnswered = true;
    p.localAccepted = passKey != nullptr && length > 0;
    if (p.localAccepted) {
        char digits[8]{};
        std::memcpy(digits, passKey, std::min<size_t>(length, sizeof digits - 1));
        p.enteredPassKey = static_cast<U32>(std::strtoul(digits, nullptr, 10));
    }
    decide(*phone);
    return BT_STATUS_SUCCESS;
}

BtStatus SEC_UserConfirm(BtRemoteDevice* remDev, BOOL accept, U8)
{
    recordCall("SEC_UserConfirm");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = pairingPhone(remDev, PairingKind::Confirm);
    if (phone == nullptr) {
        phone = pairingPhone(remDev, PairingKind::JustWorks);
    }
    if (phone == nullptr) {
        return BT_STATUS_FAILED;
    }
    phone->pairing.localAnswered = true;
    phone->pairing.localAccepted = accept != FALSE;
    decide(*phone);
    return BT_STATUS_SUCCESS;
}

U8 SEC_GetRemoteIoCapabilities(BtRemoteDevice* remDev)
{
    recordCall("SEC_GetRemoteIoCapabilities");
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    const PhoneSim* phone = phoneOf(remDev);
    return phone != nullptr && phone->cfg.simplePairing ? phone->cfg.ioCapability : 0xFF;
}

U8 SEC_GetSimplePairingMode(void)
{
    recordCall("SEC_GetSimplePairingMode");
    return 1;
}

U32 SEC_GetBondingMode(void)
{
    recordCall("SEC_GetBondingMode");
    return hostBondingMode();
}

U8 ME_GetLatestHciAuthErrCode(void)
{
    recordCall("ME_GetLatestHciAuthErrCode");
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    return latestAuthError;
}

BtStatus SEC_AuthenticateLinkEx(BtHandler*, BtRemoteDevice* remDev, U8)
{
    recordCall("SEC_AuthenticateLinkEx");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = phoneOf(remDev);
    if (phone == nullptr || phone->link != LinkState::Up) {
        return BT_STATUS_FAILED;
    }
    if (phone->pairing.kind == PairingKind::None) {
        startAuthentication(*phone, true);
    }
    return BT_STATUS_PENDING;
}

BtStatus SEC_DeleteDeviceRecordExx(const U8* bdAddr7)
{
    recordCall("SEC_DeleteDeviceRecordExx");
    if (bdAddr7 == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    BtDeviceRecord record{};
    if (DDB_EnumDeviceRecords(0, &record, bdAddr7) == 0xFFFF) {
        return BT_STATUS_FAILED;
    }
    PhoneSim* phone = findPhone(bdAddr7);
    // The key of a link that is up goes with the link.
    if (phone != nullptr && phone->link != LinkState::Down) {
        phone->keyDeletionPending = true;
        std::memcpy(phone->keyDeletionAddr, bdAddr7, 7);
        return BT_STATUS_PENDING;
    }
    deleteKeys(bdAddr7);
    return BT_STATUS_SUCCESS;
}

void STACKKIT_PhoneUserAnswer(const U8 addr[6], BOOL accept)
{
    postPhoneWork(
        addr, [](PhoneSim& phone, uintptr_t yes) { phoneUserAnswers(phone, yes != 0); },
        accept != FALSE ? 1 : 0);
}

} // extern "C"
