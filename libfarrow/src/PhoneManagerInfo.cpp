// The phone manager's records.
#include "libfarrow/src/PhoneManagerInfo.h"

#include "libmesquite/src/KLog.h"

#include <cstring>

namespace qlm {

const char* const kSelectionName[E_SELECTION_MAX] = {
    "NONE", "CPWIRED", "AAWIRED", "CPWL", "AAWL", "MLWL", "HCWIRED", "EXCEEDED", "EXCEEDED_AAWL", "CONNECTING",
};
const char* const kDiscoveryState[E_DISCOVERY_MAX] = {"START", "STOP", "SUSPEND", "RESUME"};
const char* const kReconnectSuspendStatus[3] = {"ACTIVE", "INACTIVE", "SUSPENDED"};

namespace {

const char* selectionName(int selection)
{
    return selection >= 0 && selection < E_SELECTION_MAX ? kSelectionName[selection] : "?";
}

const char* discoveryName(int state)
{
    return state >= 0 && state < static_cast<int>(E_DISCOVERY_MAX) ? kDiscoveryState[state] : "?";
}

const char* reconnectName(int status)
{
    return status >= 0 && status <= E_AUTOMATIC_RECONNECT_SUSPENDED ? kReconnectSuspendStatus[status] : "?";
}

// Copies at most 4 characters of a device id and terminates the 5-byte field.
void copyDeviceId(char (&field)[5], const char* id)
{
    std::memset(field, 0, sizeof(field));
    if (id != nullptr) {
        std::strncpy(field, id, sizeof(field) - 1);
    }
}

// The two texts are printf formats: "<name>%d is same" and "<name>%d > %d".
bool setFlag(bool& member, bool value, const char* sameFormat, const char* changedFormat)
{
    if (member == value) {
        KLOG_DEBUG(sameFormat, value);
        return false;
    }
    KLOG_INFO(changedFormat, member, value);
    member = value;
    return true;
}

void setDiagValue(E_DIAG_STATUS& member, E_DIAG_STATUS value, const char* name)
{
    if (value > E_DIAG_STATUS_WL_ONLY) {
        KLOG_WARN("invalid %s status:%d", name, value);
    } else if (member == value) {
        KLOG_DEBUG("%s: %d is same", name, value);
    } else {
        KLOG_INFO("%s: %d > %d", name, member, value);
        member = value;
    }
}

bool hasBit(uint8_t state, uint8_t bit)
{
    return (state & bit) != 0;
}

// Connecting and connected bits cleared, connected set.
void markConnected(uint8_t& state)
{
    state = static_cast<uint8_t>((state & ~(kSessionConnecting | kSessionConnected)) | kSessionConnected);
}

} // namespace

PhoneManagerInfo::PhoneManagerInfo()
    : mDiagAA(E_DIAG_STATUS_MAX),
      mDiagCP(E_DIAG_STATUS_MAX),
      mDiagML(E_DIAG_STATUS_MAX),
      mDiagCL(E_DIAG_STATUS_MAX),
      mDiagHC(E_DIAG_STATUS_MAX),
      mSingleDeviceCoexMode(false),
      mDiscoveredDeviceNum(0),
      mKnownDeviceNum(0),
      mDiscoveredDevices(nullptr),
      mKnownDevices(nullptr),
      mPreKnownDevices(nullptr),
      mDiscovery(E_DISCOVERY_STOP),
      mDiscoveryDuration(0),
      mDiscoveryIteration(0),
      mHmiRequest(false),
      mKnownDevicesReady(false),
      mFactoryResetStatus(false),
      mAutomaticReconnectConfiguration(E_AUTOMATIC_RECONNECT_CONFIGURATION_NONE),
      mAutomaticReconnectStatus(E_AUTOMATIC_RECONNECT_INACTIVE),
      mConnection{},
      mDisconnection{},
      mAbort{},
      mDeviceRemoval{},
      mCall{},
      mAcceptTransferData{},
      mForegroundPhoneId{},
      mTargetDevForFGSwitch{},
      mPermissionShown(false),
      mActivePost(false)
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
}

