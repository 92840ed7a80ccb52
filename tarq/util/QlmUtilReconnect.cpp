// Reconnect coordination: the pre-conditions that clients and the USB scan
// report, the callback slots through which the other threads reach the
// reconnect manager, the one-shot medium wake-ups and the record log line.
#include "tarq/util/QlmUtil.h"

#include <exception>

#include "tarq/handlers/diag/QlmDiagChecker.h"

namespace {

// Projection technologies as the diagnostic checker knows them.
constexpr uint32_t kCarLifeWired = 0x10040;
constexpr uint32_t kCarLifeWireless = 0x10080;
constexpr uint32_t kHiCarWired = 0x10100;
constexpr uint32_t kHiCarWireless = 0x10200;

struct PreparedItemInfo {
    const char* caseLine;
    CLIENT_TYPE_e client;
    bool fromApp;
};

// Indexed by PREPARED_ITEM_t; the USB scan has no client type.
const PreparedItemInfo kPreparedItems[] = {
    {"case PREPAREDITEM_ANDROIDAUTO:", CLIENT_CORE_ANDROIDAUTO, false},
    {"case PREPAREDITEM_CARPLAY:", CLIENT_CORE_CARPLAY, false},
    {"case PREPAREDITEM_MIRRORLINK:", CLIENT_CORE_MIRRORLINK, false},
    {"case PREPAREDITEM_CARLIFE:", CLIENT_CORE_CARLIFE, false},
    {"case PREPAREDITEM_HICAR:", CLIENT_CORE_HICAR, false},
    {"case PREPAREDITEM_APP_ANDROIDAUTO:", CLIENT_APP_ANDROIDAUTO, true},
    {"case PREPAREDITEM_APP_CARPLAY:", CLIENT_APP_CARPLAY, true},
    {"case PREPAREDITEM_APP_MIRRORLINK:", CLIENT_APP_MIRRORLINK, true},
    {"case PREPAREDITEM_APP_CARLIFE:", CLIENT_APP_CARLIFE, true},
    {"case PREPAREDITEM_APP_HICAR:", CLIENT_APP_HICAR, true},
    {"case PREPAREDITEM_APP_IPOD:", CLIENT_APP_IPOD, true},
    {"case PREPAREDITEM_USB:", CLIENT_APP, false},
};

const PreparedItemInfo* findPreparedItem(PREPARED_ITEM_t item, bool fromApp)
{
    if (static_cast<size_t>(item) >= sizeof(kPreparedItems) / sizeof(kPreparedItems[0])) {
        return nullptr;
    }
    const PreparedItemInfo& info = kPreparedItems[item];
    return info.fromApp == fromApp ? &info : nullptr;
}

} // namespace

std::atomic<bool> QlmUtil::mPreparedOnAA{false};
std::atomic<bool> QlmUtil::mPreparedOnCP{false};
std::atomic<bool> QlmUtil::mPreparedOnML{false};
std::atomic<bool> QlmUtil::mPreparedOnCL{false};
std::atomic<bool> QlmUtil::mPreparedOnHC{false};
std::atomic<bool> QlmUtil::mPreparedOnAppAA{false};
std::atomic<bool> QlmUtil::mPreparedOnAppCP{false};
std::atomic<bool> QlmUtil::mPreparedOnAppML{false};
std::atomic<bool> QlmUtil::mPreparedOnAppCL{false};
std::atomic<bool> QlmUtil::mPreparedOnAppHC{false};
std::atomic<bool> QlmUtil::mPreparedOnAppIPOD{false};
std::atomic<bool> QlmUtil::mPreparedOnUSB{false};
bool QlmUtil::mReconnectPreConditionSet = false;
bool QlmUtil::mReconnectPreConditionSetOnApp = false;
std::mutex QlmUtil::mMutexForPreCondition;

