#pragma once
// The daemon's process-wide switches.

#include <pthread.h>

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "common/ClientType.h"
#include "common/DeviceWifi.h"
#include "common/PortLocation.h"
#include "common/Technology.h"
#include "common/WifiCredentials.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmReconnectInfo.h"
#include "tarq/util/QlmUtilTypes.h"
#include "tarq/util/VoskMedium.h"

// The daemon's process-wide switches, modes and status, the reconnect
// coordination between the reconnect manager and the other threads, timed
// waits, and small text, directory and counter helpers.
//
// The class has no instance data: every item is static, so every component
// holds its own QlmUtil object and all of them see the same state. Most
// items have a mutex of their own; each operation holds at most one of them
// at a time and writes its log line under it, so an item's mutex always
// comes before the log wrapper's line mutex.
class QlmUtil {
public:
    // Readiness probe of a thread that another thread waits for.
    using PreparedProbe = bool (*)(std::string);

    QlmUtil();
    QlmUtil(const QlmUtil&);
    QlmUtil& operator=(const QlmUtil&) = default;
    virtual ~QlmUtil();

    // ---- Switches, modes and status ----
    bool getUserSwitchStatus();
    void setUserSwitchStatus(bool _status);
    bool getNeedToSkipProcCtrlMode();
    void setNeedToSkipProcCtrlMode(bool _mode);
    bool getWifiSwitchStatus();
    void setWifiSwitchStatus(bool _status);
    bool getBtSwitchStatus();
    void setBtSwitchStatus(bool _status);
    WIFI_MODE_TYPE_e getWifiAPBandType();
    void setWifiAPBandType(WIFI_MODE_TYPE_e _wifiType);
    bool getSuspendFromHMI();
    void setSuspendFromHMI(bool _mode);
    bool getReorderMode();
    void setReorderMode(const bool& _mode);
    bool getCountryCodeChangingState();
    void setCountryCodeChangingState(bool _state);
    bool getBtRestartWaitState();
    void setBtRestartWaitState(bool _state);
    bool getPreConditionOnUSBPort(PORT_LOCATION_e _port);
    void setPreConditionOnUSBPort(PORT_LOCATION_e _port, bool _mode);
    bool getDBusServiceRegistered();
    void setDBusServiceRegistered(bool _registered);

    // Kernel thread id of the calling thread.
    long getThreadId();

    bool getReliabilityOnUSB();
    bool isCarplayClientReady(CLIENT_CATEGORY_e _category);
    bool isAndroidAutoClientReady(CLIENT_CATEGORY_e _category);
    bool isMirrorLinkClientReady(CLIENT_CATEGORY_e _category);
    bool isCarLifeClientReady(CLIENT_CATEGORY_e _category);
    bool isHiCarClientReady(CLIENT_CATEGORY_e _category);

    std::list<WIFI_CREDENTIALS_s> getWifiCredentials();
    void setWifiCredentials(std::list<WIFI_CREDENTIALS_s>& _credentials);

    // ---- Reconnect coordination ----
    void setReconnectPreConditionComponent(PREPARED_ITEM_t _item);
    void setReconnectPreConditionComponentOnApp(PREPARED_ITEM_t _item);

    void setReconnectPreConditionOnUSBCallback(std::function<void(bool)> _callback);
    void setReconnectPreConditionOnCoreCallback(std::function<void(CLIENT_TYPE_e, bool)> _callback);
    void setSetReconnectEnableSignalCallback(std::function<void(bool)> _callback);
    void setGetReconnectEnableSignalCallback(std::function<bool()> _callback);
    void setSetReconnectStartSignalCallback(std::function<void(bool)> _callback);
    void setGetReconnectStartSignalCallback(std::function<bool()> _callback);
    void setSetReconnectObjectFunc(std::function<void(const QlmReconnectInfo&)> _callback);
    void setGetReconnectObjectFunc(std::function<bool(QlmReconnectInfo&)> _callback);
    void setSetReconnectInfoFunc(std::function<void(RECONNECT_INFO_e, unsigned int)> _callback);
    void setGetReconnectInfoFunc(std::function<unsigned int(RECONNECT_INFO_e)> _callback);
    void setRequestCleanOnReconnectTimeoutCallback(
        std::function<bool(RECONNECTOR_REQUEST_e&, std::string&, TECHNOLOGY_e&)> _callback);

    void setReconnectEnableSignal(bool _mode);
    bool getReconnectEnableSignal();
    void setReconnectStartSignal(bool _mode);
    bool getReconnectStartSignal();
    bool getReconnectObject(QlmReconnectInfo& _info);
    void setReconnectInfo(RECONNECT_INFO_e _type, unsigned int _value);
    unsigned int getReconnectInfo(RECONNECT_INFO_e _type);
    void cleanRequestOnReconnectTimeout();