PhoneManagerInfo::~PhoneManagerInfo()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    delete[] mDiscoveredDevices;
    delete[] mKnownDevices;
    delete[] mPreKnownDevices;
}

void PhoneManagerInfo::SetDiag(E_DIAG_STATUS aa, E_DIAG_STATUS cp, E_DIAG_STATUS ml, E_DIAG_STATUS cl,
                               E_DIAG_STATUS hc)
{
    setDiagValue(mDiagAA, aa, "aa");
    setDiagValue(mDiagCP, cp, "cp");
    setDiagValue(mDiagML, ml, "ml");
    setDiagValue(mDiagCL, cl, "cl");
    setDiagValue(mDiagHC, hc, "hc");
}

bool PhoneManagerInfo::SetSingleDeviceCoexMode(bool active)
{
    return setFlag(mSingleDeviceCoexMode, active, "singleDeviceCoexMode: %d is same", "singleDeviceCoexMode: %d > %d");
}

void PhoneManagerInfo::SetBraxConnection(const QlmBraxConnection* con)
{
    if (con == nullptr) {
        KLOG_ERROR("con is null");
        return;
    }
    mConnection = *con;
    mConnection.mDeviceId[sizeof(mConnection.mDeviceId) - 1] = '\0';
    mConnection.mReplaceDeviceId[sizeof(mConnection.mReplaceDeviceId) - 1] = '\0';
    mConnection.mErrorHint[sizeof(mConnection.mErrorHint) - 1] = '\0';
    KLOG_DEBUG("id:%s type:%d replaceid:%s", mConnection.mDeviceId, mConnection.mServiceType,
               mConnection.mReplaceDeviceId);
}

void PhoneManagerInfo::SetBraxDisConnection(const QlmBraxConnection* dis)
{
    if (dis == nullptr) {
        KLOG_ERROR("dis is null");
        return;
    }
    mDisconnection = *dis;
    mDisconnection.mDeviceId[sizeof(mDisconnection.mDeviceId) - 1] = '\0';
    KLOG_DEBUG("id:%s type:%d", mDisconnection.mDeviceId, mDisconnection.mServiceType);
}

void PhoneManagerInfo::SetBraxAbort(const QlmBraxConnection* abort)
{
    if (abort == nullptr) {
        KLOG_ERROR("abort is null");
        return;
    }
    mAbort = *abort;
    mAbort.mDeviceId[sizeof(mAbort.mDeviceId) - 1] = '\0';
    KLOG_INFO("id:%s type:%d", mAbort.mDeviceId, mAbort.mServiceType);
}

void PhoneManagerInfo::SetBraxDeviceRemoval(const QlmBraxDeviceRemoval* removal)
{
    if (removal == nullptr) {
        KLOG_ERROR("removal is null");
        return;
    }
    mDeviceRemoval = *removal;
    mDeviceRemoval.mDeviceId[sizeof(mDeviceRemoval.mDeviceId) - 1] = '\0';
    KLOG_DEBUG("id:%s", mDeviceRemoval.mDeviceId);
}

void PhoneManagerInfo::SetBraxCall(const QlmBraxCall* call)
{
    if (call == nullptr) {
        KLOG_ERROR("call is null");
        return;
    }
    mCall = *call;
    KLOG_DEBUG("callState:%d callType:%d", mCall.mCallState, mCall.mCallType);
}

void PhoneManagerInfo::SetQlmBraxAcceptTransferData(const QlmBraxAcceptTransferData* transferData)
{
    if (transferData == nullptr) {
        KLOG_ERROR("transferdata is null");
        return;
    }
    mAcceptTransferData = *transferData;
    mAcceptTransferData.mDeviceId[sizeof(mAcceptTransferData.mDeviceId) - 1] = '\0';
    KLOG_DEBUG("transferdata device id %s: type:%d, Accepted= %d", mAcceptTransferData.mDeviceId,
               mAcceptTransferData.mServiceType, mAcceptTransferData.mAccepted);
}

