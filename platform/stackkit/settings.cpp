// What the host sets in the kit's security, connection manager and Device ID parts; kept for the
// kit's later use and for the tests.

#include "hci_layer.h"
#include "kit_record.h"
#include "phone_model.h"

#include <stackkit/kit_control.h>
#include <stackkit/me.h>
#include <stackkit/osapi.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace stackkit {
namespace {

// A handler that is registered already.
constexpr BtStatus kStatusInUse = 5;

struct Settings {
    std::mutex mutex;
    U32 ioCapabilities = 1;
    U32 bondingMode = 0;
    U32 authRequirements = 0;
    U32 authorizeRequirements = 0;
    U8 pinLength = 0;
    ListEntry cmgrHandlers = {&cmgrHandlers, &cmgrHandlers};
    // The handlers the kit is calling now, each with the thread that calls it: a handler's
    // removal waits until no other thread uses it, so the host may free it once removed.
    std::vector<std::pair<CmgrHandler*, std::thread::id>> cmgrVisits;
    std::condition_variable cmgrVisitEnded;
    BOOL enhancedSco = FALSE;
    U8 audioDefaultParms = 0;
    U16 voiceSetting = 0x0060;
    CmgrAudioParms customParms{8000, 8000, 0x000D, 0x0060, 0x02, 0x0380};
    bool didReady = false;
    bool didRegistered = false;
    DidRecord did{};
    BOOL secureConnRequired = FALSE;
    bool oobReceived = false;
    BOOL oobExtended = FALSE;
    OobData oob{};
};

Settings& settings()
{
    static Settings s;
    return s;
}

// A setting the host gives: the call recorded and the value kept.
template <typename Field, typename Value>
BtStatus keepSetting(const char* function, Field Settings::*field, Value value)
{
    recordCall(function);
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().*field = value;
    return BT_STATUS_SUCCESS;
}

template <typename Field>
Field keptSetting(Field Settings::*field)
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    return settings().*field;
}

bool cmgrRegistered(const Settings& s, const CmgrHandler* handler)
{
    for (const ListEntry* e = s.cmgrHandlers.Flink; e != &s.cmgrHandlers; e = e->Flink) {
        if (e == &handler->node) {
            return true;
        }
    }
    return false;
}

bool cmgrUsedByAnotherThread(const Settings& s, const CmgrHandler* handler)
{
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(s.cmgrVisits.begin(), s.cmgrVisits.end(),
                       [&](const auto& visit) { return visit.first == handler && visit.second != self; });
}

} // namespace

void resetSettings()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ioCapabilities = 1;
    s.bondingMode = 0;
    s.authRequirements = 0;
    s.authorizeRequirements = 0;
    s.pinLength = 0;
    InitializeListHead(&s.cmgrHandlers);
    s.enhancedSco = FALSE;
    s.audioDefaultParms = 0;
    s.voiceSetting = 0x0060;
    s.customParms = CmgrAudioParms{8000, 8000, 0x000D, 0x0060, 0x02, 0x0380};
    s.didReady = false;
    s.didRegistered = false;
    s.did = DidRecord{};
    s.secureConnRequired = FALSE;
    s.oobReceived = false;
    s.oobExtended = FALSE;
    s.oob = OobData{};
}

// Calls `visit` for each registered connection handler in turn, without the settings lock held, so
// a callback may call the kit. A handler removed meanwhile is skipped; one being visited is marked,
// so that its removal from another thread waits for the visit to end.
void forEachCmgrHandler(const std::function<void(CmgrHandler&)>& visit)
{
    Settings& s = settings();
    std::unique_lock<std::mutex> lock(s.mutex);
    std::vector<CmgrHandler*> handlers;
    for (ListEntry* e = s.cmgrHandlers.Flink; e != &s.cmgrHandlers; e = e->Flink) {
        handlers.push_back(reinterpret_cast<CmgrHandler*>(e));
    }
    const std::thread::id self = std::this_thread::get_id();
    for (CmgrHandler* handler : handlers) {
        // An earlier handler's callback may have removed this one, and its memory may be gone.
        if (!cmgrRegistered(s, handler)) {
            continue;
        }
        s.cmgrVisits.emplace_back(handler, self);
        lock.unlock();
        visit(*handler);
        lock.lock();
        s.cmgrVisits.erase(std::find(s.cmgrVisits.begin(), s.cmgrVisits.end(), std::make_pair(handler, self)));
        s.cmgrVisitEnded.notify_all();
    }
}

U32 hostIoCapabilities()
{
    return keptSetting(&Settings::ioCapabilities);
}

