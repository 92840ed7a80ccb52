// What the daemon's frame side has learnt from the vehicle, power, Bluetooth and Wi-Fi.
#include "tarq/frame/QlmInfo.h"

#include "libmesquite/src/AddressText.h"
#include "tarq/frame/FrameLog.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qlm {

using vosk::kErr;
using vosk::kWarn;

namespace {

// The fields of one trusted-device record that the daemon keeps; the record is the Bluetooth
// application's, forwarded unchanged by the hub.
#pragma pack(push, 1)
struct TrustDeviceFields {
    uint8_t id[5];
    uint8_t classOfDevice[3];  // 24-bit class of device, least significant byte first
    uint8_t address[6];        // raw, least significant byte first
    char name[66];
    uint32_t supportedServices;
    uint8_t linkKey[16];
    uint32_t connectedServices;
    uint8_t disconnectReason;
    uint8_t hfp;
    uint8_t a2dp;
    uint8_t iap2;
    uint8_t map;
    uint8_t pbap;
    uint8_t spp;
    uint8_t hfpDisconnectReason;
    uint8_t a2dpDisconnectReason;
    uint16_t vid;
    uint16_t pid;
    uint16_t version;
    uint8_t hfpInout;
    uint8_t a2dpInout;
    uint8_t sppInout;
    uint8_t padding[2];
};
#pragma pack(pop)
static_assert(sizeof(TrustDeviceFields) == sizeof(Trust_Device));
static_assert(offsetof(TrustDeviceFields, address) == offsetof(Trust_Device, address));
static_assert(offsetof(TrustDeviceFields, disconnectReason) == offsetof(Trust_Device, disconnectionState));
static_assert(offsetof(TrustDeviceFields, hfpDisconnectReason) == offsetof(Trust_Device, firstServiceCode));
static_assert(offsetof(TrustDeviceFields, a2dpDisconnectReason) == offsetof(Trust_Device, secondServiceCode));

// A name of at most 64 bytes, copied without reading past the source field.
void copyName(char (&target)[64], const char* source, std::size_t sourceSize)
{
    std::memset(target, 0, sizeof(target));
    std::memcpy(target, source, std::min(sizeof(target), sourceSize));
}

// The 64-byte name field as a text for the log (it may lack its terminator).
std::string nameText(const DEVICE_BT& device)
{
    return std::string(device.device_name, strnlen(device.device_name, sizeof(device.device_name)));
}

template <std::size_t N>
const char* nameOf(const char* const (&table)[N], uint32_t value)
{
    return value < N ? table[value] : "";
}

} // namespace

std::atomic<QlmInfo*> QlmInfo::m_pInstance{nullptr};

const char* const QlmInfo::kEcallStatusName[3] = {"NOT_ACTIVE", "ACTIVE", "ACTIVE_HW_MUTE"};
const char* const QlmInfo::kBtStateName[5] = {"OFF", "ONING", "ON", "ON_BY_USER", "OFFING"};
const char* const QlmInfo::kWlanAPStateName[5] = {"OFF", "ONING", "ON", "ON_BY_USER", "OFFING"};
const char* const QlmInfo::kWlanBandName[5] = {"OFF", "2_4G", "5G", "NOTHING", "BOTH"};

QlmInfo* QlmInfo::GetInstance()
{
    // The outbound adapter and the daemon frame may ask from different threads.
    static std::once_flag createOnce;
    std::call_once(createOnce, [] { m_pInstance.store(new QlmInfo()); });
    return m_pInstance.load();
}

QlmInfo::QlmInfo()
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_VERBOSE, "constructor ptr:", printed("%p", static_cast<void*>(this)));
}

QlmInfo::~QlmInfo()
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_VERBOSE, "destructor ptr:", printed("%p", static_cast<void*>(this)));
}