void PhoneManagerInfo::SetActivePost(bool activePost)
{
    setFlag(mActivePost, activePost, "mActivePost:%d is same", "mActivePost:%d > %d");
}

void PhoneManagerInfo::SetPermissionShown(bool shown)
{
    setFlag(mPermissionShown, shown, "PermissionShown:%d is same", "PermissionShown:%d > %d");
}

void PhoneManagerInfo::SetKnownDeviceReady(bool ready)
{
    setFlag(mKnownDevicesReady, ready, "knownDevicesReady: %d is same", "knownDevicesReady: %d > %d");
}

void PhoneManagerInfo::SetFactoryResetStatus(bool ongoing)
{
    setFlag(mFactoryResetStatus, ongoing, "FactoryResetStatus: %d is same", "FactoryResetStatus: %d > %d");
}

void PhoneManagerInfo::SetForegroundPhoneID(const char* id)
{
    if (id != nullptr) {
        KLOG_DEBUG("foregroundPhone ID:%s", id);
    } else {
        KLOG_INFO("foregroundPhone ID is null");
    }
    copyDeviceId(mForegroundPhoneId, id);
}

void PhoneManagerInfo::SetTargetDevForFGSwitch(const char* id)
{
    if (id != nullptr) {
        KLOG_INFO("targetDevForFGSwitch ID:%s", id);
    } else if (mTargetDevForFGSwitch[0] == '\0') {
        return;
    } else {
        KLOG_INFO("targetDevForFGSwitch ID set null");
    }
    copyDeviceId(mTargetDevForFGSwitch, id);
}

void PhoneManagerInfo::SetReconnectConfiguration(E_AUTOMATIC_RECONNECT_CONFIGURATION_TAG configuration)
{
    if (mAutomaticReconnectConfiguration == configuration) {
        KLOG_DEBUG("AutomaticReconnect Configuration:%d is same", configuration);
        return;
    }
    KLOG_INFO("AutomaticReconnect Configuration changed: %d > %d", mAutomaticReconnectConfiguration, configuration);
    mAutomaticReconnectConfiguration = configuration;
}

E_AUTOMATIC_RECONNECT_STATUS_TAG PhoneManagerInfo::SetReconnectStatus(E_AUTOMATIC_RECONNECT_STATUS_TAG status,
                                                                      bool fromHmi)
{
    if (status > E_AUTOMATIC_RECONNECT_SUSPENDED) {
        KLOG_WARN("invalid status:%d", status);
        return mAutomaticReconnectStatus;
    }
    if (status == mAutomaticReconnectStatus) {
        KLOG_DEBUG("AutomaticReconnect Status:%s is same", reconnectName(status));
        return mAutomaticReconnectStatus;
    }
    if (fromHmi) {
        KLOG_INFO("AutomaticReconnect Status FromHmi:%s > %s", reconnectName(mAutomaticReconnectStatus),
                  reconnectName(status));
        mAutomaticReconnectStatus = status;
    } else if (mAutomaticReconnectStatus == E_AUTOMATIC_RECONNECT_SUSPENDED) {
        KLOG_INFO("AutomaticReconnect Status is not changed because of SUSPENDED");
    } else {
        KLOG_INFO("AutomaticReconnect Status:%s > %s", reconnectName(mAutomaticReconnectStatus), reconnectName(status));
        mAutomaticReconnectStatus = status;
    }
    return mAutomaticReconnectStatus;
}

