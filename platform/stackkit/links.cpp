// ACL links to the simulated phones through the kit's connection manager: pages the host asks for
// (answered by the phone, refused with its reason, or timed out), links a phone opens, data links
// of the host's handlers, disconnections by either side, role switches and sniff mode. Each link
// gets a connection handle of its own; HCI commands the host sends for that handle go to the
// controller.

#include "hf_unit.h"
#include "kit_record.h"
#include "phone_model.h"
#include "sdp_wire.h"

#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <cstring>
#include <functional>

namespace stackkit {

// Calls `visit` for each registered connection handler in turn; see settings.cpp.
void forEachCmgrHandler(const std::function<void(CmgrHandler&)>& visit);

namespace {

// How long the controller takes to end a cancelled page with its failed connection.
constexpr U32 kPageCancelledMs = 5;
constexpr U32 kRoleSwitchMs = 20;
constexpr U32 kRoleTakenBackMs = 100;
// resetLinks goes back to this value, which makes the handles of a test predictable: the first
// link gets 0x0040, the second 0x0041, also when the same phone connects again.
constexpr U16 kFirstHandle = 0x0040;

U16 nextHandle = kFirstHandle;
// The role the host takes on links a phone opens. Links the host pages for make it master whatever
// this says; see linkUp.
U8 roleAtConnection = BCR_SLAVE;

// Gives a phone for any address, so a page to an unknown device runs through the same states and
// timers as one to a known phone.
PhoneSim& phoneFor(const BD_ADDR& address)
{
    if (PhoneSim* phone = findPhone(address.addr)) {
        return *phone;
    }
    // A device that is no phone of the test's never answers a page.
    STACKKIT_Phone absent{};
    STACKKIT_DefaultPhone(&absent, address.addr);
    absent.inRange = FALSE;
    STACKKIT_AddPhone(&absent);
    return *findPhone(address.addr);
}

void pageAnswered(EvmTimer* timer);

// The range at this moment sets how long the page waits; pageAnswered looks at the range again
// when it decides the outcome.
void startPage(PhoneSim& phone)
{
    phone.link = LinkState::Paging;
    startTimer(phone.page, phone.cfg.inRange ? phone.cfg.pageDelayMs : kPageTimeoutMs, pageAnswered, &phone);
}

void pageAnswered(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    if (phone.link != LinkState::Paging) {
        return;
    }
    if (!phone.cfg.inRange) {
        linkDown(phone, BEC_PAGE_TIMEOUT);
    } else if (phone.cfg.connectAnswer != 0) {
        linkDown(phone, phone.cfg.connectAnswer);
    } else {
        linkUp(phone, true);
    }
}

// Runs on the phone's page timer, which disconnect has taken over from the page. The link is still
// Paging here, and linkDown relies on that to report a failed connection instead of a lost link.
void pageCancelled(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    if (phone.link == LinkState::Paging) {
        linkDown(phone, BEC_NO_CONNECTION);
    }
}

// The context is only compared with the phones that exist, never dereferenced, because the phone
// may be gone by the time the posted work runs.
void localDrop(void* context)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    for (auto& phone : phones()) {
        if (phone.get() == context && phone->link == LinkState::Dropping) {
            linkDown(*phone, BEC_LOCAL_TERMINATED);
        }
    }
}

void reportRole(PhoneSim& phone)
{
    BtRemoteInfo info{};
    info.role = phone.dev.role;
    reportRemote(BTEVENT_ROLE_CHANGE, 0, phone, info);
}

// The phone's half of a role conflict: it makes the host slave again, unless the link went or the
// role changed during the wait.
void roleTakenBack(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    if (phone.link == LinkState::Up && phone.dev.role == BCR_MASTER) {
        phone.dev.role = BCR_SLAVE;
        reportRole(phone);
    }
}

// Toggles the role rather than setting a given one. For a phone with takesSlaveBack, a switch from
// slave to master is reported, and 100 ms later the host is reported as slave again.
void roleSwitched(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    if (phone.link != LinkState::Up) {
        return;
    }
    phone.dev.role = phone.dev.role == BCR_MASTER ? BCR_SLAVE : BCR_MASTER;
    reportRole(phone);
    if (phone.dev.role == BCR_MASTER && phone.cfg.takesSlaveBack) {
        startTimer(phone.role, kRoleTakenBackMs, roleTakenBack, &phone);
    }
}

// The device is looked up again since the link may have dropped between ME_StopSniff and this
// work; in that case no mode change is reported.
void sniffStopped(void* context)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto* phone = phoneOf(static_cast<BtRemoteDevice*>(context));
    if (phone == nullptr || phone->link != LinkState::Up) {
        return;
    }
    phone->dev.mode = 0;
    phone->dev.sniffInterval = 0;
    BtRemoteInfo info{};
    reportRemote(BTEVENT_MODE_CHANGE, 0, *phone, info);
}