std::function<void(bool)> QlmUtil::mSetReconnectPreConditionOnUSBCallback;
std::function<void(CLIENT_TYPE_e, bool)> QlmUtil::mSetReconnectPreConditionOnCoreCallback;
std::function<void(bool)> QlmUtil::mSetReconnectEnableSignalCallback;
std::function<bool()> QlmUtil::mGetReconnectEnableSignalCallback;
std::function<void(bool)> QlmUtil::mSetReconnectStartSignalCallback;
std::function<bool()> QlmUtil::mGetReconnectStartSignalCallback;
std::function<void(const QlmReconnectInfo&)> QlmUtil::mSetReconnectObjectFunc;
std::function<bool(QlmReconnectInfo&)> QlmUtil::mGetReconnectObjectFunc;
std::function<void(RECONNECT_INFO_e, unsigned int)> QlmUtil::mSetReconnectInfoFunc;
std::function<unsigned int(RECONNECT_INFO_e)> QlmUtil::mGetReconnectInfoFunc;
std::function<bool(RECONNECTOR_REQUEST_e&, std::string&, TECHNOLOGY_e&)>
    QlmUtil::mRequestCleanOnReconnectTimeoutCallback;
std::shared_mutex QlmUtil::mMutexForReconnectSlots;
std::mutex QlmUtil::mMutexForGetReconnectEnableSignalCallback;

std::array<std::function<void()>, M_MAX> QlmUtil::mReconnectorWakeUpCbFuncArr;
std::mutex QlmUtil::mMutexForMediumResponse;
std::mutex QlmUtil::mLog;

std::atomic<bool>& QlmUtil::preparedFlag(PREPARED_ITEM_t _item)
{
    std::atomic<bool>* const flags[] = {
        &mPreparedOnAA,    &mPreparedOnCP,    &mPreparedOnML,    &mPreparedOnCL,
        &mPreparedOnHC,    &mPreparedOnAppAA, &mPreparedOnAppCP, &mPreparedOnAppML,
        &mPreparedOnAppCL, &mPreparedOnAppHC, &mPreparedOnAppIPOD, &mPreparedOnUSB,
    };
    return *flags[_item];
}

bool QlmUtil::isCarLifeSupported()
{
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    return checker.getSupportedPP(kCarLifeWired) || checker.getSupportedPP(kCarLifeWireless);
}

bool QlmUtil::isHiCarSupported()
{
    QlmDiagChecker& checker = QlmDiagChecker::getInstance();
    return checker.getSupportedPP(kHiCarWired) || checker.getSupportedPP(kHiCarWireless);
}

void QlmUtil::reportPreCondition(const char* _method, PREPARED_ITEM_t _item, bool _fromApp)
{
    std::lock_guard<std::mutex> lock(mMutexForPreCondition);
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "(_item:", _item, ")");

    const PreparedItemInfo* info = findPreparedItem(_item, _fromApp);
    bool& latch = _fromApp ? mReconnectPreConditionSetOnApp : mReconnectPreConditionSet;
    if (latch) {
        // A client that registers late or again is still ready for its technology: the rule
        // stays as it is, but a readiness wait of the reconnect manager that this client
        // satisfies must end now rather than run out its bound.
        if (info != nullptr) {
            preparedFlag(_item).store(true);
            passOnReadiness(_method, _item, info->client);
        }
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method, "Already set pre-condition for reconnect. Return~");
        return;
    }
    if (info == nullptr) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, _method, "@@@ ERR. ", "Unexpected item!");
        return;
    }

    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, info->caseLine);
    preparedFlag(_item).store(true);
    passOnReadiness(_method, _item, info->client);

    latch = _fromApp ? evaluateAppPreCondition(_method) : evaluateCorePreCondition(_method);
    if (latch) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method,
                    _fromApp ? "All app clients are registered." : "All core clients are registered.");
    }
}