bool PhoneManagerInfo::SetDiscovery(eDISCOVERY_STATE state, int duration, int iterations)
{
    if (state >= E_DISCOVERY_MAX) {
        KLOG_WARN("invalid Discovery: %d", state);
        return false;
    }
    if (state == mDiscovery) {
        KLOG_DEBUG("Discovery: %s is same", discoveryName(state));
        return false;
    }
    KLOG_INFO("Discovery: %s > %s", discoveryName(mDiscovery), discoveryName(state));
    if (state == E_DISCOVERY_START) {
        mDiscoveryDuration = duration;
        mDiscoveryIteration = iterations;
    }
    mDiscovery = state;
    return true;
}

bool PhoneManagerInfo::CheckDiscovery(bool hmiRequest)
{
    if (hmiRequest == mHmiRequest) {
        KLOG_DEBUG("HmiRequest: %d is same", hmiRequest);
        return false;
    }
    KLOG_INFO("HmiRequest: %d > %d", mHmiRequest, hmiRequest);
    mHmiRequest = hmiRequest;
    if (hmiRequest && (mDiscovery == E_DISCOVERY_START || mDiscovery == E_DISCOVERY_RESUME)) {
        return SetDiscovery(E_DISCOVERY_SUSPEND, 0, 0);
    }
    if (!hmiRequest && mDiscovery == E_DISCOVERY_SUSPEND) {
        return SetDiscovery(E_DISCOVERY_RESUME, 0, 0);
    }
    return false;
}

bool PhoneManagerInfo::IsEmergencyCallActive() const
{
    return mCall.mServiceType >= QlmBraxCall::E_SERVICETYPE_FIRST_ECALL &&
           mCall.mServiceType <= QlmBraxCall::E_SERVICETYPE_LAST;
}

void PhoneManagerInfo::CopyList(int count, const IntenalDevice* from, IntenalDevice*& to)
{
    delete[] to;
    to = nullptr;
    if (count < 1 || from == nullptr) {
        return;
    }
    to = new IntenalDevice[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

void PhoneManagerInfo::UpdateDiscoveredDeviceList(int count, IntenalDevice* list)
{
    if (count <= 0) {
        KLOG_DEBUG("clear discovered device list");
        CleanDiscoveredDeviceList();
        return;
    }
    if (list == nullptr) {
        KLOG_ERROR("deviceList is null");
        return;
    }
    KLOG_DEBUG("copy num:%d", count);
    CopyList(count, list, mDiscoveredDevices);
    mDiscoveredDeviceNum = count;
}

void PhoneManagerInfo::UpdateKnownDeviceList(int count, IntenalDevice* list)
{
    if (count <= 0) {
        KLOG_DEBUG("clear known device list");
        CleanKnownDeviceList();
        return;
    }
    if (list == nullptr) {
        KLOG_ERROR("deviceList is null");
        return;
    }
    KLOG_DEBUG("copy num:%d", count);
    if (list == mPreKnownDevices) {
        // The working copy becomes the stored list.
        delete[] mKnownDevices;
        mKnownDevices = mPreKnownDevices;
        mPreKnownDevices = nullptr;
    } else {
        CopyList(count, list, mKnownDevices);
    }
    mKnownDeviceNum = count;
}

void PhoneManagerInfo::UpdatePreKnownDeviceList()
{
    if (mKnownDeviceNum == 0) {
        KLOG_INFO("clear preknown device list");
        delete[] mPreKnownDevices;
        mPreKnownDevices = nullptr;
        return;
    }
    if (mKnownDevices == nullptr) {
        KLOG_ERROR("deviceList is null");
        return;
    }
    KLOG_INFO("copy num:%d", mKnownDeviceNum);
    CopyList(mKnownDeviceNum, mKnownDevices, mPreKnownDevices);
}

void PhoneManagerInfo::CleanDiscoveredDeviceList()
{
    KLOG_DEBUG("CleanDeviceList");
    mDiscoveredDeviceNum = 0;
    delete[] mDiscoveredDevices;
    mDiscoveredDevices = nullptr;
}

void PhoneManagerInfo::CleanKnownDeviceList()
{
    KLOG_DEBUG("CleanDeviceList");
    mKnownDeviceNum = 0;
    delete[] mKnownDevices;
    mKnownDevices = nullptr;
}

void PhoneManagerInfo::ModulateAAKnownDeviceList(int count, IntenalDevice* list, bool isFromAAApp,
                                                 const char* deviceId)
{
    if (list == nullptr || count <= 0) {
        return;
    }
    if (isFromAAApp) {
        if (deviceId == nullptr) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            IntenalDevice& device = list[i];
            if (device.deviceId != deviceId) {
                continue;
            }
            if (hasBit(device.serviceStateAAWired, kSessionConnecting)) {
                KLOG_INFO("isFromAAApp, deviceid:%s, serviceStateAAWired connecting > connected", deviceId);
                markConnected(device.serviceStateAAWired);
            } else if (hasBit(device.serviceStateAAWL, kSessionConnecting)) {
                KLOG_INFO("isFromAAApp, deviceid:%s, serviceStateAAWL connecting > connected", deviceId);
                markConnected(device.serviceStateAAWL);
            } else {
                continue;
            }
            mAADeviceId = deviceId;
            return;
        }
        return;
    }
    if (mAADeviceId.empty()) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        IntenalDevice& device = list[i];
        if (device.deviceId != mAADeviceId) {
            continue;
        }
        if (hasBit(device.serviceStateAAWired, kSessionConnecting)) {
            KLOG_INFO("deviceid:%s, serviceStateAAWired connecting > connected", mAADeviceId.c_str());
            markConnected(device.serviceStateAAWired);
            return;
        }
        if (hasBit(device.serviceStateAAWL, kSessionConnecting)) {
            KLOG_INFO("deviceid:%s, serviceStateAAWL connecting > connected", mAADeviceId.c_str());
            markConnected(device.serviceStateAAWL);
            return;
        }
    }
    mAADeviceId.clear();
}

