#pragma once
// The phone manager's records.

#include "libfarrow/include/IntenalDevice.h"
#include "common/VynPackets.h"
#include "libmesquite/include/ServiceTypes.h"

#include <cstdint>
#include <map>
#include <string>

namespace qlm {

// The service selection a device offers the user in the lists sent to the projection service.
enum E_SELECTION : uint8_t {
    E_SELECTION_NONE = 0,
    E_SELECTION_CPWIRED = 1,
    E_SELECTION_AAWIRED = 2,
    E_SELECTION_CPWL = 3,
    E_SELECTION_AAWL = 4,
    E_SELECTION_MLWL = 5,
    E_SELECTION_HCWIRED = 6,
    E_SELECTION_EXCEEDED = 7,       // an incoming service request beyond the limit
    E_SELECTION_EXCEEDED_AAWL = 8,  // the same for wireless Android Auto
    E_SELECTION_CONNECTING = 9,     // a connect started from an EXCEEDED selection
    E_SELECTION_MAX = 10,
};
extern const char* const kSelectionName[E_SELECTION_MAX];

// Technology selections are 1 to 6.
inline bool isTechnologySelection(int selection)
{
    return selection >= E_SELECTION_CPWIRED && selection <= E_SELECTION_HCWIRED;
}

enum eDISCOVERY_STATE : uint32_t {
    E_DISCOVERY_START = 0,
    E_DISCOVERY_STOP = 1,
    E_DISCOVERY_SUSPEND = 2,
    E_DISCOVERY_RESUME = 3,
    E_DISCOVERY_MAX = 4,
};
extern const char* const kDiscoveryState[E_DISCOVERY_MAX];

extern const char* const kReconnectSuspendStatus[3];

// Session state of one technology of a device.
enum eDevice_Status : int32_t {
    eDevice_Status_Connecting = 3,
    eDevice_Status_Connected = 4,
    eDevice_Status_Disconnecting = 5,
    eDevice_Status_None = 6,
};

// The phone-manager adaptor's state between the projection service's requests and the
// daemon's results: device-list copies, pending request records, discovery, reconnect status,
// the emergency call, the permission pop-up flags, the foreground phone and the per-device
// selections. Used only on the adaptor frame's thread; no lock.
class PhoneManagerInfo {
public:
    PhoneManagerInfo();
    virtual ~PhoneManagerInfo();
    PhoneManagerInfo(const PhoneManagerInfo&) = delete;
    PhoneManagerInfo& operator=(const PhoneManagerInfo&) = delete;

    // Setters log the old and the new value, or that the value is the same.
    void SetDiag(E_DIAG_STATUS aa, E_DIAG_STATUS cp, E_DIAG_STATUS ml, E_DIAG_STATUS cl, E_DIAG_STATUS hc);
    bool SetSingleDeviceCoexMode(bool active);
    void SetBraxConnection(const QlmBraxConnection* con);
    void SetBraxDisConnection(const QlmBraxConnection* dis);
    void SetBraxAbort(const QlmBraxConnection* abort);
    void SetBraxDeviceRemoval(const QlmBraxDeviceRemoval* removal);
    void SetBraxCall(const QlmBraxCall* call);
    void SetQlmBraxAcceptTransferData(const QlmBraxAcceptTransferData* transferData);
    void SetActivePost(bool activePost);
    void SetPermissionShown(bool shown);
    void SetForegroundPhoneID(const char* id);
    void SetTargetDevForFGSwitch(const char* id);
    void SetKnownDeviceReady(bool ready);
    void SetFactoryResetStatus(bool ongoing);
    void SetReconnectConfiguration(E_AUTOMATIC_RECONNECT_CONFIGURATION_TAG configuration);
    // Returns the status held afterwards: SUSPENDED set from the user interface is lifted only
    // from the user interface.
    E_AUTOMATIC_RECONNECT_STATUS_TAG SetReconnectStatus(E_AUTOMATIC_RECONNECT_STATUS_TAG status, bool fromHmi);
    bool SetDiscovery(eDISCOVERY_STATE state, int duration, int iterations);
    // Records whether a user-interface request is open and suspends or resumes a running
    // discovery accordingly; true when the discovery state changed.
    bool CheckDiscovery(bool hmiRequest);

    // An emergency call is active while the stored call's service type is 6 to 10.
    bool IsEmergencyCallActive() const;

    // Device-list copies (the caller keeps its own array).
    void UpdateDiscoveredDeviceList(int count, IntenalDevice* list);
    void UpdateKnownDeviceList(int count, IntenalDevice* list);
    void UpdatePreKnownDeviceList();
    void CleanDiscoveredDeviceList();
    void CleanKnownDeviceList();
    void ModulateAAKnownDeviceList(int count, IntenalDevice* list, bool isFromAAApp, const char* deviceId);
    bool IsKnownDeviceChanged(int count, IntenalDevice* list);
    eDevice_Status GetTechnologyState(const IntenalDevice& device, E_SERVICE_TYPE serviceType, bool* wireless);
    bool IsTechnologyStateChanged(const IntenalDevice& device, E_SERVICE_TYPE serviceType, eDevice_Status& status,
                                  bool& wireless);
    // Into the stored copies; valid until the next update; null when absent.
    IntenalDevice* GetDevicebyDeviceId(const char* deviceId);
    std::string GetDeviceIdbyBTAddr(const char* btAddress);
    std::string GetBTAddrbyDeviceId(const char* deviceId, bool discoveredFirst);

    // Selections.
    bool InsertSelection(std::string deviceId, E_SELECTION selection);
    bool RemoveSelection(const char* deviceId, E_SELECTION selection);
    E_SELECTION FindSelection(const char* deviceId);
    // The first device, in device-id order, holding a technology selection; null when none.
    const char* FindSelectionService();
    bool IsSelectionExist() const;
    bool IsSelectionExceededExist() const;
    void RemoveNoExistSelection(int count, IntenalDevice* list, bool knownList);

    E_DIAG_STATUS mDiagAA;
    E_DIAG_STATUS mDiagCP;
    E_DIAG_STATUS mDiagML;
    E_DIAG_STATUS mDiagCL;
    E_DIAG_STATUS mDiagHC;
    bool mSingleDeviceCoexMode;
    int32_t mDiscoveredDeviceNum;
    int32_t mKnownDeviceNum;
    IntenalDevice* mDiscoveredDevices;
    IntenalDevice* mKnownDevices;
    IntenalDevice* mPreKnownDevices;
    eDISCOVERY_STATE mDiscovery;
    int32_t mDiscoveryDuration;
    int32_t mDiscoveryIteration;  // 0: infinite
    bool mHmiRequest;
    bool mKnownDevicesReady;
    bool mFactoryResetStatus;
    E_AUTOMATIC_RECONNECT_CONFIGURATION_TAG mAutomaticReconnectConfiguration;
    E_AUTOMATIC_RECONNECT_STATUS_TAG mAutomaticReconnectStatus;
    std::string mAADeviceId;
    QlmBraxConnection mConnection;
    QlmBraxConnection mDisconnection;
    QlmBraxConnection mAbort;
    QlmBraxDeviceRemoval mDeviceRemoval;
    QlmBraxCall mCall;
    QlmBraxAcceptTransferData mAcceptTransferData;
    char mForegroundPhoneId[5];  // "0": none
    char mTargetDevForFGSwitch[5];
    std::map<std::string, E_SELECTION> mSelection;
    bool mPermissionShown;
    bool mActivePost;

private:
    void LogSelections() const;
    static void CopyList(int count, const IntenalDevice* from, IntenalDevice*& to);
};

} // namespace qlm