// Starts the end of a link or page; the result is reported later by a timer or posted work. The
// host's reason is kept in the phone's statistics, while the handlers hear BEC_NO_CONNECTION for a
// cancelled page and BEC_LOCAL_TERMINATED for a dropped link. A link already dropping accepts a
// further request without changing anything.
BtStatus disconnect(PhoneSim& phone, U8 reason)
{
    switch (phone.link) {
    case LinkState::Down:
        return BT_STATUS_NO_CONNECTION;
    case LinkState::Paging:
        // A page that is cancelled ends as a failed connection, reported later like every
        // answer of the controller, never inside the call that cancels it.
        phone.stats.lastDisconnectReason = reason;
        phone.stats.lastDisconnectTime = OS_GetSystemTime();
        EvmCancelTimer(&phone.page);
        startTimer(phone.page, kPageCancelledMs, pageCancelled, &phone);
        return BT_STATUS_PENDING;
    case LinkState::Up:
        phone.stats.lastDisconnectReason = reason;
        phone.stats.lastDisconnectTime = OS_GetSystemTime();
        // Dropping keeps new users off the link until localDrop runs, and localDrop acts only on a
        // link in this state.
        phone.link = LinkState::Dropping;
        STACKKIT_PostWork(localDrop, &phone);
        return BT_STATUS_PENDING;
    case LinkState::Dropping:
        return BT_STATUS_PENDING;
    }
    return BT_STATUS_FAILED;
}

// Every profile channel to the phone of `addr` is lost with its link (HCI error `hciError`): the
// hands-free service links with their audio, the media streams and their signalling, the AVRCP
// control channel and the OBEX sessions, each reported as a channel whose link went.
void profileLinksLost(const U8 addr[6], U8 hciError)
{
    // The profiles read the link's HCI error where their disconnect reason says the link went.
    setLatestHciError(hciError);
    hfLinksLost(addr, kL2capLinkDisconnected, hciError);
    mediaLinksLost(addr, kL2capLinkDisconnected, hciError);
    avrcpLinkLost(addr, kL2capLinkDisconnected);
    obexLinksLost(addr, kL2capLinkDisconnected, hciError);
}

} // namespace

// Reports to the registered handlers whichever link they hold, so a handler has to tell from
// remDev or bdAddr whether the event concerns it. These fields are written before the callback and
// keep their values after it.
void reportCmgr(U8 event, BtStatus status, U8 errCode, PhoneSim& phone)
{
    forEachCmgrHandler([&](CmgrHandler& handler) {
        handler.errCode = errCode;
        handler.remDev = &phone.dev;
        handler.bdAddr = phone.dev.bdAddr;
        if (handler.callback != nullptr) {
            handler.callback(&handler, event, status);
        }
    });
}

// Fills in the device and its address; the caller sets the fields that belong to the event. `info`
// is passed by pointer and has to live until the report returns.
void reportRemote(U8 type, U8 errCode, PhoneSim& phone, BtRemoteInfo& info)
{
    info.remDev = &phone.dev;
    info.bdAddr = phone.dev.bdAddr;
    BtEvent event{};
    event.eType = type;
    event.errCode = errCode;
    event.p.remote = &info;
    reportGlobal(event);
}