bool PhoneManagerInfo::IsKnownDeviceChanged(int count, IntenalDevice* list)
{
    if (count != mKnownDeviceNum) {
        KLOG_DEBUG("Number of devices is different. %d -> %d", mKnownDeviceNum, count);
        return true;
    }
    if (count < 1 || list == nullptr || mKnownDevices == nullptr) {
        return false;
    }
    struct TextField {
        std::string IntenalDevice::*member;
        const char* text;
    };
    static const TextField kTexts[] = {
        {&IntenalDevice::btMac, "dev:%d BT MacAddress changed. %s -> %s"},
        {&IntenalDevice::btDeviceClass, "dev:%d BT DeviceClass changed. %s -> %s"},
        {&IntenalDevice::deviceName, "dev:%d DeviceName changed. %s -> %s"},
        {&IntenalDevice::version, "dev:%d Version changed. %s -> %s"},
        {&IntenalDevice::wlanMac, "dev:%d WLAN MacAddress changed. %s -> %s"},
        {&IntenalDevice::productId, "dev:%d Product ID changed. %s -> %s"},
        {&IntenalDevice::vendorId, "dev:%d Vendor ID changed. %s -> %s"},
    };
    // Every state byte but the wireless HiCar one.
    static uint8_t IntenalDevice::*const kStates[] = {
        &IntenalDevice::serviceStateHFP,     &IntenalDevice::serviceStateMAP,    &IntenalDevice::serviceStateA2DP,
        &IntenalDevice::serviceStateCPWL,    &IntenalDevice::serviceStateCPWired, &IntenalDevice::serviceStateMLWL,
        &IntenalDevice::serviceStateMLWired, &IntenalDevice::serviceStateAAWL,   &IntenalDevice::serviceStateAAWired,
        &IntenalDevice::serviceStateCLWL,    &IntenalDevice::serviceStateCLWired, &IntenalDevice::serviceStateHCWired,
        &IntenalDevice::serviceStatePBAP,    &IntenalDevice::serviceStateSPP,
    };
    static uint8_t IntenalDevice::*const kCounts[] = {
        &IntenalDevice::supportUpdateCntCPWL, &IntenalDevice::supportUpdateCntCPWired,
        &IntenalDevice::supportUpdateCntAAWL, &IntenalDevice::supportUpdateCntAAWired,
        &IntenalDevice::supportUpdateCntHCWL,
    };
    for (int i = 0; i < count; ++i) {
        const IntenalDevice& before = mKnownDevices[i];
        const IntenalDevice& after = list[i];
        if (before.deviceId != after.deviceId) {
            KLOG_DEBUG("dev:%d DeviceId changed", i);
            return true;
        }
        for (const TextField& field : kTexts) {
            if (before.*field.member != after.*field.member) {
                KLOG_DEBUG(field.text, i, (before.*field.member).c_str(), (after.*field.member).c_str());
                return true;
            }
        }
        for (auto state : kStates) {
            if (before.*state != after.*state) {
                KLOG_DEBUG("dev:%d ServiceState changed", i);
                return true;
            }
        }
        for (auto counter : kCounts) {
            if (before.*counter != after.*counter) {
                KLOG_DEBUG("dev:%d Count changed", i);
                return true;
            }
        }
    }
    return false;
}