    bool checkReconnectStopConditionBase(bool _checkSuspendedState);

    bool setWakeUpCallbackOnMediumResponse(VOSK_MEDIUM_e _medium, std::function<void()> _wakeUp);
    void clearWakeUpCallbackOnMediumResponse(VOSK_MEDIUM_e _medium);
    bool wakeUpOnReconnectSuspend(VOSK_MEDIUM_e _medium);

    void logReconnectInfo(const QlmReconnectInfo& _info);

    // ---- Timed waits and thread readiness ----
    // Waits on a condition created with the clock `_clock` for wakeup() or
    // until `_time_sec` seconds have passed; true when woken. With the flag
    // `_signalDeliverState` (owned by the caller, guarded by `_mutex`) a
    // wakeup() that came before the call blocked also counts, and the flag
    // is cleared on return. Without it only a wakeup() made while the call
    // waits counts, and each wakeup() ends at most one such wait. Spurious
    // returns never count.
    bool wait(pthread_cond_t* _cond, pthread_mutex_t* _mutex, int _time_sec,
              bool* _signalDeliverState, int _clock);
    // Waits until `_predicate` (evaluated with `_mutex` held) is true or
    // `_time_sec` seconds have passed; answers the predicate's last value.
    bool waitFor(pthread_cond_t* _cond, pthread_mutex_t* _mutex, int _time_sec,
                 const std::function<bool()>& _predicate, int _clock);
    void wakeup(pthread_cond_t* _cond, pthread_mutex_t* _mutex, bool* _signalDeliverState);
    bool checkThreadPrepared(PreparedProbe _func, std::string _name);
    bool checkWithTimeStamp_l(PreparedProbe _func, std::string _name);
    // Monotonic clock in units of 100 microseconds, modulo 2^32; 0 on failure.
    unsigned int getClockTime();
    // The one seam for the lengths of these waits and of the readiness poll: the time they
    // count (and getClockTime) runs `_rate` times as fast as the real time. The daemon keeps 1;
    // a test speeds it up so that a time-out comes without waiting its real length.
    static void setClockRate(unsigned _rate);
    static unsigned clockRate();
    // A clock reading in those units.
    static unsigned int clockTicks(unsigned long long _seconds, unsigned long long _nanoseconds);

    // ---- Address, serial and identifier helpers ----
    void removeCharInString(std::string& _src, char _removeChar);
    void removeColonInMac(std::string& _src);
    void addColonInMac(std::string& _mac);
    void checkAndAddColon(std::string& _mac);
    void capitalizeString(std::string& _str);
    bool prepareMacAddress(std::string& _mac);
    bool prepareUsbSerial(std::string& _serial);
    bool isDeviceIdValid(std::string _deviceId);
    bool checkIdForAndroidAuto(unsigned int _vid, unsigned int _pid);

    // ---- Directory and command helpers ----
    // Starts a program (looked up in PATH) with the given argument vector,
    // no shell involved and no signal blocked, and waits for it. 0 when it
    // ran, -1 when it could not be started or reaped.
    int run_cmd(const std::vector<std::string>& _argv);
    // Creates the directory and its missing parents. False when the
    // directory exists afterwards, true when it is still missing.
    bool makeTargetDirectories(const char* _path);

    // ---- Saturating counters ----
    void increaseCount(unsigned char& _count);
    void decreaseCount(unsigned char& _count);
    void resetCount(unsigned char& _count);

    // ---- Logic status and list-update wait ----
    // The list writes no longer close it: the communicator holds a list notice while the clients
    // have not answered the one before, so that no client holds the writer. A round's release
    // still opens it.
    // Despite their suffix, the `_l` operations take the locks they need (the suffix's rule and
    // its two exceptions: docs/components.md).
    void setLogicStatus(LOGIC_STATUS_TYPE _status);
    LOGIC_STATUS_TYPE getLogicStatus_l();
    void resetLogicStatus_l();
    bool checkStateChangeAvailable_l();
    void callbackOnListUpdateDone();
    void clearDeviceStateSyncSignaled();

    // Serialises every use of the device lists: the policy manager holds it
    // for each whole event, the reconnect manager around its own list work.
    // It is taken before any other lock of the daemon: then the known list's
    // own mutex; a waiter's own mutex, QlmThreadMonitor::mMutex,
    // QlmUtilEvent::mMutex and the event queue mutexes; the timer mutex, the
    // per-item mutexes of QlmUtil and mMutexForCountChange; the storage
    // locks; and always last the log wrapper's line mutex.
    static std::mutex mMutexForKnownDeviceList;

    // Log context of every QlmUtil line.
    static DltContext QLM_UTIL;