void QlmUtil::passOnReadiness(const char* _method, PREPARED_ITEM_t _item, CLIENT_TYPE_e _client)
{
    const std::function<void(bool)> onUSB = copySlot(mSetReconnectPreConditionOnUSBCallback);
    const std::function<void(CLIENT_TYPE_e, bool)> onCore =
        copySlot(mSetReconnectPreConditionOnCoreCallback);
    if (_item == PREPAREDITEM_USB && onUSB) {
        onUSB(true);
    } else if (_item != PREPAREDITEM_USB && onCore) {
        onCore(_client, true);
    } else {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, _method, "@@@ ERR. ", "Callback Not registered! type: ", _item);
    }
}

bool QlmUtil::evaluateCorePreCondition(const char* _method)
{
    const bool aa = mPreparedOnAA.load();
    const bool cp = mPreparedOnCP.load();
    const bool ml = mPreparedOnML.load();
    const bool usb = mPreparedOnUSB.load();
    const bool cl = mPreparedOnCL.load();
    const bool hc = mPreparedOnHC.load();
    bool latch = aa && cp && ml && usb;

    if (isCarLifeSupported()) {
        latch = latch && cl;
        if (aa && cp && ml && usb && cl) {
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method,
                        "(mPreparedOnAA && mPreparedOnCP && mPreparedOnML && mPreparedOnUSB && "
                        "mPreparedOnCL) is true.");
        } else {
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method,
                        "(mPreparedOnAA && mPreparedOnCP && mPreparedOnML && mPreparedOnUSB && "
                        "mPreparedOnCL) is false yet!");
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "mPreparedOnAA:", aa, ", mPreparedOnCP:", cp,
                        ",mPreparedOnML:", ml, ", mPreparedOnUSB:", usb, ", mPreparedOnCL:", cl);
        }
    } else if (latch) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method,
                    "(mPreparedOnAA && mPreparedOnCP && mPreparedOnML && mPreparedOnUSB) is true.");
    } else {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method,
                    "(mPreparedOnAA && mPreparedOnCP && mPreparedOnML && mPreparedOnUSB) is false "
                    "yet!");
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method, "mPreparedOnAA:", aa, ", mPreparedOnCP:", cp,
                    ",mPreparedOnML:", ml, ", mPreparedOnUSB:", usb);
    }

    if (isHiCarSupported()) {
        latch = latch && hc;
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, hc ? "mPreparedOnHC is true." : "mPreparedOnHC is false yet!");
    }
    return latch;
}

bool QlmUtil::evaluateAppPreCondition(const char* _method)
{
    // The iPod application client does not count for the rule; it is only shown.
    const bool aa = mPreparedOnAppAA.load();
    const bool cp = mPreparedOnAppCP.load();
    const bool ml = mPreparedOnAppML.load();
    const bool ipod = mPreparedOnAppIPOD.load();
    const bool cl = mPreparedOnAppCL.load();
    const bool hc = mPreparedOnAppHC.load();
    bool latch = aa && cp && ml;

    if (isCarLifeSupported()) {
        latch = latch && cl;
        if (aa && cp && ml && cl) {
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method,
                        "(mPreparedOnAppAA && mPreparedOnAppCP && mPreparedOnAppML && "
                        "mPreparedOnAppIPOD && mPreparedOnAppCL) is true.");
        } else {
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method,
                        "(mPreparedOnAppAA && mPreparedOnAppCP && mPreparedOnAppML && "
                        "mPreparedOnAppIPOD && mPreparedOnAppCL) is false yet!");
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "mPreparedOnAppAA:", aa, ", mPreparedOnAppCP:", cp,
                        ",mPreparedOnAppML:", ml, ",mPreparedOnAppIPOD:", ipod, ",mPreparedOnAppCL:", cl);
        }
    } else if (latch) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method,
                    "(mPreparedOnAppAA && mPreparedOnAppCP && mPreparedOnAppML && "
                    "mPreparedOnAppIPOD) is true.");
    } else {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_INFO, _method,
                    "(mPreparedOnAppAA && mPreparedOnAppCP && mPreparedOnAppML && "
                    "mPreparedOnAppIPOD) is false yet!");
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "mPreparedOnAppAA:", aa, ", mPreparedOnAppCP:", cp,
                    ",mPreparedOnAppML:", ml, ",mPreparedOnAppIPOD:", ipod);
    }

    if (isHiCarSupported()) {
        latch = latch && hc;
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method,
                    hc ? "mPreparedOnAppHC is true." : "mPreparedOnAppHC is false yet!");
    }
    return latch;
}

