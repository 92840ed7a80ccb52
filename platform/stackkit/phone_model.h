#pragma once

// What the kit's parts for remote devices share: the simulated phones with their links and
// pairings, the kit's device list, and the reports to the host's handlers. Everything here runs
// under the stack lock and the phones' lock (in that order); reports are made with both held, as
// the host's handlers only copy what they get.

#include <stackkit/evm.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>
#include <stackkit/phones.h>
#include <stackkit/remote.h>
#include <stackkit/sco.h>
#include <stackkit/sco_control.h>
#include <stackkit/security.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace stackkit {

// The host's stack lock, taken by the kit's operations that the host calls.
struct StackLock {
    StackLock() { OS_LockStack(); }
    ~StackLock() { OS_UnlockStack(); }
    StackLock(const StackLock&) = delete;
    StackLock& operator=(const StackLock&) = delete;
};

enum class PairingKind { None, StoredKey, Pin, PassKeyEntry, Confirm, Display, JustWorks };

struct Pairing {
    PairingKind kind = PairingKind::None;
    bool localInitiated = false;
    bool localAnswered = false;
    bool localAccepted = false;
    bool phoneAnswered = false;
    bool phoneAccepted = false;
    bool keyReplace = false;
    U32 numeric = 0;
    U32 enteredPassKey = 0;
    char enteredPin[17]{};
    EvmTimer timeout{};
    EvmTimer user{};
};

enum class LinkState { Down, Paging, Up, Dropping };

struct PhoneSim {
    STACKKIT_Phone cfg{};
    BtRemoteDevice dev{};
    LinkState link = LinkState::Down;
    bool localInitiated = false;
    U8 dropReason = 0;
    Pairing pairing;
    bool hasKey = false;
    U8 key[16]{};
    // The device address (with its type) whose keys go when the link does.
    bool keyDeletionPending = false;
    U8 keyDeletionAddr[7]{};
    bool keyRefused = false;
    STACKKIT_PhoneState stats{};
    EvmTimer page{};
    EvmTimer inquiry{};
    U8 inquiryLeft = 0;
    bool pairingTimedOut = false;
    U32 pairingGeneration = 0;
    EvmTimer name{};
    EvmTimer role{};
    BtRemoteNameToken* nameToken = nullptr;
    // Its audio link (sco.cpp): the host's handler for it, the link and what the phone saw.
    enum class Sco { Down, Requested, Answered, Up } sco = Sco::Down;
    BtHandler* scoHandler = nullptr;
    BtScoConnect scoCon{};
    STACKKIT_PhoneSco scoStats{FALSE, FALSE, 0, -1, 0};
};

std::recursive_mutex& phonesMutex();
std::vector<std::unique_ptr<PhoneSim>>& phones();
PhoneSim* findPhone(const U8* addr6);
PhoneSim* phoneOf(const BtRemoteDevice* remDev);
// Runs `work` on the phone of `addr` in the next stack pass.
void postPhoneWork(const U8 addr[6], void (*work)(PhoneSim& phone, uintptr_t arg), uintptr_t arg);
// Posts work that owns its context: when the event manager drops it unrun (its stop, a reset, the
// process's end), `discard` frees the context instead.
void postOwnedWork(STACKKIT_Work work, STACKKIT_Work discard, void* context);
void startTimer(EvmTimer& timer, U32 ms, EvmTimerNotify notify, void* context);

// The kit's device list.
void rememberDevice(const U8* addr6);
bool deviceKnown(const U8* addr6);

// Reports to the host's global handlers (me.cpp) and to its connection-manager handlers.
void reportGlobal(BtEvent& event);
void reportRemote(U8 type, U8 errCode, PhoneSim& phone, BtRemoteInfo& info);
void reportCmgr(U8 event, BtStatus status, U8 errCode, PhoneSim& phone);

// Links (links.cpp).
// The controller's page timeout with the default of the Bluetooth Core specification.
constexpr U32 kPageTimeoutMs = 5120;
// The L2CAP disconnect reason of a channel whose ACL link went: the HCI error tells why.
constexpr U8 kL2capLinkDisconnected = 3;
void linkUp(PhoneSim& phone, bool localInitiated);
// Whether the profile channels on a link that goes end with it: they do, as a stack's L2CAP
// closes every channel of a lost link, but at the radio's stop, whose transport failure reports
// them itself once the host has heard why the HCI stopped.
enum class ProfileLinks { End, Keep };
void linkDown(PhoneSim& phone, U8 reason, ProfileLinks profiles = ProfileLinks::End);
void resetLinks();
U8 connectionRole();
// The link a profile's channel to the device of `address` needs (HF_CreateServiceLink): up
// already, paged now (or already being paged) for it, going down (busy), or none to wait for
// (`Direct`: no simulated phone has that address, its gateway is scripted alone).
enum class ServiceLink { Direct, Up, Paging, Busy };
ServiceLink linkForService(const BD_ADDR& address);
// The channel that waited for the phone's page no longer needs it: a page that no handler of the
// host waits for either is cancelled.
void releasePage(const BD_ADDR& address);
// The link a channel that the phone of `addr` opens to the head unit needs: a phone without one
// brings it up first, as a phone's stack does before its first channel; false when the phone
// has none to bring up (out of range) or its link is being paged or going down. True for an
// address without a simulated phone (a source scripted alone has no link of its own).
bool phoneLinkForChannel(const U8 addr[6]);

// SCO (sco.cpp): the phone's audio link goes with its ACL link.
void scoLinkDown(PhoneSim& phone, U8 reason);
// Writes the connection manager's audio parameters and the host's voice setting as Setup and
// Accept Synchronous Connection carry them after the handle or address; returns the end.
U8* putSyncParams(U8* out);

// RFCOMM (rfcomm.cpp): the phone's ports close with its link.
void rfcommLinkDown(const U8 addr[6], U8 reason);
// At a radio start: the phones' ports that closed before it are forgotten (a test reads a port
// after it closed, until the radio starts again); without it every start and stop kept its ports.
void rfcommForgetClosedPorts();

// Pairing (pairing.cpp).
void startAuthentication(PhoneSim& phone, bool localInitiated);
void endPairing(PhoneSim& phone);
void resetPairing();
void runPendingKeyDeletion(PhoneSim& phone);
// Asks the host's authorize handlers whether the phone may use a protected service.
void reportAuthorization(PhoneSim& phone, BtRemoteInfo& info);
void resetAuthorization();
// The phone of `addr` opens a channel that the security record protects: the host's authorize
// handlers are asked in the next stack pass and `answered` hears their answer (FALSE also when the
// link is gone before it was asked). `answered` runs with the phones' lock held.
void askAuthorization(const U8 addr[6], const BtSecurityRecord& record, std::function<void(bool)> answered);

// Security records (security.cpp): a copy of the host's record for the protocol and channel.
bool securityRecordOf(U8 protocol, U16 channel, BtSecurityRecord* found);

// Inquiry (inquiry.cpp).
void resetInquiry();
void stopInquiry();

// What the host set in the security settings (settings.cpp).
U32 hostIoCapabilities();
U32 hostBondingMode();

// The radio's life cycle (me.cpp calls these).
void radioStarted(const BD_ADDR& local);
// When the radio stops: every link is gone, then the device records are closed.
void dropRemoteDevices();
void closeDeviceRecords();
void resetPhones();

} // namespace stackkit