eDevice_Status PhoneManagerInfo::GetTechnologyState(const IntenalDevice& device, E_SERVICE_TYPE serviceType,
                                                    bool* wireless)
{
    uint8_t wirelessState = device.serviceStateCLWL;
    uint8_t wiredState = device.serviceStateCLWired;
    switch (serviceType) {
    case E_SERVICE_TYPE_AA:
        wirelessState = device.serviceStateAAWL;
        wiredState = device.serviceStateAAWired;
        break;
    case E_SERVICE_TYPE_CP:
        wirelessState = device.serviceStateCPWL;
        wiredState = device.serviceStateCPWired;
        break;
    case E_SERVICE_TYPE_ML:
        wirelessState = device.serviceStateMLWL;
        wiredState = device.serviceStateMLWired;
        break;
    case E_SERVICE_TYPE_HC:
        wirelessState = device.serviceStateHCWL;
        wiredState = device.serviceStateHCWired;
        break;
    default:
        break;
    }
    const uint8_t both = static_cast<uint8_t>(wirelessState | wiredState);
    uint8_t bit = 0;
    eDevice_Status status = eDevice_Status_None;
    if (hasBit(both, kSessionConnecting)) {
        bit = kSessionConnecting;
        status = eDevice_Status_Connecting;
    } else if (hasBit(both, kSessionConnected)) {
        bit = kSessionConnected;
        status = eDevice_Status_Connected;
    } else if (hasBit(both, kSessionDisconnecting)) {
        bit = kSessionDisconnecting;
        status = eDevice_Status_Disconnecting;
    }
    if (bit != 0 && wireless != nullptr && hasBit(wirelessState, bit)) {
        *wireless = true;
    }
    return status;
}

bool PhoneManagerInfo::IsTechnologyStateChanged(const IntenalDevice& device, E_SERVICE_TYPE serviceType,
                                                eDevice_Status& status, bool& wireless)
{
    status = GetTechnologyState(device, serviceType, &wireless);
    bool found = false;
    for (int i = 0; mKnownDevices != nullptr && i < mKnownDeviceNum; ++i) {
        if (mKnownDevices[i].deviceId != device.deviceId) {
            continue;
        }
        found = true;
        if (status == eDevice_Status_Connected || status == eDevice_Status_None) {
            if (status != GetTechnologyState(mKnownDevices[i], serviceType, nullptr)) {
                KLOG_DEBUG("tech:%d status:%d", serviceType, status);
                return true;
            }
        }
    }
    if (!found) {
        KLOG_DEBUG("no found id, tech:%d status:%d ", serviceType, status);
        return true;
    }
    return false;
}