void QlmUtil::setReconnectPreConditionComponent(PREPARED_ITEM_t _item)
{
    reportPreCondition(__func__, _item, false);
}

void QlmUtil::setReconnectPreConditionComponentOnApp(PREPARED_ITEM_t _item)
{
    reportPreCondition(__func__, _item, true);
}

template <typename Signature>
void QlmUtil::setSlot(const char* _method, std::function<Signature>& _slot,
                      std::function<Signature>&& _callback)
{
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "");
    if (!_callback) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, _method, "@@@ ERR. ", "_callback is null!");
        return;
    }
    std::unique_lock<std::shared_mutex> lock(mMutexForReconnectSlots);
    _slot = std::move(_callback);
}

template <typename Signature>
std::function<Signature> QlmUtil::copySlot(const std::function<Signature>& _slot)
{
    std::shared_lock<std::shared_mutex> lock(mMutexForReconnectSlots);
    return _slot;
}

void QlmUtil::setReconnectPreConditionOnUSBCallback(std::function<void(bool)> _callback)
{
    setSlot(__func__, mSetReconnectPreConditionOnUSBCallback, std::move(_callback));
}

void QlmUtil::setReconnectPreConditionOnCoreCallback(
    std::function<void(CLIENT_TYPE_e, bool)> _callback)
{
    setSlot(__func__, mSetReconnectPreConditionOnCoreCallback, std::move(_callback));
}

void QlmUtil::setSetReconnectEnableSignalCallback(std::function<void(bool)> _callback)
{
    setSlot(__func__, mSetReconnectEnableSignalCallback, std::move(_callback));
}

void QlmUtil::setGetReconnectEnableSignalCallback(std::function<bool()> _callback)
{
    std::lock_guard<std::mutex> lock(mMutexForGetReconnectEnableSignalCallback);
    setSlot(__func__, mGetReconnectEnableSignalCallback, std::move(_callback));
}

void QlmUtil::setSetReconnectStartSignalCallback(std::function<void(bool)> _callback)
{
    setSlot(__func__, mSetReconnectStartSignalCallback, std::move(_callback));
}

void QlmUtil::setGetReconnectStartSignalCallback(std::function<bool()> _callback)
{
    setSlot(__func__, mGetReconnectStartSignalCallback, std::move(_callback));
}

void QlmUtil::setSetReconnectObjectFunc(std::function<void(const QlmReconnectInfo&)> _callback)
{
    setSlot(__func__, mSetReconnectObjectFunc, std::move(_callback));
}

void QlmUtil::setGetReconnectObjectFunc(std::function<bool(QlmReconnectInfo&)> _callback)
{
    setSlot(__func__, mGetReconnectObjectFunc, std::move(_callback));
}

void QlmUtil::setSetReconnectInfoFunc(std::function<void(RECONNECT_INFO_e, unsigned int)> _callback)
{
    setSlot(__func__, mSetReconnectInfoFunc, std::move(_callback));
}

void QlmUtil::setGetReconnectInfoFunc(std::function<unsigned int(RECONNECT_INFO_e)> _callback)
{
    setSlot(__func__, mGetReconnectInfoFunc, std::move(_callback));
}

void QlmUtil::setRequestCleanOnReconnectTimeoutCallback(
    std::function<bool(RECONNECTOR_REQUEST_e&, std::string&, TECHNOLOGY_e&)> _callback)
{
    setSlot(__func__, mRequestCleanOnReconnectTimeoutCallback, std::move(_callback));
}

