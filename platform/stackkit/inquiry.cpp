// Inquiry and remote names from the simulated phones: each phone in range answers an inquiry
// after its delay (as often as it is set to), the inquiry ends after its length or when it is
// cancelled, and a name request is answered by a phone in range after its delay or fails with a
// page timeout. The extended inquiry response helpers read the response's data structures
// (length, type, data) as the Bluetooth Core specification lays them out.

#include "hci_layer.h"
#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <algorithm>
#include <cstring>

namespace stackkit {
namespace {

// ME_Inquiry multiplies the caller's length by this, so a length of 4 runs for 4 * 1280 = 5120 ms.
constexpr U32 kInquiryUnitMs = 1280;
constexpr U32 kNameTimeoutMs = 5120;
constexpr U8 kEirShortName = 0x08;
constexpr U8 kEirCompleteName = 0x09;

// State of the one inquiry that can run at a time. `active` is what the timer callbacks check
// before they report, while lastLength and txPowerLevels outlive the inquiry and go back to their
// defaults only in resetInquiry.
struct Inquiry {
    bool active = false;
    U8 lastLength = 0;
    EvmTimer end{};
    bool txPowerSupported = true;
    std::vector<S8> txPowerLevels;
};

Inquiry inq;

// Timer callback of one phone. The result lives in this stack frame, so the pointer in the event
// is good only until the function returns, and a handler has to copy what it wants to keep.
void respond(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    if (!inq.active || phone.inquiryLeft == 0) {
        return;
    }
    --phone.inquiryLeft;
    BtInquiryResult result{};
    std::memcpy(result.bdAddr.addr, phone.cfg.addr, 6);
    result.psRepMode = 1;
    result.inqMode = phone.cfg.eirLength > 0 ? 2 : 1;
    result.classOfDevice = phone.cfg.classOfDevice;
    result.rssi = phone.cfg.rssi;
    result.extInqRespLen = phone.cfg.eirLength;
    // The copy is bounded by the result's buffer. The result starts zeroed, so bytes after a
    // shorter response stay 0, and a zero length byte is where findStructure stops.
    std::memcpy(result.extInqResp, phone.cfg.eir, std::min<size_t>(phone.cfg.eirLength, sizeof result.extInqResp));
    rememberDevice(phone.cfg.addr);
    BtEvent event{};
    event.eType = BTEVENT_INQUIRY_RESULT;
    event.p.inqResult = &result;
    reportGlobal(event);
    // A handler may have cancelled the inquiry during the report, so both conditions are read
    // again. With three responses and a delay of 100 ms the phone answers at about 100, 200 and
    // 300 ms.
    if (phone.inquiryLeft > 0 && inq.active) {
        startTimer(phone.inquiry, phone.cfg.responseDelayMs, respond, &phone);
    }
}

// Stops the inquiry without telling the host; the callers decide which event follows, if any.
// Calling it with no inquiry running does no harm to the state.
void silencePhones()
{
    inq.active = false;
    EvmCancelTimer(&inq.end);
    for (auto& phone : phones()) {
        EvmCancelTimer(&phone->inquiry);
        phone->inquiryLeft = 0;
    }
}

void reportEnd(U8 type)
{
    BtEvent event{};
    event.eType = type;
    reportGlobal(event);
}

// The phones are silenced before the report, so the handlers already find no inquiry active. An
// inquiry that was cancelled first is not reported as complete as well.
void inquiryEnded(EvmTimer*)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (inq.active) {
        silencePhones();
        reportEnd(BTEVENT_INQUIRY_COMPLETE);
    }
}

// Ends a phone's name request once: the token is taken off the phone before the callback, so a
// second call returns early and the phone no longer counts as busy while the callback runs. On an
// error the name pointer stays null and the length 0.
void answerName(PhoneSim& phone, U8 error)
{
    BtRemoteNameToken* token = phone.nameToken;
    phone.nameToken = nullptr;
    EvmCancelTimer(&phone.name);
    if (token == nullptr) {
        return;
    }
    BtRemoteInfo info{};
    info.bdAddr = token->bdAddr;
    info.token = token;
    if (error == 0) {
        info.name = reinterpret_cast<const U8*>(phone.cfg.name);
        info.nameLen = static_cast<U8>(strnlen(phone.cfg.name, sizeof phone.cfg.name - 1));
    }
    BtEvent event{};
    event.eType = BTEVENT_NAME_RESULT;
    event.errCode = error;
    event.p.remote = &info;
    if (token->callback != nullptr) {
        token->callback(&event);
    }
}

// Reachability is judged again when the timer fires. A phone that was out of range at the request
// but has come into range during the 5120 ms wait still gives its name.
void nameTimer(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto& phone = *static_cast<PhoneSim*>(timer->context);
    const bool reachable = phone.cfg.inRange || phone.link == LinkState::Up;
    answerName(phone, reachable ? 0 : BEC_PAGE_TIMEOUT);
}

// The data of the first structure of `type` in the response; nullptr when there is none.
const U8* findStructure(const U8* eir, U8 type, U8* length)
{
    // The length byte counts the type byte and the data. For 05 09 41 42 43 44 the size is 5, the
    // type 9, the data starts at offset 2 with length 4, and the next structure is at offset 6.
    size_t at = 0;
    while (at < 240 && eir[at] != 0) {
        const U8 size = eir[at];
        // A structure that would run past the 240 bytes ends the search: at offset 200 a size of
        // 39 just fits (240), a size of 40 does not (241).
        if (at + 1 + size > 240) {
            return nullptr;
        }
        if (eir[at + 1] == type) {
            *length = static_cast<U8>(size - 1);
            return eir + at + 2;
        }
        at += 1 + size;
    }
    return nullptr;
}

} // namespace