    // Seconds that a list update waits for the confirmation of the previous one.
    static constexpr int kListUpdateWaitSec = 5;
    // Readiness polling: probe interval and limit.
    static constexpr unsigned kPreparedPollIntervalMsec = 100;
    static constexpr unsigned kPreparedExpireMsec = 6000;
    // Mode of the directories that makeTargetDirectories creates.
    static constexpr unsigned kDirectoryMode = 0755;

private:
    static std::string tag(const char* _method);

    template <typename T>
    T getItem(const char* _method, const char* _label, const T& _item, std::mutex* _guard,
              DltLogLevelType _level);
    template <typename T>
    void setItem(const char* _method, const char* _label, T& _item, T _value, std::mutex* _guard,
                 DltLogLevelType _duplicateLevel, const char* _duplicateText, bool _storeDuplicate,
                 DltLogLevelType _changeLevel = DLT_LOG_INFO);

    bool isPortLocationValid(const char* _method, PORT_LOCATION_e _port);
    bool isClientReady(const char* _method, CLIENT_CATEGORY_e _category,
                       const std::atomic<bool>& _core, const std::atomic<bool>& _app);
    static std::atomic<bool>& preparedFlag(PREPARED_ITEM_t _item);
    bool isCarLifeSupported();
    bool isHiCarSupported();
    void reportPreCondition(const char* _method, PREPARED_ITEM_t _item, bool _fromApp);
    // Hands a registration to the reconnect manager, which wakes the waits it satisfies.
    void passOnReadiness(const char* _method, PREPARED_ITEM_t _item, CLIENT_TYPE_e _client);
    bool evaluateCorePreCondition(const char* _method);
    bool evaluateAppPreCondition(const char* _method);
    template <typename Signature>
    void setSlot(const char* _method, std::function<Signature>& _slot,
                 std::function<Signature>&& _callback);
    template <typename Signature>
    static std::function<Signature> copySlot(const std::function<Signature>& _slot);
    bool isSlotFilled(const char* _method, const char* _slotName, bool _filled);
    void fireWakeUp_l(VOSK_MEDIUM_e _medium);
    bool createDirectory(const std::string& _path);
    void changeCount(const char* _method, unsigned char& _count, int _delta);

    bool timedWait(pthread_cond_t* _cond, pthread_mutex_t* _mutex, int _time_sec,
                   const std::function<bool()>& _predicate, bool* _signalDeliverState, int _clock,
                   bool _countsWakeUps);

    static unsigned long long addWaiter(const pthread_cond_t* _cond);
    static void removeWaiter(const pthread_cond_t* _cond, unsigned long long _ticket);
    static bool isWokenUp(const pthread_cond_t* _cond, unsigned long long _ticket);
    static bool wakeUpOldestWaiter(const pthread_cond_t* _cond);
    static void initializeOnce();

    // Switches, modes and status.
    static std::atomic<bool> mPreparedDBusServiceName;
    static bool mUserSwitchStatus;
    static bool mNeedToSkipProcCtrlMode;
    static std::list<WIFI_CREDENTIALS_s> mWifiCredentialsList;
    // Guards mWifiCredentialsList: set by the policy manager's handlers, read by the communicator,
    // the frame adapters and the procedure on their own threads.
    static std::mutex mMutexForWifiCredentials;
    static std::array<bool, ::kPortLocationCount> mAvailableOnUSBPort;
    static WIFI_MODE_TYPE_e mWifiAPBandType;
    static bool mWifiSwitchStatus;
    static bool mBtSwitchStatus;
    // Guards mWifiSwitchStatus and mBtSwitchStatus: set and read by the policy manager's
    // Bluetooth, Wi-Fi and core handlers and by the procedure.
    static std::mutex mMutexForMediumState;
    static bool mSuspendFromHMI;
    // Guards mSuspendFromHMI: taken by the reconnect handler on the policy manager's thread.
    static std::mutex mMutexForSuspendFromHMI;
    static bool mReorderMode;
    // Guards mReorderMode: set by the policy manager's handlers and the procedure, read by the
    // known-device list on whichever thread edits it.
    static std::mutex mMutexForReorderMode;
    static bool mCountryCodeChangingState;
    // Guards mCountryCodeChangingState: set by the policy manager's handlers, read by the
    // reconnect manager's thread.
    static std::mutex mMutexForCCC;
    static bool mBtRestartWait;
    // Guards mBtRestartWait: set by the policy manager's handlers, read by the Bluetooth medium
    // controller on the reconnect threads.
    static std::mutex mMutexForBtRestart;

    // List-update wait (set up by the first construction).
    static bool mDeviceStateSyncSignaled;
    // Guards mDeviceStateSyncSignaled, with mDeviceStateSyncCond: the policy manager's thread
    // waits on it for a list update, the thread that ends the update signals under it.
    static pthread_mutex_t mDeviceStateSyncMutex;
    static pthread_cond_t mDeviceStateSyncCond;
    static pthread_condattr_t mAttr;
    static bool mInitialized;
    static std::once_flag mInitializeOnce;

