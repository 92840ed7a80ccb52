// The simulated phones: their table and the test API that adds and drives them, the kit's device
// list, and the kit's use of the host's device-record storage over the radio's life (opened
// when the radio has started, closed when it stops).

#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/ddb.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>

namespace stackkit {
namespace {

// Holds the table of simulated phones and the set of device addresses the kit remembers, both
// guarded by the phones' lock. The test calls that make a phone act post work by address; the work
// runs in a later stack pass, finds the phone again and checks its link state at that time. Calls
// that read state or set a key take the lock and act at once. ddbOpen records whether a DDB_Close
// is still owed, which ties radioStarted to closeDeviceRecords.
struct PhoneWork {
    U8 addr[6];
    void (*work)(PhoneSim& phone, uintptr_t arg);
    uintptr_t arg;
};

// Guarded by the phones' lock, which rememberDevice and deviceKnown do not take themselves: their
// callers must hold it.
std::set<std::array<U8, 6>>& knownDevices()
{
    static std::set<std::array<U8, 6>> devices;
    return devices;
}

// Takes the first six bytes, so a seven-byte address gives the same key whatever its last byte is.
std::array<U8, 6> key6(const U8* addr)
{
    std::array<U8, 6> key{};
    std::memcpy(key.data(), addr, 6);
    return key;
}

bool ddbOpen = false;

void runPhoneWork(void* context)
{
    // Owns the context from here on, so it is freed even when the phone has left the table since
    // the work was posted.
    std::unique_ptr<PhoneWork> work(static_cast<PhoneWork*>(context));
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (PhoneSim* phone = findPhone(work->addr)) {
        work->work(*phone, work->arg);
    }
}

void connectFromPhone(PhoneSim& phone, uintptr_t)
{
    // A link that is being paged or going down is left as it is; the phone's connect is then
    // dropped, not retried.
    if (phone.link == LinkState::Down && phone.cfg.inRange) {
        linkUp(phone, false);
    }
}

void pairFromPhone(PhoneSim& phone, uintptr_t)
{
    if (phone.link == LinkState::Up && phone.pairing.kind == PairingKind::None) {
        startAuthentication(phone, false);
    }
}

void dropFromPhone(PhoneSim& phone, uintptr_t reason)
{
    // Dropping counts too, so the phone can end a link whose disconnect is already under way, with
    // its own reason.
    if (phone.link == LinkState::Up || phone.link == LinkState::Dropping) {
        linkDown(phone, static_cast<U8>(reason));
    }
}

void sniffFromPhone(PhoneSim& phone, uintptr_t interval)
{
    if (phone.link != LinkState::Up) {
        return;
    }
    // An interval of 800 gives mode 2 and sniffInterval 800; an interval of 0 gives mode 0. The
    // copy in stats keeps the last mode.
    phone.dev.mode = interval != 0 ? 2 : 0;
    phone.dev.sniffInterval = static_cast<U16>(interval);
    phone.stats.mode = phone.dev.mode;
    BtRemoteInfo info{};
    info.mode = phone.dev.mode;
    info.interval = phone.dev.sniffInterval;
    reportRemote(BTEVENT_MODE_CHANGE, 0, phone, info);
}

} // namespace

// Recursive, since phone work runs with it held and may call functions that lock it again, such as
// ME_FindRemoteDeviceP.
std::recursive_mutex& phonesMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<std::unique_ptr<PhoneSim>>& phones()
{
    // Held by pointer so that a PhoneSim keeps its address when the table grows: the host gets
    // pointers to its dev, and its timers are started in place.
    static std::vector<std::unique_ptr<PhoneSim>> all;
    return all;
}

// The pointer is good while the phones' lock is held; after that resetPhones may free the phone.
PhoneSim* findPhone(const U8* addr6)
{
    for (auto& phone : phones()) {
        if (std::memcmp(phone->cfg.addr, addr6, 6) == 0) {
            return phone.get();
        }
    }
    return nullptr;
}

PhoneSim* phoneOf(const BtRemoteDevice* remDev)
{
    for (auto& phone : phones()) {
        // Compares the address of the embedded dev without reading through remDev, so a null or
        // outdated pointer gives null.
        if (&phone->dev == remDev) {
            return phone.get();
        }
    }
    return nullptr;
}

void postPhoneWork(const U8 addr[6], void (*work)(PhoneSim& phone, uintptr_t arg), uintptr_t arg)
{
    // The address is copied, so the caller's array may go at once. The item is freed either by
    // runPhoneWork or by the discard function.
    auto* item = new PhoneWork{{}, work, arg};
    std::memcpy(item->addr, addr, 6);
    postOwnedWork(runPhoneWork, [](void* context) { delete static_cast<PhoneWork*>(context); }, item);
}

void startTimer(EvmTimer& timer, U32 ms, EvmTimerNotify notify, void* context)
{
    // The timer is used in place, so it and its context must live until it fires or is cancelled.
    timer.func = notify;
    timer.context = context;
    EvmStartTimer(&timer, ms);
}

void rememberDevice(const U8* addr6)
{
    knownDevices().insert(key6(addr6));
}

bool deviceKnown(const U8* addr6)
{
    return knownDevices().count(key6(addr6)) != 0;
}

void radioStarted(const BD_ADDR& local)
{
    rfcommForgetClosedPorts();
    recordCall("DDB_Open by the kit");
    ddbOpen = DDB_Open(&local) == 0;
    // A host built for another record count cannot hold the kit's records.
    if (ddbOpen && DDB_NumRecords() != DDB_MAX_ENTRIES) {
        // Closed at once and marked closed, so that closeDeviceRecords does not close the storage
        // a second time.
        DDB_Close();
        ddbOpen = false;
    }
}

void dropRemoteDevices()
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    stopInquiry();
    for (auto& phone : phones()) {
        endPairing(*phone);
        // The host's name requests end with the radio.
        EvmCancelTimer(&phone->name);
        phone->nameToken = nullptr;
        // Also true for links still being paged or already going down, so no phone keeps a link
        // past the radio's stop.
        if (phone->link != LinkState::Down) {
            linkDown(*phone, BEC_LOCAL_TERMINATED, ProfileLinks::Keep);
        }
    }
}