bool QlmInfo::setFlag_l(std::atomic<bool>& flag, bool value, const char* function, const char* sameLabel,
                        const char* changeLabel)
{
    const bool old = flag.load();
    if (old == value) {
        TARQ_LOG_AS(FRAME_LOG, DLT_LOG_DEBUG, function, sameLabel, ": ", static_cast<int>(old), " is same");
        return false;
    }
    TARQ_LOG_AS(FRAME_LOG, DLT_LOG_INFO, function, changeLabel, ": ", static_cast<int>(old), " > ",
                static_cast<int>(value));
    flag.store(value);
    return true;
}


void QlmInfo::SetSystemStartUp(bool startUp)
{
    std::lock_guard<std::mutex> lock(mMutex);
    setSystemStartUp_l(startUp);
}

void QlmInfo::setSystemStartUp_l(bool startUp)
{
    setFlag_l(mSystemStartUp, startUp, "SetSystemStartUp", "systemStartUp", "systemStartUp");
}

bool QlmInfo::SetFactoryReset(bool factoryReset)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setFlag_l(mFactoryReset, factoryReset, __func__, "factoryReset", "factoryReset");
}

bool QlmInfo::SetPasskeyShown(bool shown)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setFlag_l(mPasskeyShown, shown, __func__, "passkeyShown", "passkeyShown");
}

bool QlmInfo::SetHMIRequest(bool request)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setFlag_l(mHmiRequest, request, __func__, "hmiRequest", "hmiRequest");
}

bool QlmInfo::SetDrivingInfo(bool driving)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setFlag_l(mDrivingInfo, driving, __func__, "Driving status", "Driving info changed");
}

bool QlmInfo::SetBtAlive(bool alive)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setFlag_l(mBtAlive, alive, __func__, "btAlive", "btAlive");
}

bool QlmInfo::SetWlanAlive(bool alive)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setFlag_l(mWlanAlive, alive, __func__, "wlanAlive", "wlanAlive");
}

bool QlmInfo::SetAPActivateRequestedByHmi(bool requested)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setFlag_l(mAPActivateRequestedByHmi, requested, __func__, "mAPActivateRequestedByHmi",
                     "mAPActivateRequestedByHmi");
}

namespace {

// One of the five-valued states (Bluetooth, access point, band): values outside the name table
// are refused; a change is logged with the names of both values.
template <typename State, std::size_t N>
bool setNamedState(std::atomic<State>& member, State value, const char* const (&names)[N], const char* what)
{
    if (static_cast<uint32_t>(value) >= N) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "invalid ", shown(what), ":", static_cast<int>(value));
        return false;
    }
    const State old = member.load();
    if (old == value) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, shown(what), ": ", static_cast<int>(old), " is same");
        return false;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, shown(what), ": ", shown(nameOf(names, old)), " > ", shown(nameOf(names, value)));
    member.store(value);
    return true;
}

// Removes the entries that match, logging each with the list's size after it went.
template <typename Match, typename Log>
bool removeEntries(std::list<DEVICE_BT>& list, Match match, Log log)
{
    bool removed = false;
    for (auto it = list.begin(); it != list.end();) {
        if (match(*it)) {
            const DEVICE_BT gone = *it;
            it = list.erase(it);
            log(gone, static_cast<unsigned long>(list.size()));
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

void logRemoved(const DEVICE_BT& gone, unsigned long size)
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "remove iter:", static_cast<int>(gone.iter), " name:", nameText(gone).c_str(),
             " dev_addr:", shown(gone.dev_addr), " -> size:", static_cast<unsigned long>(size));
}

} // namespace

bool QlmInfo::SetBtState(E_BT_STATE state)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setNamedState(mBtState, state, kBtStateName, "btState");
}

bool QlmInfo::SetWlanAPState(E_WLAN_AP_STATE state)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setNamedState(mWlanAPState, state, kWlanAPStateName, "wlanAPState");
}

bool QlmInfo::SetWlanBand(E_WLAN_BAND band)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return setNamedState(mWlanBand, band, kWlanBandName, "wlanBand");
}

