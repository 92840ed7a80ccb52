// The daemon's process-wide switches.
#include "tarq/util/QlmUtil.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

DltContext QlmUtil::QLM_UTIL;
std::mutex QlmUtil::mMutexForKnownDeviceList;

std::atomic<bool> QlmUtil::mPreparedDBusServiceName{false};
bool QlmUtil::mUserSwitchStatus = false;
bool QlmUtil::mNeedToSkipProcCtrlMode = false;
std::list<WIFI_CREDENTIALS_s> QlmUtil::mWifiCredentialsList;
std::mutex QlmUtil::mMutexForWifiCredentials;
// Value-initialised, so every port counts as unavailable until setPreConditionOnUSBPort() says
// otherwise.
std::array<bool, kPortLocationCount> QlmUtil::mAvailableOnUSBPort{};
WIFI_MODE_TYPE_e QlmUtil::mWifiAPBandType = WIFI_MODE_UNKNOWN;
bool QlmUtil::mWifiSwitchStatus = false;
bool QlmUtil::mBtSwitchStatus = false;
std::mutex QlmUtil::mMutexForMediumState;
bool QlmUtil::mSuspendFromHMI = false;
std::mutex QlmUtil::mMutexForSuspendFromHMI;
// Unlike the other switches this one starts on, so a first setReorderMode(true) is already a
// duplicate.
bool QlmUtil::mReorderMode = true;
std::mutex QlmUtil::mMutexForReorderMode;
bool QlmUtil::mCountryCodeChangingState = false;
std::mutex QlmUtil::mMutexForCCC;
bool QlmUtil::mBtRestartWait = false;
std::mutex QlmUtil::mMutexForBtRestart;

// Plain data without initialisers: zero before any constructor runs, so QlmUtil objects
// built at load in other files find them in a defined state.
bool QlmUtil::mDeviceStateSyncSignaled;
// The zero state is only a placeholder: initializeOnce() sets up the mutex and the condition, so a
// QlmUtil must have been constructed before either is used.
pthread_mutex_t QlmUtil::mDeviceStateSyncMutex;
pthread_cond_t QlmUtil::mDeviceStateSyncCond;
pthread_condattr_t QlmUtil::mAttr;
bool QlmUtil::mInitialized;
std::once_flag QlmUtil::mInitializeOnce;

// Registration comes first because the next line already logs through the context. call_once makes
// simultaneous first constructions wait until the set-up is finished, so no constructor returns
// before the condition is usable.
QlmUtil::QlmUtil()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_UTIL, "QLMU", "QlmUtil");
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "constructor");
    std::call_once(mInitializeOnce, &QlmUtil::initializeOnce);
}

// Every object registers the one context, as a freshly built one does.
QlmUtil::QlmUtil(const QlmUtil&) : QlmUtil() {}

// Logs before giving up the registration. Each construction, copies included, registers once and
// each destruction unregisters once, so the two stay balanced. The pthread objects are left alone
// because they are shared with all other QlmUtil objects.
QlmUtil::~QlmUtil()
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_UTIL);
}

void QlmUtil::initializeOnce()
{
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "QlmUtil", "Initialize pthread mutex");
    pthread_condattr_init(&mAttr);
    // The list-update wait must not move with changes of the wall clock.
    pthread_condattr_setclock(&mAttr, CLOCK_MONOTONIC);
    // A condition takes its clock from the attribute at this moment, so the clock has to be set
    // before. Deadlines for waits on it must therefore be read from CLOCK_MONOTONIC.
    pthread_cond_init(&mDeviceStateSyncCond, &mAttr);
    pthread_mutex_init(&mDeviceStateSyncMutex, nullptr);
    mInitialized = true;
}

// For example, tag("wait") gives "[UTIL][wait] ".
std::string QlmUtil::tag(const char* _method)
{
    return std::string("[UTIL][") + _method + "] ";
}