    // Logic status.
    static LOGIC_STATUS_TYPE mLogicStatus;
    // Guards mLogicStatus: taken by the policy manager's handlers.
    static std::mutex mLogicMutex;

    // Reconnect pre-conditions: readiness flags and latches. One call of
    // either pre-condition operation runs whole under
    // mMutexForPreCondition.
    static std::atomic<bool> mPreparedOnAA;
    static std::atomic<bool> mPreparedOnCP;
    static std::atomic<bool> mPreparedOnML;
    static std::atomic<bool> mPreparedOnCL;
    static std::atomic<bool> mPreparedOnHC;
    static std::atomic<bool> mPreparedOnAppAA;
    static std::atomic<bool> mPreparedOnAppCP;
    static std::atomic<bool> mPreparedOnAppML;
    static std::atomic<bool> mPreparedOnAppCL;
    static std::atomic<bool> mPreparedOnAppHC;
    static std::atomic<bool> mPreparedOnAppIPOD;
    static std::atomic<bool> mPreparedOnUSB;
    static bool mReconnectPreConditionSet;
    static bool mReconnectPreConditionSetOnApp;
    // Guards the two pre-condition latches and orders the readiness flags' updates: taken by
    // the communicator's thread as clients register and by the policy and reconnect managers'
    // threads.
    static std::mutex mMutexForPreCondition;

    // Callback slots filled by the reconnect manager and the procedure. Each is
    // set under mMutexForReconnectSlots held exclusively and called on a copy
    // taken under it held shared, so no call runs under it: it is taken last.
    // The enable-signal query slot is guarded by a mutex of its own instead,
    // held for the whole of every query.
    static std::function<void(bool)> mSetReconnectPreConditionOnUSBCallback;
    static std::function<void(CLIENT_TYPE_e, bool)> mSetReconnectPreConditionOnCoreCallback;
    static std::function<void(bool)> mSetReconnectEnableSignalCallback;
    static std::function<bool()> mGetReconnectEnableSignalCallback;
    static std::function<void(bool)> mSetReconnectStartSignalCallback;
    static std::function<bool()> mGetReconnectStartSignalCallback;
    static std::function<void(const QlmReconnectInfo&)> mSetReconnectObjectFunc;
    static std::function<bool(QlmReconnectInfo&)> mGetReconnectObjectFunc;
    static std::function<void(RECONNECT_INFO_e, unsigned int)> mSetReconnectInfoFunc;
    static std::function<unsigned int(RECONNECT_INFO_e)> mGetReconnectInfoFunc;
    static std::function<bool(RECONNECTOR_REQUEST_e&, std::string&, TECHNOLOGY_e&)>
        mRequestCleanOnReconnectTimeoutCallback;
    // Guards the callback slots above: exclusive for the reconnect manager and the procedure
    // that fill them at start, shared for every thread that calls one.
    static std::shared_mutex mMutexForReconnectSlots;
    // Guards mGetReconnectEnableSignalCallback, held for the whole of a query: taken by the
    // thread that fills the slot and by every thread that asks.
    static std::mutex mMutexForGetReconnectEnableSignalCallback;

    // One-shot medium wake-ups, indexed by M_BT, M_WLAN, M_USB.
    static std::array<std::function<void()>, M_MAX> mReconnectorWakeUpCbFuncArr;
    // Guards mReconnectorWakeUpCbFuncArr: the medium controllers set and clear a wake-up on the
    // reconnect threads; the communicator, policy and reconnect threads fire one.
    static std::mutex mMutexForMediumResponse;

    // One whole record line or MAC line at a time.
    // Keeps the lines of one record or MAC dump together: taken by any thread that writes one.
    static std::mutex mLog;

    // Keeps the read, change and lines of one changeCount() call together, whichever counter:
    // taken by any thread that changes a caller-owned counter.
    static std::mutex mMutexForCountChange;

    // Per condition with flagless waiters: a ticket per wait, in the order
    // the waits began, each marked once a wakeup() has chosen it. A flagless
    // wait ends as woken only when its own ticket is marked, so a spurious
    // return never counts, each wakeup() ends at most one wait, and a wait
    // that begins later never takes the wake-up of one already waiting. An
    // entry lives only while someone waits. Used under the caller's mutex.
    struct PendingWakeUps {
        unsigned long long nextTicket = 0;
        std::map<unsigned long long, bool> wokenByTicket;
    };
    using PendingWakeUpMap = std::map<const pthread_cond_t*, PendingWakeUps>;
    static PendingWakeUpMap& pendingWakeUps();
    // Guards the map of pendingWakeUps(): taken inside the timed waits and wakeup() by any
    // thread that waits or wakes, always under the caller's own mutex.
    static std::mutex mMutexForPendingWakeUps;
};