bool QlmInfo::SetUsbScanDone(bool done)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!setFlag_l(mUsbScanDone, done, __func__, "usbScanDone", "usbScanDone")) {
        return false;
    }
    if (!mPowerStateAvailable.load()) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "PowerStateAvailable isn't available");
        return false;
    }
    setSystemStartUp_l(true);
    return true;
}

E_POWER_CHANGE QlmInfo::CheckPowerState(bool available)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const bool old = mPowerStateAvailable.load();
    if (old == available) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "PowerStateAvailable:", static_cast<int>(old), " is same");
        return POWER_CHANGE_NONE;
    }
    if (mSystemStartUp.load()) {
        mPowerStateAvailable.store(available);
        if (available) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "PowerStateAvailable:", static_cast<int>(old), " > ", static_cast<int>(1),
                     ", trigger reconnection");
            return POWER_CHANGE_BACK;
        }
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "PowerStateAvailable:", static_cast<int>(old), " > ", static_cast<int>(0),
                 ", end the active session when power state is unavailable");
        return POWER_CHANGE_LOST;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "not start system yet, PowerStateAvailable:", static_cast<int>(old), " > ",
             static_cast<int>(available));
    mPowerStateAvailable.store(available);
    if (available && mUsbScanDone.load()) {
        setSystemStartUp_l(true);
        return POWER_CHANGE_SYSTEM_STARTED;
    }
    return POWER_CHANGE_NONE;
}

E_ECALL_CHANGE QlmInfo::SetECall(E_ECALL_STATUS status)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (static_cast<uint32_t>(status) > ACTIVE_HW_MUTE) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "invalid status:", static_cast<int>(status));
        return ECALL_CHANGE_NONE;
    }
    const E_ECALL_STATUS old = mEmergencyCall.load();
    if (old == status) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "emergencyCall: ", static_cast<int>(old), " is same");
        return ECALL_CHANGE_NONE;
    }
    if (!mSystemStartUp.load()) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "not start system yet, ecall:", shown(nameOf(kEcallStatusName, old)), " > ",
                 shown(nameOf(kEcallStatusName, status)));
        mEmergencyCall.store(status);
        return ECALL_CHANGE_NONE;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "ecall: ", shown(nameOf(kEcallStatusName, old)), " > ",
             shown(nameOf(kEcallStatusName, status)));
    mEmergencyCall.store(status);
    if (old == NOT_ACTIVE) {
        return ECALL_CHANGE_BEGIN;
    }
    return status == NOT_ACTIVE ? ECALL_CHANGE_END : ECALL_CHANGE_NONE;
}

void QlmInfo::SetAaDeviceId(const char* deviceId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    copyText(mAaDeviceId, deviceId, sizeof(mAaDeviceId) - 1);
}

std::string QlmInfo::GetAaDeviceId() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::string(mAaDeviceId);
}

bool QlmInfo::PushDiscoveredDevice(const Discovered_Device* device)
{
    if (device == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "device is null");
        return false;
    }
    if ((device->supportedServices & 0x3f) == 0) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "support_svc:", printed("%x", device->supportedServices),
                 " is invalid");
        return false;
    }
    DEVICE_BT record;
    std::memset(&record, 0, sizeof(record));
    record.iter = device->iteration;
    record.device_class = static_cast<uint32_t>(device->classOfDevice);
    record.service = device->supportedServices;
    address::compactReversed(device->address, record.dev_addr);
    copyName(record.device_name, device->name, sizeof(device->name));
    return PushDiscoveredDev(record);
}

bool QlmInfo::PushDiscoveredDev(const DEVICE_BT& record)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return pushDiscoveredDev_l(record);
}