// The timers are cancelled first, because the assignment overwrites the end timer inside `inq`.
void resetInquiry()
{
    silencePhones();
    inq = Inquiry{};
}

// Unlike a cancel by the host this reports no event, and unlike resetInquiry it keeps the last
// length and the recorded power levels.
void stopInquiry()
{
    silencePhones();
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus ME_Inquiry(U32, U8 length, U8)
{
    recordCall("ME_Inquiry");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (inq.active) {
        return BT_STATUS_IN_PROGRESS;
    }
    if (length == 0) {
        return BT_STATUS_INVALID_PARM;
    }
    inq.active = true;
    inq.lastLength = length;
    for (auto& phone : phones()) {
        if (phone->cfg.inRange && phone->cfg.inquiryResponses > 0) {
            phone->inquiryLeft = phone->cfg.inquiryResponses;
            startTimer(phone->inquiry, phone->cfg.responseDelayMs, respond, phone.get());
        }
    }
    // Phones whose delay is longer than the inquiry never get to answer, as inquiryEnded cancels
    // their timers.
    startTimer(inq.end, length * kInquiryUnitMs, inquiryEnded, nullptr);
    return BT_STATUS_PENDING;
}

BtStatus ME_CancelInquiry(void)
{
    recordCall("ME_CancelInquiry");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (!inq.active) {
        return BT_STATUS_FAILED;
    }
    silencePhones();
    // The event is posted as work instead of being reported inside the cancelling call. Since
    // silencePhones has cleared `active`, no completion event can come in addition.
    STACKKIT_PostWork(
        [](void*) {
            std::lock_guard<std::recursive_mutex> lock(phonesMutex());
            reportEnd(BTEVENT_INQUIRY_CANCELED);
        },
        nullptr);
    return BT_STATUS_PENDING;
}

BtStatus ME_GetRemoteDeviceName(BtRemoteNameToken* token)
{
    recordCall("ME_GetRemoteDeviceName");
    if (token == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    // Without a transport no request goes out: the radio's stop ends the requests out under this
    // lock, and one taken after it would be answered after the host's own stop took its token back.
    if (!hciRunning()) {
        return BT_STATUS_HCI_INIT_ERR;
    }
    PhoneSim* phone = findPhone(token->bdAddr.addr);
    // An unknown address gets a phone that is out of range, which gives the token and the timer a
    // place to live; the request then ends with a page timeout like that of a known but distant
    // phone.
    if (phone == nullptr) {
        STACKKIT_Phone absent{};
        STACKKIT_DefaultPhone(&absent, token->bdAddr.addr);
        absent.inRange = FALSE;
        STACKKIT_AddPhone(&absent);
        phone = findPhone(token->bdAddr.addr);
    }
    // One request per phone at a time; requests to different phones run side by side, each on its
    // own phone's timer.
    if (phone->nameToken != nullptr) {
        return BT_STATUS_BUSY;
    }
    phone->nameToken = token;
    const bool reachable = phone->cfg.inRange || phone->link == LinkState::Up;
    startTimer(phone->name, reachable ? phone->cfg.responseDelayMs : kNameTimeoutMs, nameTimer, phone);
    return BT_STATUS_PENDING;
}

BtStatus ME_CancelGetRemoteDeviceName(BtRemoteNameToken* token)
{
    recordCall("ME_CancelGetRemoteDeviceName");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    for (auto& phone : phones()) {
        // Idle phones hold a null token, so without the null check a null argument would match one
        // of them. The token stays on the phone until the restarted timer fires, and a new request
        // gets BUSY until then.
        if (phone->nameToken == token && token != nullptr) {
            EvmCancelTimer(&phone->name);
            startTimer(phone->name, 0,
                       [](EvmTimer* timer) {
                           std::lock_guard<std::recursive_mutex> lock(phonesMutex());
                           answerName(*static_cast<PhoneSim*>(timer->context), BEC_NO_CONNECTION);
                       },
                       phone.get());
            return BT_STATUS_PENDING;
        }
    }
    return BT_STATUS_FAILED;
}

BtStatus ME_SetInqTxPowerLevel(S8 dBm)
{
    recordCall("ME_SetInqTxPowerLevel");
    StackLock stack;
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    if (!inq.txPowerSupported) {
        return BT_STATUS_NOT_SUPPORTED;
    }
    inq.txPowerLevels.push_back(dBm);
    return BT_STATUS_PENDING;
}

// Prefers the complete name and falls back to the short one. The result is terminated and cut to
// fit: a name of 8 bytes with outLen 5 gives 4 bytes plus the terminator, and 4 is returned.
U8 ME_GetExtInqRemoteDeviceName(const U8* eir, U8* out, U8 outLen)
{
    recordCall("ME_GetExtInqRemoteDeviceName");
    if (eir == nullptr || out == nullptr || outLen == 0) {
        return 0;
    }
    U8 length = 0;
    const U8* name = findStructure(eir, kEirCompleteName, &length);
    if (name == nullptr) {
        name = findStructure(eir, kEirShortName, &length);
    }
    if (name == nullptr) {
        return 0;
    }
    const U8 used = std::min<U8>(length, static_cast<U8>(outLen - 1));
    std::memcpy(out, name, used);
    out[used] = '\0';
    return used;
}

U8 ME_GetExtInqServiceClassList(const U8* eir, U8 uuidSize, U8* out, U8 outLen)
{
    recordCall("ME_GetExtInqServiceClassList");
    // The type of the incomplete list for this UUID size; the complete list's type is the next
    // number, so 16-bit UUIDs use 0x02 and 0x03. Other sizes than 2, 4 and 16 yield nothing.
    const U8 incomplete = uuidSize == 2 ? 0x02 : uuidSize == 4 ? 0x04 : uuidSize == 16 ? 0x06 : 0;
    if (eir == nullptr || out == nullptr || incomplete == 0) {
        return 0;
    }
    U8 written = 0;
    for (U8 type : {incomplete, static_cast<U8>(incomplete + 1)}) {
        U8 length = 0;
        const U8* list = findStructure(eir, type, &length);
        if (list == nullptr) {
            continue;
        }
        // Copies whole UUIDs only and appends the second list after the first: with uuidSize 2 and
        // outLen 5, two UUIDs (4 bytes) are written.
        for (U8 at = 0; at + uuidSize <= length && written + uuidSize <= outLen; at = static_cast<U8>(at + uuidSize)) {
            std::memcpy(out + written, list + at, uuidSize);
            written = static_cast<U8>(written + uuidSize);
        }
    }
    return written;
}

U8 ME_GetEirAdData(const U8* eir, U8 type, U8* out, U8 outLen)
{
    recordCall("ME_GetEirAdData");
    if (eir == nullptr || out == nullptr) {
        return 0;
    }
    U8 length = 0;
    const U8* data = findStructure(eir, type, &length);
    if (data == nullptr) {
        return 0;
    }
    // The data is raw: cut to outLen and without a terminator.
    const U8 used = std::min(length, outLen);
    std::memcpy(out, data, used);
    return used;
}

void STACKKIT_SetInquiryTxPowerSupported(BOOL supported)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    inq.txPowerSupported = supported != FALSE;
}

// Returns how many levels were recorded, even when fewer fit, so a call with a null buffer asks
// for the count.
U32 STACKKIT_InquiryTxPowerLevels(S8* levels, U32 capacity)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    const U32 count = static_cast<U32>(inq.txPowerLevels.size());
    for (U32 i = 0; i < count && i < capacity && levels != nullptr; ++i) {
        levels[i] = inq.txPowerLevels[i];
    }
    return count;
}

U8 STACKKIT_LastInquiryLength(void)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    return inq.lastLength;
}

} // extern "C"