bool QlmUtil::isSlotFilled(const char* _method, const char* _slotName, bool _filled)
{
    if (!_filled) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, _method, "@@@ ERR. ", _slotName, " not registered!!");
    }
    return _filled;
}

void QlmUtil::setReconnectEnableSignal(bool _mode)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "(_mode:", _mode, ")");
    const std::function<void(bool)> callback = copySlot(mSetReconnectEnableSignalCallback);
    if (!isSlotFilled(__func__, "mSetReconnectEnableSignalCallback", static_cast<bool>(callback))) {
        return;
    }
    callback(_mode);
}

bool QlmUtil::getReconnectEnableSignal()
{
    // Held for the whole query, the call through the slot included: enable-signal queries
    // run one at a time and the slot is not replaced under a running one.
    std::lock_guard<std::mutex> lock(mMutexForGetReconnectEnableSignalCallback);
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    if (!isSlotFilled(__func__, "mGetReconnectEnableSignalCallback",
                      static_cast<bool>(mGetReconnectEnableSignalCallback))) {
        return false;
    }
    try {
        return mGetReconnectEnableSignalCallback();
    } catch (const std::exception& ex) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ",
                 "Exception occurred! ex.what():", std::string(ex.what()));
        return false;
    }
}

void QlmUtil::setReconnectStartSignal(bool _mode)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "(_mode:", _mode, ")");
    const std::function<void(bool)> callback = copySlot(mSetReconnectStartSignalCallback);
    if (!isSlotFilled(__func__, "mSetReconnectStartSignalCallback", static_cast<bool>(callback))) {
        return;
    }
    callback(_mode);
}

bool QlmUtil::getReconnectStartSignal()
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    const std::function<bool()> callback = copySlot(mGetReconnectStartSignalCallback);
    if (!isSlotFilled(__func__, "mGetReconnectStartSignalCallback", static_cast<bool>(callback))) {
        return false;
    }
    return callback();
}

bool QlmUtil::getReconnectObject(QlmReconnectInfo& _info)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    const std::function<bool(QlmReconnectInfo&)> callback = copySlot(mGetReconnectObjectFunc);
    if (!isSlotFilled(__func__, "mGetReconnectObjectFunc", static_cast<bool>(callback))) {
        return false;
    }
    return callback(_info);
}

void QlmUtil::setReconnectInfo(RECONNECT_INFO_e _type, unsigned int _value)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_type:", _type, " _value:", _value);
    const std::function<void(RECONNECT_INFO_e, unsigned int)> callback =
        copySlot(mSetReconnectInfoFunc);
    if (!isSlotFilled(__func__, "mSetReconnectInfoFunc", static_cast<bool>(callback))) {
        return;
    }
    callback(_type, _value);
}

unsigned int QlmUtil::getReconnectInfo(RECONNECT_INFO_e _type)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_type:", _type);
    const std::function<unsigned int(RECONNECT_INFO_e)> callback = copySlot(mGetReconnectInfoFunc);
    if (!isSlotFilled(__func__, "mGetReconnectInfoFunc", static_cast<bool>(callback))) {
        return 0;
    }
    return callback(_type);
}

void QlmUtil::cleanRequestOnReconnectTimeout()
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO, "");
    const std::function<bool(RECONNECTOR_REQUEST_e&, std::string&, TECHNOLOGY_e&)> callback =
        copySlot(mRequestCleanOnReconnectTimeoutCallback);
    if (!callback) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "_callback is null!");
        return;
    }
    RECONNECTOR_REQUEST_e request = REC_REQ_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    callback(request, deviceId, technology);
}

bool QlmUtil::checkReconnectStopConditionBase(bool _checkSuspendedState)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_checkSuspendedState:",
             _checkSuspendedState);
    // An unanswered enable signal counts as reconnection disabled.
    if (!getReconnectEnableSignal()) {
        return true;
    }
    if (_checkSuspendedState) {
        return !getReconnectStartSignal();
    }
    return false;
}