// Common body of the simple getters. The body of this template is in this source file, so only
// code here can instantiate it for a new item type.
template <typename T>
T QlmUtil::getItem(const char* _method, const char* _label, const T& _item, std::mutex* _guard,
                   DltLogLevelType _level)
{
    // Owns nothing at first; with a null _guard it stays that way and the item is read without
    // locking. Otherwise the lock lasts until the return, covering the copy and the log line.
    std::unique_lock<std::mutex> lock;
    if (_guard != nullptr) {
        lock = std::unique_lock<std::mutex>(*_guard);
    }
    const T value = _item;
    TARQ_LOG_AS(QLM_UTIL, _level, _method, _label, value);
    return value;
}

// Common body of the simple setters. Comparison, log lines and assignment happen under one hold of
// _guard, so two threads setting the same new value cannot both see a change. With a null _guard
// there is no such protection. _value is a copy, so the caller's variable may change meanwhile.
template <typename T>
void QlmUtil::setItem(const char* _method, const char* _label, T& _item, T _value,
                      std::mutex* _guard, DltLogLevelType _duplicateLevel,
                      const char* _duplicateText, bool _storeDuplicate,
                      DltLogLevelType _changeLevel)
{
    std::unique_lock<std::mutex> lock;
    if (_guard != nullptr) {
        lock = std::unique_lock<std::mutex>(*_guard);
    }
    // A value set again is no change: only a new value is an operator's line, unless the item
    // changes as a step of something that has its own line.
    TARQ_LOG_AS(QLM_UTIL, _item == _value ? DLT_LOG_DEBUG : _changeLevel, _method, _label, _value);
    // A null _duplicateText switches the duplicate handling off. Otherwise a repeated value gets a
    // second line at _duplicateLevel, and _storeDuplicate decides whether the assignment still
    // follows. With reordering already on, setReorderMode(true) writes a DEBUG line, then the INFO
    // text, and returns here.
    if (_duplicateText != nullptr && _item == _value) {
        TARQ_LOG_AS(QLM_UTIL, _duplicateLevel, _method, _duplicateText);
        if (!_storeDuplicate) {
            return;
        }
    }
    _item = _value;
}

bool QlmUtil::getUserSwitchStatus()
{
    return getItem(__func__, "mUserSwitchStatus:", mUserSwitchStatus, nullptr, DLT_LOG_DEBUG);
}

// Works without a mutex; setting the current value again is logged as a warning and changes
// nothing.
void QlmUtil::setUserSwitchStatus(bool _status)
{
    setItem(__func__, "_status:", mUserSwitchStatus, _status, nullptr, DLT_LOG_WARN,
            "@@@ WARN. Duplicated setting! Return!", false);
}

bool QlmUtil::getNeedToSkipProcCtrlMode()
{
    return getItem(__func__, "mNeedToSkipProcCtrlMode:", mNeedToSkipProcCtrlMode, nullptr,
                   DLT_LOG_DEBUG);
}

void QlmUtil::setNeedToSkipProcCtrlMode(bool _mode)
{
    setItem(__func__, "_mode:", mNeedToSkipProcCtrlMode, _mode, nullptr, DLT_LOG_DEBUG,
            "Duplicated setting", false);
}

bool QlmUtil::getWifiSwitchStatus()
{
    return getItem(__func__, "mWifiSwitchStatus:", mWifiSwitchStatus, &mMutexForMediumState,
                   DLT_LOG_DEBUG);
}

void QlmUtil::setWifiSwitchStatus(bool _status)
{
    // The Wi-Fi switch, the Bluetooth switch and the access point's band type share
    // mMutexForMediumState, so a thread holding it must not call any of their accessors: the mutex
    // is not recursive.
    setItem(__func__, "_status:", mWifiSwitchStatus, _status, &mMutexForMediumState,
            DLT_LOG_DEBUG, "Duplicated setting! Return!", false);
}

bool QlmUtil::getBtSwitchStatus()
{
    return getItem(__func__, "mBtSwitchStatus:", mBtSwitchStatus, &mMutexForMediumState,
                   DLT_LOG_DEBUG);
}