IntenalDevice* PhoneManagerInfo::GetDevicebyDeviceId(const char* deviceId)
{
    if (deviceId == nullptr) {
        KLOG_ERROR("deviceid is null");
        return nullptr;
    }
    if (mKnownDeviceNum == 0 && mDiscoveredDeviceNum == 0) {
        KLOG_INFO("KnownDevices, DiscoveredDevice is empty");
        return nullptr;
    }
    KLOG_DEBUG("Start searching Known deviceid:%s", deviceId);
    for (int i = 0; mKnownDevices != nullptr && i < mKnownDeviceNum; ++i) {
        if (mKnownDevices[i].deviceId == deviceId) {
            return &mKnownDevices[i];
        }
    }
    KLOG_DEBUG("Start searching Discovered deviceid:%s", deviceId);
    for (int i = 0; mDiscoveredDevices != nullptr && i < mDiscoveredDeviceNum; ++i) {
        if (mDiscoveredDevices[i].deviceId == deviceId) {
            return &mDiscoveredDevices[i];
        }
    }
    return nullptr;
}

std::string PhoneManagerInfo::GetDeviceIdbyBTAddr(const char* btAddress)
{
    if (btAddress == nullptr) {
        KLOG_ERROR("btAddress is null");
        return {};
    }
    if (mKnownDeviceNum == 0 || mKnownDevices == nullptr) {
        KLOG_INFO("KnownDevices is empty");
        return {};
    }
    KLOG_INFO("Start searching BT Address:%s", btAddress);
    for (int i = 0; i < mKnownDeviceNum; ++i) {
        if (mKnownDevices[i].btMac == btAddress) {
            KLOG_INFO("same BT Address found. matched device ID is %s", mKnownDevices[i].deviceId.c_str());
            return mKnownDevices[i].deviceId;
        }
    }
    return {};
}

std::string PhoneManagerInfo::GetBTAddrbyDeviceId(const char* deviceId, bool discoveredFirst)
{
    if (deviceId == nullptr) {
        KLOG_ERROR("deviceid is null");
        return {};
    }
    if (mKnownDeviceNum == 0 && mDiscoveredDeviceNum == 0) {
        KLOG_INFO("KnownDevices, DiscoveredDevice is empty");
        return {};
    }
    if (discoveredFirst) {
        KLOG_INFO("Start searching Discovered deviceID:%s", deviceId);
        for (int i = 0; mDiscoveredDevices != nullptr && i < mDiscoveredDeviceNum; ++i) {
            if (mDiscoveredDevices[i].deviceId == deviceId) {
                KLOG_INFO("same deviceID found. matched BT address is %s", mDiscoveredDevices[i].btMac.c_str());
                return mDiscoveredDevices[i].btMac;
            }
        }
    }
    KLOG_INFO("Start searching Known deviceId:%s", deviceId);
    for (int i = 0; mKnownDevices != nullptr && i < mKnownDeviceNum; ++i) {
        if (mKnownDevices[i].deviceId == deviceId) {
            KLOG_INFO("same device ID found. matched BT Address is %s", mKnownDevices[i].btMac.c_str());
            return mKnownDevices[i].btMac;
        }
    }
    return {};
}

void PhoneManagerInfo::LogSelections() const
{
    for (const auto& [id, selection] : mSelection) {
        KLOG_DEBUG("pair deviceid:%s selection:%s", id.c_str(), selectionName(selection));
    }
}