// Makes the link usable before anyone hears of it: state, handle, role and features are set first,
// since the callbacks below can read them. The connection report comes first, then the remote
// features, then the profiles that waited for the link.
void linkUp(PhoneSim& phone, bool localInitiated)
{
    phone.link = LinkState::Up;
    phone.localInitiated = localInitiated;
    phone.dev.hciHandle = nextHandle++;
    // The host is master when it opened the link itself, or when ME_SetConnectionRole asked for
    // master on links the phone opens.
    phone.dev.role = localInitiated || roleAtConnection == BCR_MASTER ? BCR_MASTER : BCR_SLAVE;
    phone.dev.mode = 0;
    phone.dev.sniffInterval = 0;
    phone.dev.authState = 0;
    phone.dev.encryptMode = 0;
    std::memcpy(phone.dev.remoteFeatures, phone.cfg.features, 8);
    rememberDevice(phone.cfg.addr);
    reportCmgr(localInitiated ? CMEVENT_DATA_LINK_CON_CNF : CMEVENT_DATA_LINK_CON_IND, BT_STATUS_SUCCESS, 0, phone);
    BtRemoteInfo features{};
    std::memcpy(features.features, phone.cfg.features, 8);
    reportRemote(BTEVENT_REMOTE_FEATURES, 0, phone, features);
    // The top bit of the last feature byte announces extended features; a phone without it gets no
    // second report.
    if ((phone.cfg.features[7] & 0x80) != 0) {
        BtRemoteInfo page{};
        std::memcpy(page.features, phone.cfg.extFeatures, 8);
        reportRemote(BTEVENT_REMOTE_EXT_FEATURES, 0, phone, page);
    }
    hfLinkUp(phone.cfg.addr);
    mediaLinkUp(phone.cfg.addr);
}

// The one way down for a link, whether a page failed or a connection ended. Timers, pairing, audio
// and channels are wound up before the connection handlers hear of it. With `profiles` other than
// End, the hands-free, media, AVRCP and OBEX links are left alone here.
void linkDown(PhoneSim& phone, U8 reason, ProfileLinks profiles)
{
    // Remembered before the state changes, because it selects both how the profiles are told and
    // which event the handlers get.
    const bool paging = phone.link == LinkState::Paging;
    phone.link = LinkState::Down;
    EvmCancelTimer(&phone.page);
    EvmCancelTimer(&phone.role);
    endPairing(phone);
    runPendingKeyDeletion(phone);
    scoLinkDown(phone, reason);
    rfcommLinkDown(phone.cfg.addr, reason);
    if (profiles == ProfileLinks::End) {
        if (!paging) {
            profileLinksLost(phone.cfg.addr, reason);
        } else {
            // A service link or a stream that waited for the page fails with it.
            setLatestHciError(reason);
            hfLinksLost(phone.cfg.addr, kL2capLinkDisconnected, reason);
            mediaPageFailed(phone.cfg.addr, reason);
        }
    }
    sdp::clientLinkDown(&phone.dev);
    sdp::setPhoneKeepAlive(phone.cfg.addr, false);
    if (paging) {
        reportCmgr(CMEVENT_DATA_LINK_CON_CNF, BT_STATUS_FAILED, reason, phone);
    } else {
        reportCmgr(CMEVENT_DATA_LINK_DIS, BT_STATUS_SUCCESS, reason, phone);
    }
    // Detached only after the reports, so a callback still finds its dataLink set. The handle is
    // cleared last for the same reason.
    forEachCmgrHandler([&](CmgrHandler& handler) {
        if (handler.dataLink == &phone.dev) {
            handler.dataLink = nullptr;
        }
    });
    phone.dev.hciHandle = 0;
}

// Tells a service how it gets to the device, and starts a page when the link is down. For an
// address that is no known phone no page is started and the answer is Direct.
ServiceLink linkForService(const BD_ADDR& address)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = findPhone(address.addr);
    if (phone == nullptr) {
        return ServiceLink::Direct;
    }
    switch (phone->link) {
    case LinkState::Up:
        return ServiceLink::Up;
    case LinkState::Paging:
        return ServiceLink::Paging;
    case LinkState::Dropping:
        return ServiceLink::Busy;
    case LinkState::Down:
        break;
    }
    startPage(*phone);
    return ServiceLink::Paging;
}

// For a channel the phone opens: a phone in range whose link is down connects at once, as the
// initiator. During a page or a disconnection the channel is refused; an address without a phone
// is let through.
bool phoneLinkForChannel(const U8 addr[6])
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = findPhone(addr);
    if (phone == nullptr) {
        return true;
    }
    switch (phone->link) {
    case LinkState::Up:
        return true;
    case LinkState::Down:
        if (!phone->cfg.inRange) {
            return false;
        }
        linkUp(*phone, false);
        return true;
    case LinkState::Paging:
    case LinkState::Dropping:
        break;
    }
    return false;
}