// Follows the steps of setItem() by hand, because its duplicate line also carries the value, which
// the fixed text of setItem() cannot. A change to the rules there has to be repeated here.
void QlmUtil::setBtSwitchStatus(bool _status)
{
    std::lock_guard<std::mutex> lock(mMutexForMediumState);
    // The radio's state is reported again and again; only a change is worth a line.
    TARQ_LOG(QLM_UTIL, mBtSwitchStatus == _status ? DLT_LOG_DEBUG : DLT_LOG_INFO, "_status:", _status);
    if (mBtSwitchStatus == _status) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "Duplicate: mBtSwitchStatus is already set to:", _status);
        return;
    }
    mBtSwitchStatus = _status;
}

WIFI_MODE_TYPE_e QlmUtil::getWifiAPBandType()
{
    return getItem(__func__, "mWifiAPBandType:", mWifiAPBandType, &mMutexForMediumState,
                   DLT_LOG_INFO);
}

void QlmUtil::setWifiAPBandType(WIFI_MODE_TYPE_e _wifiType)
{
    // The null text means that a repeated band type is written again without a duplicate line of
    // its own.
    setItem(__func__, "_wifiType:", mWifiAPBandType, _wifiType, &mMutexForMediumState,
            DLT_LOG_INFO, nullptr, true);
}

bool QlmUtil::getSuspendFromHMI()
{
    return getItem(__func__, "mSuspendFromHMI:", mSuspendFromHMI, &mMutexForSuspendFromHMI,
                   DLT_LOG_DEBUG);
}

void QlmUtil::setSuspendFromHMI(bool _mode)
{
    // A duplicate is noted and then stored all the same, unlike in most setters here; for a bool
    // the result is identical.
    setItem(__func__, "_mode:", mSuspendFromHMI, _mode, &mMutexForSuspendFromHMI, DLT_LOG_DEBUG,
            "Duplicated!", true);
}

bool QlmUtil::getReorderMode()
{
    return getItem(__func__, "mReorderMode:", mReorderMode, &mMutexForReorderMode,
                   DLT_LOG_DEBUG);
}

void QlmUtil::setReorderMode(const bool& _mode)
{
    // The controller turns reordering off and on again around every control mode it carries out,
    // whose request and answer have their lines: a step of it.
    setItem(__func__, "_mode:", mReorderMode, _mode, &mMutexForReorderMode, DLT_LOG_INFO,
            "Already in same mode. return ~", false, DLT_LOG_DEBUG);
}

bool QlmUtil::getCountryCodeChangingState()
{
    return getItem(__func__, "mCountryCodeChangingState:", mCountryCodeChangingState,
                   &mMutexForCCC, DLT_LOG_DEBUG);
}

void QlmUtil::setCountryCodeChangingState(bool _state)
{
    setItem(__func__, "_state:", mCountryCodeChangingState, _state, &mMutexForCCC, DLT_LOG_WARN,
            "@@@ WARN. Duplicated setting!", false);
}

bool QlmUtil::getBtRestartWaitState()
{
    return getItem(__func__, "mBtRestartWait:", mBtRestartWait, &mMutexForBtRestart,
                   DLT_LOG_DEBUG);
}

void QlmUtil::setBtRestartWaitState(bool _state)
{
    setItem(__func__, "_state:", mBtRestartWait, _state, &mMutexForBtRestart, DLT_LOG_WARN,
            "@@@ WARN. Duplicated setting!", false);
}

// A port location outside the table would read or write past its end.
bool QlmUtil::isPortLocationValid(const char* _method, PORT_LOCATION_e _port)
{
    // The cast lets one comparison cover both ends: a negative value such as -1 turns into a huge
    // unsigned number and fails it as well.
    if (static_cast<unsigned>(_port) < kPortLocationCount) {
        return true;
    }
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, _method, "@@@ ERR. ", "Unexpected _port:", _port);
    return false;
}

// An invalid port answers false, the same as a valid port that is not available; only the error
// line tells them apart.
bool QlmUtil::getPreConditionOnUSBPort(PORT_LOCATION_e _port)
{
    if (!isPortLocationValid(__func__, _port)) {
        return false;
    }
    const bool value = mAvailableOnUSBPort[_port];
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "mAvailableOnUSBPort[", _port, "]:", value);
    return value;
}