bool PhoneManagerInfo::InsertSelection(std::string deviceId, E_SELECTION selection)
{
    if (selection >= E_SELECTION_MAX) {
        KLOG_ERROR("selection:%d is invalid", selection);
        return false;
    }
    auto it = mSelection.find(deviceId);
    if (it == mSelection.end()) {
        KLOG_DEBUG("insert deviceid:%s selection:%s", deviceId.c_str(), selectionName(selection));
        mSelection.emplace(deviceId, selection);
    } else {
        const E_SELECTION stored = it->second;
        if (stored == selection) {
            KLOG_DEBUG("same deviceid:%s selection:%s", deviceId.c_str(), selectionName(selection));
            return false;
        }
        const bool storedReplaceable = stored == E_SELECTION_NONE || stored == E_SELECTION_EXCEEDED_AAWL;
        if (!storedReplaceable && selection >= E_SELECTION_CPWIRED && selection <= E_SELECTION_EXCEEDED) {
            KLOG_INFO("skip deviceid:%s selection:%s > %s", deviceId.c_str(), selectionName(stored),
                      selectionName(selection));
            return false;
        }
        KLOG_INFO("update deviceid:%s selection:%s > %s", deviceId.c_str(), selectionName(stored),
                  selectionName(selection));
        it->second = selection;
    }
    LogSelections();
    return true;
}

bool PhoneManagerInfo::RemoveSelection(const char* deviceId, E_SELECTION selection)
{
    if (deviceId == nullptr) {
        KLOG_ERROR("deviceid is null");
        return false;
    }
    if (selection >= E_SELECTION_MAX) {
        KLOG_ERROR("selection:%d is invalid", selection);
        return false;
    }
    auto it = mSelection.find(deviceId);
    if (it == mSelection.end()) {
        KLOG_DEBUG("not found deviceid:%s", deviceId);
        return false;
    }
    if (selection != E_SELECTION_NONE && selection != it->second) {
        // Every list update asks to drop the selections a phone no longer has: one it does not
        // hold changes nothing.
        KLOG_DEBUG("skip deviceid:%s selection:%s > %s", deviceId, selectionName(it->second), selectionName(selection));
        return false;
    }
    KLOG_INFO("erase deviceid:%s selection:%s > %s", deviceId, selectionName(it->second), selectionName(selection));
    mSelection.erase(it);
    LogSelections();
    return true;
}

E_SELECTION PhoneManagerInfo::FindSelection(const char* deviceId)
{
    if (deviceId == nullptr) {
        KLOG_ERROR("deviceid is null");
        return E_SELECTION_NONE;
    }
    auto it = mSelection.find(deviceId);
    return it == mSelection.end() ? E_SELECTION_NONE : it->second;
}

const char* PhoneManagerInfo::FindSelectionService()
{
    for (const auto& [id, selection] : mSelection) {
        if (isTechnologySelection(selection)) {
            return id.c_str();
        }
    }
    return nullptr;
}

bool PhoneManagerInfo::IsSelectionExist() const
{
    return !mSelection.empty();
}

bool PhoneManagerInfo::IsSelectionExceededExist() const
{
    for (const auto& entry : mSelection) {
        if (entry.second == E_SELECTION_EXCEEDED) {
            return true;
        }
    }
    return false;
}

void PhoneManagerInfo::RemoveNoExistSelection(int count, IntenalDevice* list, bool knownList)
{
    if (list == nullptr) {
        KLOG_ERROR("deviceList is null");
        return;
    }
    for (auto it = mSelection.begin(); it != mSelection.end(); ++it) {
        const E_SELECTION selection = it->second;
        const bool candidate = knownList ? (selection == E_SELECTION_CPWL || selection == E_SELECTION_AAWL ||
                                            selection == E_SELECTION_MLWL || selection == E_SELECTION_HCWIRED)
                                         : selection == E_SELECTION_CPWIRED;
        if (!candidate) {
            continue;
        }
        bool present = false;
        for (int i = 0; i < count; ++i) {
            if (list[i].deviceId == it->first) {
                present = true;
                break;
            }
        }
        if (!present) {
            KLOG_INFO("erase deviceid:%s", it->first.c_str());
            mSelection.erase(it);
            return;
        }
    }
}

} // namespace qlm