bool QlmInfo::pushDiscoveredDev_l(const DEVICE_BT& record)
{
    for (DEVICE_BT& entry : mDiscoveredDevList) {
        if (std::strncmp(entry.dev_addr, record.dev_addr, sizeof(entry.dev_addr)) != 0) {
            continue;
        }
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "update iter:", static_cast<int>(entry.iter), "->",
                 static_cast<int>(record.iter), " name:", nameText(record).c_str(),
                 " dev_addr:", shown(entry.dev_addr));
        entry.iter = record.iter;
        bool changed = false;
        if (entry.service != record.service) {
            entry.service = record.service;
            changed = true;
        }
        if (std::memcmp(entry.device_name, record.device_name, sizeof(entry.device_name)) != 0) {
            std::memcpy(entry.device_name, record.device_name, sizeof(entry.device_name));
            changed = true;
        }
        return changed;
    }
    mDiscoveredDevList.push_back(record);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "add iter:", static_cast<int>(record.iter), " name:", nameText(record).c_str(),
             " dev_addr:", shown(record.dev_addr), " -> size:", static_cast<unsigned long>(mDiscoveredDevList.size()));
    return true;
}

bool QlmInfo::PushDiscoveredDevForPasskey(const DEVICE_BT& record)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const DEVICE_BT& entry : mDiscoveredDevList) {
        if (std::strncmp(entry.dev_addr, record.dev_addr, sizeof(entry.dev_addr)) == 0) {
            return false;
        }
    }
    mDiscoveredDevList.push_back(record);
    TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "add iter:", static_cast<int>(record.iter), " name:", nameText(record).c_str(),
             " dev_addr:", shown(record.dev_addr), " -> size:", static_cast<unsigned long>(mDiscoveredDevList.size()));
    return true;
}

bool QlmInfo::ParsePasskeyDev(const Indicat_BT_Passkey_State* state)
{
    if (state == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "device is null");
        return false;
    }
    DEVICE_BT record;
    std::memset(&record, 0, sizeof(record));
    address::compactReversed(state->address, record.dev_addr);
    copyName(record.device_name, state->name, sizeof(state->name));
    const int32_t passkeyState = state->passkeyState;
    if (passkeyState == 1 || passkeyState == 2 || passkeyState == 7) {
        PushDiscoveredDevForPasskey(record);
        return true;
    }
    PopDiscoveredDev(record);
    return false;
}

bool QlmInfo::UpdateDiscoveredDev(uint32_t iter)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (DEVICE_BT& entry : mDiscoveredDevList) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "update iter:", static_cast<int>(entry.iter), "->", static_cast<int>(iter),
                 " name:", nameText(entry).c_str(), " dev_addr:", shown(entry.dev_addr));
        entry.iter = iter;
    }
    return true;
}

bool QlmInfo::PopDiscoveredDev(const DEVICE_BT& record)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return popDiscoveredDev_l(record);
}

bool QlmInfo::popDiscoveredDev_l(const DEVICE_BT& record)
{
    return removeEntries(
        mDiscoveredDevList,
        [&](const DEVICE_BT& entry) {
            return entry.iter == 0 && std::strncmp(entry.dev_addr, record.dev_addr, sizeof(entry.dev_addr)) == 0;
        },
        logRemoved);
}

bool QlmInfo::PopDiscoveredDev(uint32_t iter)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (iter == 0 || iter == 1) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "iter:", static_cast<int>(iter), " is skip");
        return false;
    }
    printDiscoveredDevList_l();
    return removeEntries(
        mDiscoveredDevList,
        [iter](const DEVICE_BT& entry) {
            return entry.iter != 0 && entry.iter != iter;
        },
        [iter](const DEVICE_BT& gone, unsigned long size) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "remove cur_iter:", static_cast<int>(iter),
                     " iter:", static_cast<int>(gone.iter), " name:", nameText(gone).c_str(),
                     " dev_addr:", shown(gone.dev_addr), " -> size:", static_cast<unsigned long>(size));
        });
}

bool QlmInfo::PopAllDiscoveredDev()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return removeEntries(mDiscoveredDevList, [](const DEVICE_BT& entry) { return entry.iter != 0; }, logRemoved);
}

void QlmInfo::PrintDiscoveredDevList() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    printDiscoveredDevList_l();
}

void QlmInfo::printDiscoveredDevList_l() const
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "size:", static_cast<unsigned long>(mDiscoveredDevList.size()));
    for (const DEVICE_BT& entry : mDiscoveredDevList) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "iter:", static_cast<int>(entry.iter), " name:", nameText(entry).c_str(),
                 " dev_addr:", shown(entry.dev_addr));
    }
}