void QlmUtil::setPreConditionOnUSBPort(PORT_LOCATION_e _port, bool _mode)
{
    // Logged ahead of the range check, so a rejected call also shows the mode it asked for.
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_port:", _port, " _mode:", _mode);
    if (!isPortLocationValid(__func__, _port)) {
        return;
    }
    bool& entry = mAvailableOnUSBPort[_port];
    if (entry == _mode) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "(mAvailableOnUSBPort==_mode) is true. Duplicated");
        return;
    }
    entry = _mode;
}

bool QlmUtil::getDBusServiceRegistered()
{
    // An atomic flag, so neither this nor its setter needs a mutex; neither writes a log line.
    return mPreparedDBusServiceName.load();
}

void QlmUtil::setDBusServiceRegistered(bool _registered)
{
    mPreparedDBusServiceName.store(_registered);
}

// This is the id that the kernel shows for the thread, not its pthread_t; in the main thread it
// equals the process id.
long QlmUtil::getThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

bool QlmUtil::getReliabilityOnUSB()
{
    // Loaded once, so the logged value and the answer agree even if the flag changes in between.
    const bool prepared = mPreparedOnUSB.load();
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "mPreparedOnUSB:", prepared);
    return prepared;
}

// Common body of the client checks below. With the core flag set and the app flag clear, CORE
// answers true while APP and BOTH answer false. An unknown category is logged as an error and
// counts as not ready, so a caller never proceeds on it.
bool QlmUtil::isClientReady(const char* _method, CLIENT_CATEGORY_e _category,
                            const std::atomic<bool>& _core, const std::atomic<bool>& _app)
{
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "_category:", _category);
    bool isReady = false;
    switch (_category) {
    case CLIENT_CATEGORY_APP:
        isReady = _app.load();
        break;
    case CLIENT_CATEGORY_CORE:
        isReady = _core.load();
        break;
    case CLIENT_CATEGORY_BOTH:
        // Two separate loads, not one snapshot: a flag may change between them, and the second is
        // not read when the first is false.
        isReady = _core.load() && _app.load();
        break;
    default:
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, _method, "@@@ ERR. ", "Unexpected _catagory!");
        break;
    }
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "isReady:", isReady);
    return isReady;
}

// The core flag goes before the app flag here and in the four checks below. Both have the same
// type, so the compiler would not notice a swap.
bool QlmUtil::isCarplayClientReady(CLIENT_CATEGORY_e _category)
{
    return isClientReady(__func__, _category, mPreparedOnCP, mPreparedOnAppCP);
}

bool QlmUtil::isAndroidAutoClientReady(CLIENT_CATEGORY_e _category)
{
    return isClientReady(__func__, _category, mPreparedOnAA, mPreparedOnAppAA);
}

bool QlmUtil::isMirrorLinkClientReady(CLIENT_CATEGORY_e _category)
{
    return isClientReady(__func__, _category, mPreparedOnML, mPreparedOnAppML);
}

bool QlmUtil::isCarLifeClientReady(CLIENT_CATEGORY_e _category)
{
    return isClientReady(__func__, _category, mPreparedOnCL, mPreparedOnAppCL);
}

bool QlmUtil::isHiCarClientReady(CLIENT_CATEGORY_e _category)
{
    return isClientReady(__func__, _category, mPreparedOnHC, mPreparedOnAppHC);
}

std::list<WIFI_CREDENTIALS_s> QlmUtil::getWifiCredentials()
{
    // The records hold passwords: they are copied, never logged.
    std::lock_guard<std::mutex> lock(mMutexForWifiCredentials);
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    // The copy is made before the lock is released, so the caller can walk through its list while
    // another thread sets a new one.
    return mWifiCredentialsList;
}

// Replaces the whole list, so an empty argument clears it. The argument is only read, although it
// is not const.
void QlmUtil::setWifiCredentials(std::list<WIFI_CREDENTIALS_s>& _credentials)
{
    std::lock_guard<std::mutex> lock(mMutexForWifiCredentials);
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO, "");
    if (&_credentials != &mWifiCredentialsList) {
        mWifiCredentialsList = _credentials;
    }
}