bool QlmUtil::setWakeUpCallbackOnMediumResponse(VOSK_MEDIUM_e _medium,
                                                std::function<void()> _wakeUp)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_medium:", _medium);
    std::lock_guard<std::mutex> lock(mMutexForMediumResponse);
    if (static_cast<unsigned>(_medium) >= M_MAX) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "Unexpected _medium!");
        return false;
    }
    std::function<void()>& slot = mReconnectorWakeUpCbFuncArr[_medium];
    slot = std::move(_wakeUp);
    if (!slot) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ",
                 "callback register failed!");
        return false;
    }
    return true;
}

void QlmUtil::clearWakeUpCallbackOnMediumResponse(VOSK_MEDIUM_e _medium)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_medium:", _medium);
    std::lock_guard<std::mutex> lock(mMutexForMediumResponse);
    if (static_cast<unsigned>(_medium) >= M_MAX) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "Unexpected _medium!");
        return;
    }
    mReconnectorWakeUpCbFuncArr[_medium] = nullptr;
}

void QlmUtil::fireWakeUp_l(VOSK_MEDIUM_e _medium)
{
    // A step of the medium controller's boot check, which a boot and every emergency call's end make.
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wakeUpOnReconnectSuspend", "Wake up on medium:", _medium,
                getMediumName(_medium));
    // One-shot: the slot is empty once its wake-up has run.
    std::function<void()> wakeUp = std::move(mReconnectorWakeUpCbFuncArr[_medium]);
    mReconnectorWakeUpCbFuncArr[_medium] = nullptr;
    wakeUp();
}

bool QlmUtil::wakeUpOnReconnectSuspend(VOSK_MEDIUM_e _medium)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_medium:", _medium, getMediumName(_medium));
    std::lock_guard<std::mutex> lock(mMutexForMediumResponse);
    if (_medium == M_MAX) {
        for (VOSK_MEDIUM_e medium : {M_BT, M_WLAN, M_USB}) {
            if (mReconnectorWakeUpCbFuncArr[medium]) {
                fireWakeUp_l(medium);
            } else {
                TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG,
                         "mReconnectorWakeUpCbFuncArr[medium] was not registered. idx:", medium,
                         getMediumName(medium));
            }
        }
        return true;
    }
    if (static_cast<unsigned>(_medium) > M_MAX) {
        return false;
    }
    if (!mReconnectorWakeUpCbFuncArr[_medium]) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "mReconnectorWakeUpCbFuncArr[",
                 _medium, getMediumName(_medium), "] was not registered.");
        return false;
    }
    fireWakeUp_l(_medium);
    return true;
}

void QlmUtil::logReconnectInfo(const QlmReconnectInfo& _info)
{
    std::lock_guard<std::mutex> lock(mLog);
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "mAction:", _info.mAction,
             getReconnectActionName(_info.mAction), ", mType:", _info.mType,
             getReconnectTypeName(_info.mType), ", mItCount:", _info.mItCount,
             ", mLastPosition:", _info.mLastPosition, ", mPresetDeviceId:", _info.mPresetDeviceId,
             ", mPresetTechnology:", _info.mPresetTechnology,
             getTechnologyName(_info.mPresetTechnology), ", mDeviceId:", _info.mDeviceId,
             ", mTechnology:", _info.mTechnology, getTechnologyName(_info.mTechnology),
             ", mTechnologyMinor:", _info.mTechnologyMinor,
             getTechnologyName(_info.mTechnologyMinor), ", mFromBtTurnOn:", _info.mFromBtTurnOn,
             ", mForcedFinish:", _info.mForcedFinish, ", mMeetStopCondition:",
             _info.mMeetStopCondition, ", mResult:", _info.mResult, ", mSuspended:",
             _info.mSuspended, ", mAllowCarplayOnMaxSlot:", _info.mAllowCarplayOnMaxSlot,
             ", mBasePointer:", static_cast<unsigned long>(_info.mBasePointer));
}