bool QlmInfo::ParseTrustedDevices(const Indicate_Update_BT_Trust_Device* trustList)
{
    if (trustList == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "trust_list is null");
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFactoryReset.load()) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "during factory reset, ignore the trusted device");
        return false;
    }
    mTrustedDevList.clear();
    // The count comes from a peer: never read beyond the records the message has room for.
    const int count = std::clamp<int>(trustList->count, 0, kMaxListRecords);
    for (int i = 0; i < count; ++i) {
        TrustDeviceFields entry;
        std::memcpy(&entry, &trustList->devices[i], sizeof(entry));
        DEVICE_BT record;
        std::memset(&record, 0, sizeof(record));
        address::compactReversed(entry.address, record.dev_addr);
        copyName(record.device_name, entry.name, sizeof(entry.name));
        char id[6] = {};
        std::memcpy(id, entry.id, sizeof(entry.id));
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "[dev", static_cast<int>(i), "] id:", shown(id),
                 " name:", nameText(record).c_str(), " svc:", printed("%x", entry.supportedServices),
                 " addr:", shown(record.dev_addr), " linkkey:**** con_svc:", printed("%x", entry.connectedServices),
                 " hfp:", static_cast<int>(entry.hfp), " a2dp:", static_cast<int>(entry.a2dp),
                 " iap2:", static_cast<int>(entry.iap2), " map:", static_cast<int>(entry.map),
                 " pbap:", static_cast<int>(entry.pbap), " spp:", static_cast<int>(entry.spp),
                 " disconn:", static_cast<int>(entry.disconnectReason),
                 " hfp_disconn:", static_cast<int>(entry.hfpDisconnectReason),
                 " a2dp_disconn:", static_cast<int>(entry.a2dpDisconnectReason), " vid:", printed("%x", entry.vid),
                 " pid:", printed("%x", entry.pid), " ver:", printed("%x", entry.version),
                 " hfp_inout:", static_cast<int>(entry.hfpInout), " a2dp_inout:", static_cast<int>(entry.a2dpInout),
                 " spp_inout:", static_cast<int>(entry.sppInout));
        if (record.device_name[0] == '\0') {
            TARQ_LOG(FRAME_LOG, DLT_LOG_INFO, "[dev", static_cast<int>(i), "] device_name is empty, so skip");
            continue;
        }
        record.device_class = static_cast<uint32_t>(entry.classOfDevice[0]) |
                              (static_cast<uint32_t>(entry.classOfDevice[1]) << 8) |
                              (static_cast<uint32_t>(entry.classOfDevice[2]) << 16);
        record.service = entry.supportedServices;
        std::memcpy(record.id, entry.id, sizeof(record.id));
        std::memcpy(record.link_key, entry.linkKey, sizeof(record.link_key));
        record.connected_svc = entry.connectedServices;
        record.disconnect_reason = entry.disconnectReason;
        record.device_HFP_status = entry.hfp;
        record.device_A2DP_status = entry.a2dp;
        record.device_IAP2_status = entry.iap2;
        record.device_MAP_status = entry.map;
        record.device_PBAP_status = entry.pbap;
        record.device_SPP_status = entry.spp;
        record.vid = entry.vid;
        record.pid = entry.pid;
        record.version = entry.version;
        record.hfp_inout = entry.hfpInout;
        record.a2dp_inout = entry.a2dpInout;
        record.spp_inout = entry.sppInout;
        mTrustedDevList.push_back(record);
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "input size:", static_cast<int>(trustList->count),
             ", real size:", static_cast<unsigned long>(mTrustedDevList.size()));
    return true;
}

std::list<DEVICE_BT> QlmInfo::GetDiscoveredDevList() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDiscoveredDevList;
}

std::list<DEVICE_BT> QlmInfo::GetTrustedDevList() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTrustedDevList;
}

} // namespace qlm