U32 hostBondingMode()
{
    return keptSetting(&Settings::bondingMode);
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus SEC_SetIoCapabilities(U32 ioCapabilities)
{
    return keepSetting(__func__, &Settings::ioCapabilities, ioCapabilities);
}

BtStatus SEC_SetBondingMode(U32 mode)
{
    return keepSetting(__func__, &Settings::bondingMode, mode);
}

BtStatus SEC_SetAuthRequirements(U32 requirements)
{
    return keepSetting(__func__, &Settings::authRequirements, requirements);
}

BtStatus SEC_SetAuthorizeRequirements(U32 requirements)
{
    return keepSetting(__func__, &Settings::authorizeRequirements, requirements);
}

BtStatus SEC_SetRequiredPinLenForMode4Level3(U8 length)
{
    return keepSetting(__func__, &Settings::pinLength, length);
}

BtStatus SEC_SetSecureConnRequirements(BOOL required)
{
    return keepSetting(__func__, &Settings::secureConnRequired, required);
}

BtStatus SEC_OobExtDataReceived(const BD_ADDR*, const U8* hashC192, const U8* randR192, const U8* hashC256,
                                const U8* randR256, U32)
{
    recordCall("SEC_OobExtDataReceived");
    std::lock_guard<std::mutex> lock(settings().mutex);
    Settings& s = settings();
    s.oobReceived = true;
    s.oobExtended = TRUE;
    std::memcpy(s.oob.hashC192, hashC192, 16);
    std::memcpy(s.oob.randR192, randR192, 16);
    std::memcpy(s.oob.hashC256, hashC256, 16);
    std::memcpy(s.oob.randR256, randR256, 16);
    return BT_STATUS_SUCCESS;
}

BtStatus SEC_OobDataReceived(const BD_ADDR*, const U8* hashC192, const U8* randR192)
{
    recordCall("SEC_OobDataReceived");
    std::lock_guard<std::mutex> lock(settings().mutex);
    Settings& s = settings();
    s.oobReceived = true;
    s.oobExtended = FALSE;
    s.oob = OobData{};
    std::memcpy(s.oob.hashC192, hashC192, 16);
    std::memcpy(s.oob.randR192, randR192, 16);
    return BT_STATUS_SUCCESS;
}

BOOL STACKKIT_OobReceived(BOOL* extended, OobData* data)
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    if (!settings().oobReceived) {
        return FALSE;
    }
    *extended = settings().oobExtended;
    *data = settings().oob;
    return TRUE;
}

BOOL STACKKIT_SecureConnRequired(void)
{
    return keptSetting(&Settings::secureConnRequired);
}

BtStatus CMGR_RegisterHandler(CmgrHandler* handler, CmgrCallback callback)
{
    recordCall("CMGR_RegisterHandler");
    if (handler == nullptr || callback == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::mutex> lock(settings().mutex);
    ListEntry& handlers = settings().cmgrHandlers;
    for (ListEntry* e = handlers.Flink; e != &handlers; e = e->Flink) {
        if (e == &handler->node) {
            return kStatusInUse;
        }
    }
    handler->callback = callback;
    InsertTailList(&handlers, &handler->node);
    return BT_STATUS_SUCCESS;
}

BtStatus CMGR_DeregisterHandler(CmgrHandler* handler)
{
    recordCall("CMGR_DeregisterHandler");
    Settings& s = settings();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!cmgrRegistered(s, handler)) {
        return BT_STATUS_NOT_FOUND;
    }
    RemoveEntryList(&handler->node);
    // The kit's thread may be inside the handler's callback: the host frees the handler once this
    // returns. A callback that removes its own handler goes on.
    s.cmgrVisitEnded.wait(lock, [&] { return !cmgrUsedByAnotherThread(s, handler); });
    return BT_STATUS_SUCCESS;
}

BtStatus CMGR_EnableConCnfEventForDisassoc(CmgrHandler* handler, BOOL enable)
{
    recordCall("CMGR_EnableConCnfEventForDisassoc");
    if (handler == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::mutex> lock(settings().mutex);
    handler->conCnfOnDisassoc = enable;
    return BT_STATUS_SUCCESS;
}

void CMGR_SetUseEnhancedSco(BOOL enable)
{
    keepSetting(__func__, &Settings::enhancedSco, enable);
}

BtStatus CMGR_SetAudioDefaultParms(U8 set)
{
    return keepSetting(__func__, &Settings::audioDefaultParms, set);
}

BtStatus CMGR_SetAudioVoiceSettings(U16 voiceSetting)
{
    return keepSetting(__func__, &Settings::voiceSetting, voiceSetting);
}

BtStatus CMGR_GetAudioCustomParms(CmgrAudioParms* parms)
{
    recordCall("CMGR_GetAudioCustomParms");
    if (parms == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::mutex> lock(settings().mutex);
    *parms = settings().customParms;
    return BT_STATUS_SUCCESS;
}

BtStatus CMGR_SetAudioCustomParms(const CmgrAudioParms* parms)
{
    recordCall("CMGR_SetAudioCustomParms");
    if (parms == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().customParms = *parms;
    return BT_STATUS_SUCCESS;
}

BtStatus DID_Init(void)
{
    return keepSetting(__func__, &Settings::didReady, true);
}

BtStatus DID_RegisterRecords(const DidRecord* record)
{
    recordCall("DID_RegisterRecords");
    std::lock_guard<std::mutex> lock(settings().mutex);
    if (record == nullptr || !settings().didReady) {
        return BT_STATUS_FAILED;
    }
    settings().did = *record;
    settings().didRegistered = true;
    return BT_STATUS_SUCCESS;
}

BtStatus DID_Deinit(void)
{
    recordCall("DID_Deinit");
    std::lock_guard<std::mutex> lock(settings().mutex);
    settings().didReady = false;
    settings().didRegistered = false;
    return BT_STATUS_SUCCESS;
}

U32 STACKKIT_IoCapabilities(void)
{
    return keptSetting(&Settings::ioCapabilities);
}

U8 STACKKIT_AudioDefaultParms(void)
{
    return keptSetting(&Settings::audioDefaultParms);
}

U16 STACKKIT_AudioVoiceSettings(void)
{
    return keptSetting(&Settings::voiceSetting);
}

BOOL STACKKIT_DidRecord(DidRecord* record)
{
    std::lock_guard<std::mutex> lock(settings().mutex);
    if (!settings().didRegistered) {
        return FALSE;
    }
    if (record != nullptr) {
        *record = settings().did;
    }
    return TRUE;
}

} // extern "C"
