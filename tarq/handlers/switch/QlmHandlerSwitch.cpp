// The state of the one device switch (a replace) that can run at a time.
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

DltContext QlmHandlerSwitch::TARQ_HANDLER_SWITCH = {};

namespace {

std::string tag(const char* _method)
{
    return std::string("[HD_SW][") + _method + "] ";
}

} // namespace

QlmHandlerSwitch* QlmHandlerSwitch::getInstance()
{
    // The wrapper keeps one registration per context, so asking on every call is harmless.
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HANDLER_SWITCH, "HD_SW", "QlmHandlerSwitch");
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG);
    // Created only after the context has been registered, because the constructor already logs to
    // it. C++ runs this initialisation once even when threads race, and the object is not deleted
    // here, so callers may keep the pointer.
    static QlmHandlerSwitch* instance = new QlmHandlerSwitch();
    return instance;
}

QlmHandlerSwitch::QlmHandlerSwitch()
{
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG, "constructor");
}

QlmHandlerSwitch::~QlmHandlerSwitch()
{
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HANDLER_SWITCH);
}

bool QlmHandlerSwitch::isInReplace()
{
    std::lock_guard<std::mutex> lock(mMutex);
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG, "mOrderList.size():", mOrderList.size());
    // Only the waiting steps count. Once getParams() has taken the last one this is false,
    // although the source and target stay stored until clearParams().
    return !mOrderList.empty();
}

// Looks at the two device ids only. A source or target whose technology is TECH_MAX still counts
// as available.
bool QlmHandlerSwitch::checkReplaceInfoAvailable()
{
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG);
    if (mReplaceSource.mDeviceId.empty()) {
        TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG, "mReplaceSource.mDeviceId is empty! Return!");
        return false;
    }
    if (mReplaceTarget.mDeviceId.empty()) {
        TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "mReplaceTarget.mDeviceId is empty! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "Replace Info is available");
    return true;
}

bool QlmHandlerSwitch::getReplaceInfo(DEVID_TECH& _source, DEVID_TECH& _target)
{
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG);
    if (!checkReplaceInfoAvailable()) {
        // On false both outputs keep what the caller had in them.
        return false;
    }
    _source = mReplaceSource;
    _target = mReplaceTarget;
    return true;
}

void QlmHandlerSwitch::setReplaceInfo(const std::string& _replaceSrcId, const TECHNOLOGY_e& _replaceSrcTech,
                                      const std::string& _replaceTargetId, const TECHNOLOGY_e& _replaceTargetTech)
{
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "_replaceSrcId:", _replaceSrcId,
             ", _replaceSrcTech:", static_cast<int>(_replaceSrcTech), getTechnologyName(_replaceSrcTech),
             ", _replaceTargetId:", _replaceTargetId, ", _replaceTargetTech:", static_cast<int>(_replaceTargetTech),
             getTechnologyName(_replaceTargetTech));
    // Source and target are replaced as a whole, so a MAC address or result stored in them falls
    // back to its default. No step is queued here; that is left to setParams().
    mReplaceSource = DEVID_TECH(_replaceSrcId, _replaceSrcTech);
    mReplaceTarget = DEVID_TECH(_replaceTargetId, _replaceTargetTech);
}

void QlmHandlerSwitch::setParams(CONN_TYPE_e _nextConnType, std::string _nextDeviceId, TECHNOLOGY_e _nextTechnology,
                                 bool _front)
{
    std::lock_guard<std::mutex> lock(mMutex);
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "Current mOrderList.size():", mOrderList.size());
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "  _nextConnType:",
             static_cast<int>(_nextConnType), getConnTypeName(_nextConnType), ", _nextDeviceId:", _nextDeviceId,
             ", _nextTechnology:", static_cast<int>(_nextTechnology), getTechnologyName(_nextTechnology),
             ", _front:", _front);
    // The values follow the field order of CONN_ORDER_INFO. The id is moved from here, so the log
    // lines that print it have to come before.
    CONN_ORDER_INFO step{_nextConnType, std::move(_nextDeviceId), _nextTechnology};
    // A step put in front is the next that getParams() returns. With steps 1 and 2 waiting, step 3
    // gives 3, 1, 2 in front and 1, 2, 3 at the back.
    if (_front) {
        mOrderList.push_front(std::move(step));
    } else {
        mOrderList.push_back(std::move(step));
    }
    logList_l();
}

bool QlmHandlerSwitch::getParams(CONN_TYPE_e& _typeForNext, std::string& _devIdForNext, TECHNOLOGY_e& _techForNext,
                                 bool _readOnly)
{
    std::lock_guard<std::mutex> lock(mMutex);
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "mOrderList.size():", mOrderList.size(),
             ", _readOnly:", _readOnly);
    if (mOrderList.empty()) {
        TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_WARN, "@@@ WARN. ", "mOrderList is empty! Return!");
        // The three outputs are left untouched, so the caller must check the result before using
        // them.
        return false;
    }
    // A copy and not a reference, because pop_front() destroys the element while its values are
    // still needed below.
    const CONN_ORDER_INFO step = mOrderList.front();
    // With _readOnly the step stays at the front, and the next call returns the same one again.
    if (!_readOnly) {
        mOrderList.pop_front();
    }
    _typeForNext = step.mType;
    _devIdForNext = step.mDeviceId;
    _techForNext = step.mTechnology;
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "Extracted _typeForNext:",
             static_cast<int>(step.mType), getConnTypeName(step.mType), ", _devIdForNext:", step.mDeviceId,
             ", _techForNext:", static_cast<int>(step.mTechnology), getTechnologyName(step.mTechnology));
    logList_l();
    return true;
}

void QlmHandlerSwitch::clearParams()
{
    std::lock_guard<std::mutex> lock(mMutex);
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_DEBUG, "mOrderList.size():", mOrderList.size());
    // Steps and replace info go together, so afterwards both isInReplace() and
    // checkReplaceInfoAvailable() return false.
    mOrderList.clear();
    mReplaceSource = DEVID_TECH();
    mReplaceTarget = DEVID_TECH();
}

std::deque<CONN_ORDER_INFO> QlmHandlerSwitch::getOrderList()
{
    std::lock_guard<std::mutex> lock(mMutex);
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO);
    // The copy is made before the lock is released. The caller can walk through it without
    // locking, but does not see later changes.
    return mOrderList;
}

// The caller must hold mMutex, as setParams() and getParams() do. Taking it here again would
// block, since the lock is not recursive.
void QlmHandlerSwitch::logList_l()
{
    TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "mOrderList.size():", mOrderList.size());
    for (const CONN_ORDER_INFO& step : mOrderList) {
        TARQ_LOG(TARQ_HANDLER_SWITCH, DLT_LOG_INFO, "mType:", static_cast<int>(step.mType),
                 getConnTypeName(step.mType), ", mDeviceId:", step.mDeviceId, ", mTechnology:",
                 static_cast<int>(step.mTechnology), getTechnologyName(step.mTechnology));
    }
}