void closeDeviceRecords()
{
    // The flag makes a second call, or one after a failed open, do nothing.
    if (ddbOpen) {
        DDB_Close();
        ddbOpen = false;
    }
}

void resetPhones()
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    resetInquiry();
    for (auto& phone : phones()) {
        // These timers lie inside the PhoneSim objects, so they must be cancelled before clear()
        // frees the phones.
        for (EvmTimer* timer : {&phone->page, &phone->name, &phone->role, &phone->pairing.timeout, &phone->pairing.user}) {
            EvmCancelTimer(timer);
        }
    }
    // Phone work posted earlier holds an address, finds no phone after this and ends without
    // effect.
    phones().clear();
    knownDevices().clear();
    ddbOpen = false;
    resetLinks();
    resetPairing();
    resetAuthorization();
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

void STACKKIT_DefaultPhone(STACKKIT_Phone* phone, const U8 addr[6])
{
    *phone = STACKKIT_Phone{};
    std::memcpy(phone->addr, addr, 6);
    phone->classOfDevice = 0x5A020C; // smartphone with telephony, audio and object transfer
    // Uses the second and first address bytes in that order: addr[1] 0x12 and addr[0] 0x34 give
    // "Phone 1234".
    std::snprintf(phone->name, sizeof phone->name, "Phone %02X%02X", addr[1], addr[0]);
    phone->rssi = -60;
    phone->inRange = TRUE;
    phone->responseDelayMs = 100;
    phone->inquiryResponses = 1;
    phone->pageDelayMs = 50;
    phone->ioCapability = STACKKIT_IO_DISPLAY_YES_NO;
    phone->simplePairing = TRUE;
    phone->secureConnections = TRUE;
    std::snprintf(phone->pin, sizeof phone->pin, "0000");
    phone->user = STACKKIT_USER_ACCEPT;
    phone->passKey = 123456;
    const U8 features[8] = {0xBF, 0xFE, 0xCF, 0xFE, 0xDB, 0xFF, 0x7B, 0x87};
    std::memcpy(phone->features, features, 8);
    phone->extFeatures[0] = 0x0F;
}