// Gives up a page that a service started. As long as a connection handler still has the phone as
// its dataLink the page goes on, so one user cannot cancel it for another.
void releasePage(const BD_ADDR& address)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = findPhone(address.addr);
    if (phone == nullptr || phone->link != LinkState::Paging) {
        return;
    }
    bool wanted = false;
    forEachCmgrHandler([&](CmgrHandler& handler) { wanted = wanted || handler.dataLink == &phone->dev; });
    if (!wanted) {
        disconnect(*phone, BEC_USER_TERMINATED);
    }
}

// Resets the numbering and the role setting; the phones' link states are not touched here.
void resetLinks()
{
    nextHandle = kFirstHandle;
    roleAtConnection = BCR_SLAVE;
}

U8 connectionRole()
{
    return roleAtConnection;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

// SUCCESS means the link was up already, and no connection event follows from this call. PENDING
// joins a page under way or starts one. While the old link is dropping the handler is detached
// again and the caller has to retry.
BtStatus CMGR_CreateDataLinkEx(CmgrHandler* handler, const BD_ADDR* address)
{
    recordCall("CMGR_CreateDataLinkEx");
    if (handler == nullptr || address == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim& phone = phoneFor(*address);
    handler->dataLink = &phone.dev;
    switch (phone.link) {
    case LinkState::Up:
        return BT_STATUS_SUCCESS;
    case LinkState::Paging:
        return BT_STATUS_PENDING;
    case LinkState::Dropping:
        handler->dataLink = nullptr;
        return BT_STATUS_BUSY;
    case LinkState::Down:
        break;
    }
    startPage(phone);
    return BT_STATUS_PENDING;
}

// Detaches the handler only; the link itself stays up, and ending it takes a forced disconnect.
BtStatus CMGR_RemoveDataLink(CmgrHandler* handler)
{
    recordCall("CMGR_RemoveDataLink");
    if (handler == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    StackLock stack;
    handler->dataLink = nullptr;
    return BT_STATUS_SUCCESS;
}

BtStatus CMGR_ForceDisconnectLinkEx(CmgrHandler* handler, U8, U8 reason)
{
    recordCall("CMGR_ForceDisconnectLinkEx");
    if (handler == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    // The handler only names the link. The disconnection ends it for all its users.
    PhoneSim* phone = handler->dataLink != nullptr ? phoneOf(handler->dataLink) : nullptr;
    return phone != nullptr ? disconnect(*phone, reason) : BT_STATUS_NO_CONNECTION;
}

BtStatus ME_ForceDisconnectLinkWithReason(BtHandler*, BtRemoteDevice* remDev, U8 reason, BOOL)
{
    recordCall("ME_ForceDisconnectLinkWithReason");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = phoneOf(remDev);
    return phone != nullptr ? disconnect(*phone, reason) : BT_STATUS_NO_CONNECTION;
}

// Stores the wish on the handler and switches no role; ME_SwitchRole does that.
BtStatus CMGR_SetMasterRole(CmgrHandler* handler, BOOL master)
{
    recordCall("CMGR_SetMasterRole");
    if (handler == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    handler->masterRole = master;
    return BT_STATUS_SUCCESS;
}

BtStatus ME_SetConnectionRole(U8 role)
{
    recordCall("ME_SetConnectionRole");
    StackLock stack;
    roleAtConnection = role;
    return BT_STATUS_SUCCESS;
}

BtStatus ME_SwitchRole(BtRemoteDevice* remDev)
{
    recordCall("ME_SwitchRole");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = phoneOf(remDev);
    // A link in sniff mode (nonzero mode) refuses the switch, so sniff has to be stopped and its
    // mode change awaited first. The switch is counted when it is accepted, not when it has
    // happened.
    if (phone == nullptr || phone->link != LinkState::Up || phone->dev.mode != 0) {
        return BT_STATUS_FAILED;
    }
    ++phone->stats.roleSwitches;
    startTimer(phone->role, kRoleSwitchMs, roleSwitched, phone);
    return BT_STATUS_PENDING;
}

BtStatus ME_StopSniff(BtRemoteDevice* remDev)
{
    recordCall("ME_StopSniff");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = phoneOf(remDev);
    // Fails when the link is already active, as no mode change would follow. On success the mode
    // stays as it is until sniffStopped runs.
    if (phone == nullptr || phone->link != LinkState::Up || phone->dev.mode == 0) {
        return BT_STATUS_FAILED;
    }
    STACKKIT_PostWork(sniffStopped, remDev);
    return BT_STATUS_PENDING;
}

} // extern "C"
