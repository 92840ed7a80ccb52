#pragma once
// What the daemon's frame side has learnt from the vehicle, power, Bluetooth and Wi-Fi.

#include "common/DeviceBt.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

namespace qlm {

// E-call state of the vehicle as the frame side follows it.
enum E_ECALL_STATUS : uint8_t {
    NOT_ACTIVE = 0,
    ACTIVE = 1,
    ACTIVE_HW_MUTE = 2,
};

// What CheckPowerState reports to the power-state handler.
enum E_POWER_CHANGE : int {
    POWER_CHANGE_NONE = 0,
    POWER_CHANGE_LOST = 1,           // power went away after start-up
    POWER_CHANGE_BACK = 2,           // power came back after start-up
    POWER_CHANGE_SYSTEM_STARTED = 3, // power arrived before start-up with the USB scan done
};

// What SetECall reports to the e-call handlers.
enum E_ECALL_CHANGE : int {
    ECALL_CHANGE_NONE = 0,
    ECALL_CHANGE_BEGIN = 1,
    ECALL_CHANGE_END = 2,
};

// What the daemon's frame side has learnt from the vehicle, power, Bluetooth and Wi-Fi: the
// start-up and power state, the e-call state, the Bluetooth and WLAN states, the user-interface
// flags and the Bluetooth devices found by inquiry, waiting for a passkey, or trusted.
//
// The daemon frame's thread writes it; the outbound adapter reads it (and clears the pending
// user-interface request) on the communicator thread. Every scalar is atomic; the setters that
// compare and store, the state transitions that touch several members and the two lists are
// serialised by one mutex, so a setter's "changed" answer is exact on any thread.
class QlmInfo {
public:
    // The process's instance, created on first use by exactly one caller.
    static QlmInfo* GetInstance();

    QlmInfo();
    virtual ~QlmInfo();
    QlmInfo(const QlmInfo&) = delete;
    QlmInfo& operator=(const QlmInfo&) = delete;

    // Setters: true when the stored value changed.
    void SetSystemStartUp(bool startUp);
    bool SetFactoryReset(bool factoryReset);
    bool SetPasskeyShown(bool shown);
    bool SetHMIRequest(bool request);
    bool SetDrivingInfo(bool driving);
    bool SetBtAlive(bool alive);
    bool SetWlanAlive(bool alive);
    bool SetAPActivateRequestedByHmi(bool requested);
    bool SetBtState(E_BT_STATE state);
    bool SetWlanAPState(E_WLAN_AP_STATE state);
    bool SetWlanBand(E_WLAN_BAND band);
    // True when the system start-up is complete with this call's answer (power available).
    bool SetUsbScanDone(bool done);
    E_POWER_CHANGE CheckPowerState(bool available);
    E_ECALL_CHANGE SetECall(E_ECALL_STATUS status);

    bool GetPowerStateAvailable() const { return mPowerStateAvailable.load(); }
    bool GetUsbScanDone() const { return mUsbScanDone.load(); }
    bool GetSystemStartUp() const { return mSystemStartUp.load(); }
    E_ECALL_STATUS GetECall() const { return mEmergencyCall.load(); }
    bool GetFactoryReset() const { return mFactoryReset.load(); }
    bool GetPasskeyShown() const { return mPasskeyShown.load(); }
    bool GetHMIRequest() const { return mHmiRequest.load(); }
    bool GetDrivingInfo() const { return mDrivingInfo.load(); }
    bool GetAPActivateRequestedByHmi() const { return mAPActivateRequestedByHmi.load(); }
    bool GetBtAlive() const { return mBtAlive.load(); }
    E_BT_STATE GetBtState() const { return mBtState.load(); }
    bool GetWlanAlive() const { return mWlanAlive.load(); }
    E_WLAN_AP_STATE GetWlanAPState() const { return mWlanAPState.load(); }
    E_WLAN_BAND GetWlanBand() const { return mWlanBand.load(); }

    // Device id (at most 4 characters) of the last session request sent to the Android Auto
    // process; written and read by the outbound adapter.
    void SetAaDeviceId(const char* deviceId);
    std::string GetAaDeviceId() const;

    // Bluetooth device lists; each answers whether the list changed.
    bool PushDiscoveredDevice(const Discovered_Device* device);
    bool PushDiscoveredDev(const DEVICE_BT& record);
    bool PushDiscoveredDevForPasskey(const DEVICE_BT& record);
    bool ParsePasskeyDev(const Indicat_BT_Passkey_State* state);
    bool UpdateDiscoveredDev(uint32_t iter);
    bool PopDiscoveredDev(const DEVICE_BT& record);
    bool PopDiscoveredDev(uint32_t iter);
    bool PopAllDiscoveredDev();
    void PrintDiscoveredDevList() const;
    // False (the list unchanged) for a null list and during a factory reset.
    bool ParseTrustedDevices(const Indicate_Update_BT_Trust_Device* trustList);

    // Copies of the lists, for the adapters.
    std::list<DEVICE_BT> GetDiscoveredDevList() const;
    std::list<DEVICE_BT> GetTrustedDevList() const;

    static const char* const kEcallStatusName[3];
    static const char* const kBtStateName[5];
    static const char* const kWlanAPStateName[5];
    static const char* const kWlanBandName[5];

private:
    // Sets the flag; the line "<label>: <old> is same" or "<label>: <old> > <new>" goes out
    // under the function's name.
    bool setFlag_l(std::atomic<bool>& flag, bool value, const char* function, const char* sameLabel,
                   const char* changeLabel);
    void setSystemStartUp_l(bool startUp);
    bool pushDiscoveredDev_l(const DEVICE_BT& record);
    bool popDiscoveredDev_l(const DEVICE_BT& record);
    void printDiscoveredDevList_l() const;

    static std::atomic<QlmInfo*> m_pInstance;

    // Guards the frame-side records below (device lists, states, requests and flags that are not
    // atomics): taken by the IPC frame's threads as the services report and by the daemon's threads
    // that read or change a record.
    mutable std::mutex mMutex;
    std::atomic<bool> mPowerStateAvailable{true};
    std::atomic<bool> mUsbScanDone{false};
    std::atomic<bool> mSystemStartUp{false};
    std::atomic<E_ECALL_STATUS> mEmergencyCall{NOT_ACTIVE};
    std::atomic<bool> mFactoryReset{false};
    std::atomic<bool> mPasskeyShown{false};
    std::atomic<bool> mHmiRequest{false};
    std::atomic<bool> mDrivingInfo{false};
    std::atomic<bool> mAPActivateRequestedByHmi{false};
    std::atomic<bool> mBtAlive{false};
    std::atomic<E_BT_STATE> mBtState{E_BT_STATE_OFF};
    std::atomic<bool> mWlanAlive{false};
    std::atomic<E_WLAN_AP_STATE> mWlanAPState{E_WLAN_AP_STATE_OFF};
    std::atomic<E_WLAN_BAND> mWlanBand{E_WLAN_BAND_NOTHING};
    std::list<DEVICE_BT> mDiscoveredDevList;
    std::list<DEVICE_BT> mTrustedDevList;
    char mAaDeviceId[5] = {};
};

} // namespace qlm