void STACKKIT_AddPhone(const STACKKIT_Phone* phone)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (PhoneSim* existing = findPhone(phone->addr)) {
        // A phone already in the table gets the new configuration but keeps its link, pairing and
        // key.
        existing->cfg = *phone;
        return;
    }
    auto sim = std::make_unique<PhoneSim>();
    sim->cfg = *phone;
    std::memcpy(sim->dev.bdAddr.addr, phone->addr, 6);
    std::memcpy(sim->dev.remoteFeatures, phone->features, 8);
    // -1 lies outside the range of a U8 reason, so it cannot be taken for a real one.
    sim->stats.lastDisconnectReason = -1;
    phones().push_back(std::move(sim));
}

BOOL STACKKIT_GetPhoneState(const U8 addr[6], STACKKIT_PhoneState* state)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    const PhoneSim* phone = findPhone(addr);
    if (phone == nullptr || state == nullptr) {
        return FALSE;
    }
    *state = phone->stats;
    // Read from the live link over the copied stats; a link that is going down already counts as
    // not up.
    state->linkUp = phone->link == LinkState::Up ? TRUE : FALSE;
    state->handle = phone->dev.hciHandle;
    state->localRole = phone->dev.role;
    state->mode = phone->dev.mode;
    state->hasKey = phone->hasKey ? TRUE : FALSE;
    return TRUE;
}

void STACKKIT_PhoneConnect(const U8 addr[6])
{
    postPhoneWork(addr, connectFromPhone, 0);
}

void STACKKIT_PhonePair(const U8 addr[6])
{
    postPhoneWork(addr, pairFromPhone, 0);
}

void STACKKIT_PhoneDrop(const U8 addr[6], U8 reason)
{
    // The reason travels as the work's integer argument and is narrowed back to U8 in
    // dropFromPhone.
    postPhoneWork(addr, dropFromPhone, reason);
}

void STACKKIT_PhoneSniff(const U8 addr[6], U16 interval)
{
    postPhoneWork(addr, sniffFromPhone, interval);
}

void STACKKIT_PhoneForgetKey(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (PhoneSim* phone = findPhone(addr)) {
        // Acts at once, not in a pass, and on the phone's side alone: the device list and the link
        // stay.
        phone->hasKey = false;
    }
}

void STACKKIT_PhoneSetKey(const U8 addr[6], const U8 key[16])
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (PhoneSim* phone = findPhone(addr)) {
        std::memcpy(phone->key, key, sizeof phone->key);
        phone->hasKey = true;
    }
}

BtRemoteDevice* ME_FindRemoteDeviceP(const BD_ADDR* address)
{
    recordCall("ME_FindRemoteDeviceP");
    if (address == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = findPhone(address->addr);
    // A device is still found while its link goes down, but not yet while it is paged. The pointer
    // leads into the phone's table entry and ends with it.
    return phone != nullptr && (phone->link == LinkState::Up || phone->link == LinkState::Dropping) ? &phone->dev
                                                                                                   : nullptr;
}

BtDeviceContext* DS_FindDeviceEx(const U8* bdAddr7)
{
    recordCall("DS_FindDeviceEx");
    // One static object serves all calls, so the next successful call overwrites what an earlier
    // one returned.
    static BtDeviceContext context;
    if (bdAddr7 == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (!deviceKnown(bdAddr7)) {
        return nullptr;
    }
    context = BtDeviceContext{};
    std::memcpy(context.addr.addr, bdAddr7, 6);
    context.addrType = 0x20;
    context.identityAddr[6] = 0xF0;
    // A known device need not have a simulated phone; its class of device then keeps the default.
    if (const PhoneSim* phone = findPhone(bdAddr7)) {
        context.classOfDevice = phone->cfg.classOfDevice;
    }
    return &context;
}

BtStatus DS_DeleteDevice(const U8* bdAddr7)
{
    recordCall("DS_DeleteDevice");
    if (bdAddr7 == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (!deviceKnown(bdAddr7)) {
        return BT_STATUS_NOT_FOUND;
    }
    const PhoneSim* phone = findPhone(bdAddr7);
    // Paging and dropping links block the deletion as well. An unknown address has already been
    // answered with not found.
    if (phone != nullptr && phone->link != LinkState::Down) {
        return BTDS_LINK_CONNECTED;
    }
    // Takes the address off the kit's list; the simulated phone and its key remain.
    knownDevices().erase(key6(bdAddr7));
    return BT_STATUS_SUCCESS;
}

} // extern "C"
