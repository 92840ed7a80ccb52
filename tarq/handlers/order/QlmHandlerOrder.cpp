// Decides how the priority order of the known devices.
#include "tarq/handlers/order/QlmHandlerOrder.h"

#include <cstdlib>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// Keeps the known devices sorted with the connected ones in front. setOrderInfo() notes a request
// and the connection state before it; when the request ends, adjustDeviceListOrderOnRequestDone()
// picks the moves from those notes and the result, runs two closing checks over the whole list and
// has the handler store and announce it. The notes must be taken before the sessions change,
// because the decision depends on what was connected earlier. They live in the single instance and
// stay until clearOrderInfo() or the next setOrderInfo().
DltContext QlmHandlerOrder::TARQ_HANDLER_ORDER = {};
// Null until the constructor fills it. The constructor ends the process when there is no list, so
// the methods use the pointer without a check.
QlmKnownDeviceList* QlmHandlerOrder::mKnownDeviceList = nullptr;

namespace {

// Builds the log prefix of a method, for example "[HD_O][setOrderInfo] ".
std::string tag(const char* _method)
{
    return std::string("[HD_O][") + _method + "] ";
}

} // namespace

// The first call must bring a handler, since the constructor exits the process on null. On later
// calls the argument counts only while mHandler is null, so passing null then just fetches the
// instance.
QlmHandlerOrder* QlmHandlerOrder::getInstance(QlmHandler* _handler)
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "_handler:", reinterpret_cast<uintptr_t>(_handler));
    static QlmHandlerOrder* instance = new QlmHandlerOrder(_handler);
    std::lock_guard<std::mutex> lock(instance->mMutexForHandler);
    if (instance->mHandler == nullptr) {
        instance->mHandler = _handler;
    }
    return instance;
}

// The comparison keeps a handler that goes from removing another one that the instance is using.
void QlmHandlerOrder::forgetHandler(QlmHandler* _handler)
{
    std::lock_guard<std::mutex> lock(mMutexForHandler);
    if (mHandler == _handler) {
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "_handler:", reinterpret_cast<uintptr_t>(_handler));
        mHandler = nullptr;
    }
}

QlmHandlerOrder::QlmHandlerOrder(QlmHandler* _handler) : mHandler(_handler)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HANDLER_ORDER, "HD_O", "QlmHandlerOrder");
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "constructor _handler:", reinterpret_cast<uintptr_t>(_handler));
    mKnownDeviceList = QlmKnownDeviceList::getInstance();
    if (mKnownDeviceList == nullptr) {
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_ERROR, "@@@ ERR. ", "mKnownDeviceList is nullptr. exit(0) !");
        std::exit(0);
    }
    if (_handler == nullptr) {
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_ERROR, "@@@ ERR. ", "_handler is nullptr. exit(0) !");
        std::exit(0);
    }
}

QlmHandlerOrder::~QlmHandlerOrder()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HANDLER_ORDER);
}

// Only a device on the known list has its connection state evaluated; for an unknown id the three
// flags keep their earlier values. The two hands-free flags are only raised here, and
// clearOrderInfo() is what lowers them.
void QlmHandlerOrder::setOrderInfo(REQ_TYPE_e _type, std::string _deviceId, TECHNOLOGY_e _technology,
                                   std::string _deviceIdForReplace)
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "_type:", static_cast<unsigned>(_type),
             ", _deviceId:", _deviceId, ", _technology:", static_cast<unsigned>(_technology),
             getTechnologyName(_technology), ", _deviceIdForReplace:", _deviceIdForReplace);
    mReqType = _type;
    mDeviceId = _deviceId;
    mTechnology = _technology;
    // An empty id leaves the noted replace id in place; setDeviceIdForReplace() with an empty
    // string does clear it.
    if (!_deviceIdForReplace.empty()) {
        mDeviceIdForReplace = _deviceIdForReplace;
    }
    if (mKnownDeviceList->findDevice(mDeviceId)) {
        mAlreadyConnected = mKnownDeviceList->checkPontiloInActiveSession(mDeviceId) ||
                            mKnownDeviceList->checkDeviceBTConnected(mDeviceId);
        const bool hfpConnected = mKnownDeviceList->isTechnologyConnected(mDeviceId, TECH_HFP);
        // Hands-free counts as it stood before the request: the audio connect moves the device
        // later only if hands-free was down at this moment.
        if (_type == REQ_TYPE_CONNECT && _technology == TECH_A2DP_AVRCP && !hfpConnected) {
            mHfpNotConnectedBeforeConnectRequestOnA2DP = true;
        }
        if (_type == REQ_TYPE_CONNECT &&
            (_technology == TECH_ANDROIDAUTO_WIRELESS || _technology == TECH_ANDROIDAUTO_WIRED) && !hfpConnected) {
            mHfpNotConnectedBeforeConnectRequestOnAAWL = true;
        }
    }
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "mAlreadyConnected:", mAlreadyConnected);
}

// The instance outlives each request, so the flags and the replace id would otherwise carry over
// into the decision for the next one.
void QlmHandlerOrder::clearOrderInfo()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG);
    mReqType = REQ_TYPE_EMPTY;
    mDeviceId.clear();
    mDeviceIdForReplace.clear();
    mTechnology = TECH_MAX;
    mAlreadyConnected = false;
    mHfpNotConnectedBeforeConnectRequestOnA2DP = false;
    mHfpNotConnectedBeforeConnectRequestOnAAWL = false;
}

void QlmHandlerOrder::setDeviceId(std::string _deviceId)
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "_deviceId:", _deviceId);
    mDeviceId = std::move(_deviceId);
}

std::string QlmHandlerOrder::getDeviceId()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "mDeviceId:", mDeviceId);
    return mDeviceId;
}

void QlmHandlerOrder::setDeviceIdForReplace(std::string _deviceIdForReplace)
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "_deviceIdForReplace:", _deviceIdForReplace);
    mDeviceIdForReplace = std::move(_deviceIdForReplace);
}

bool QlmHandlerOrder::checkHfpNotConnectedBeforeConnectRequestOnAAWL()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "mHfpNotConnectedBeforeConnectRequestOnAAWL:",
             mHfpNotConnectedBeforeConnectRequestOnAAWL);
    return mHfpNotConnectedBeforeConnectRequestOnAAWL;
}

// Runs the request's own moves first, then the checks over the whole list, then the store and
// notice, so that the clients are told of the final order. With no request noted, the checks and
// the notice still run.
void QlmHandlerOrder::adjustDeviceListOrderOnRequestDone(VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "_result:", static_cast<unsigned>(_result),
             ", mDeviceId:", mDeviceId, ", mDeviceIdForReplace:", mDeviceIdForReplace, ", mTechnology:",
             static_cast<unsigned>(mTechnology), ", mAlreadyConnected:", mAlreadyConnected);
    switch (mReqType) {
    case REQ_TYPE_CONNECT:
        if (_result == VOSKRES_SUCCESS || _result == kResultWaitingForUser) {
            adjustDeviceListOrderOnConnectSucceed_l();
        } else {
            adjustDeviceListOrderOnConnectFailed_l();
        }
        break;
    case REQ_TYPE_DISCONNECT:
        // The result is not looked at for a disconnect: the device moves down whenever it has no
        // connected session left, even if the request failed.
        checkAndSetPositionBehindConnected(mDeviceId, false);
        break;
    default:
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "mReqType is empty");
        break;
    }
    finishCheckDeviceListOrder_l();
    QlmHandler* handler = nullptr;
    {
        // Only the pointer is copied under the lock. The update runs without it, so getInstance()
        // and forgetHandler() do not wait for the update and may be called from within it.
        std::lock_guard<std::mutex> lock(mMutexForHandler);
        handler = mHandler;
    }
    if (handler == nullptr || !handler->updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_ERROR, "@@@ ERR. ", "updateListAndNoticeToApp() failed!");
    }
}

void QlmHandlerOrder::adjustDeviceListOrderOnConnectSucceed_l()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG);
    // The audio connect is settled here alone, so a replace id has no influence on it.
    if (mTechnology == TECH_A2DP_AVRCP) {
        if (mHfpNotConnectedBeforeConnectRequestOnA2DP) {
            TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "mHfpNotConnectedBeforeConnectRequestOnA2DP:",
                     mHfpNotConnectedBeforeConnectRequestOnA2DP);
            mKnownDeviceList->setPositionBehindConnected(mDeviceId);
        }
        return;
    }
    if (mDeviceIdForReplace.empty()) {
        // A device that was connected before the request already has its place among the connected
        // ones and keeps it.
        if (!mAlreadyConnected) {
            mKnownDeviceList->setPositionBehindConnected(mDeviceId);
        }
        return;
    }
    if (mDeviceId == mDeviceIdForReplace) {
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "(mDeviceId == mDeviceIdForReplace) is true.",
                 " Need not to change position.");
        return;
    }
    // The replaced device may lose its projection session and still be connected by hands-free. It
    // then keeps its place, and the new device moves behind the connected ones unless it is
    // already higher.
    if (mKnownDeviceList->isTechInDevIDStatusOn(mDeviceIdForReplace, TECH_HFP, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "Disconnected Device still has connection with HFP");
        if (mKnownDeviceList->isSrcUpperThanDest(mDeviceId, mDeviceIdForReplace)) {
            TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO,
                     "isSrcUpperThanDest() is true. Skip position change.");
            return;
        }
        mKnownDeviceList->setPositionBehindConnected(mDeviceId);
        return;
    }
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "Replace Connect Done Succeed. Replace position.");
    // The new device must take the place while the replaced one still marks it; only then may the
    // replaced one move down. With the list 1, 2, 3 and 3 replacing 2, the result is 1, 3, 2 when
    // 1 and 3 are connected.
    mKnownDeviceList->setPositionOnDevice(mDeviceId, mDeviceIdForReplace);
    mKnownDeviceList->setPositionBehindConnected(mDeviceIdForReplace);
}

// The replaced device goes first, so the requested one ends up above it. With 1 and 2 idle, 3
// connected and 1 meant to replace 2, the list 1, 2, 3 becomes 1, 3, 2 and then 3, 1, 2.
void QlmHandlerOrder::adjustDeviceListOrderOnConnectFailed_l()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG);
    if (!mDeviceIdForReplace.empty()) {
        TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_INFO, "Replace Connect Done Fail.");
        checkAndSetPositionBehindConnected(mDeviceIdForReplace, false);
    }
    checkAndSetPositionBehindConnected(mDeviceId, false);
}

// Passing true skips the move without asking the list; passing false leaves the decision to the
// device's current sessions.
void QlmHandlerOrder::checkAndSetPositionBehindConnected(std::string _deviceId, bool _alreadyConnected)
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _alreadyConnected:",
             _alreadyConnected);
    if (!_alreadyConnected && !mKnownDeviceList->checkDeviceSessionConnectedWithID(_deviceId)) {
        mKnownDeviceList->setPositionBehindConnected(_deviceId);
        return;
    }
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "This Device is still connected. No need to move.");
}

void QlmHandlerOrder::finishCheckDeviceListOrder_l()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG);
    mKnownDeviceList->logDeviceList();
    checkNoneConnectedPosition();
    checkDeviceListPosition_l();
}

void QlmHandlerOrder::checkNoneConnectedPosition()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG);
    // Counts the moves to bound the loop. While reordering is off a move changes nothing and the
    // same device is found again: with two devices the second find makes moves 2, which is not
    // below the size, and the walk ends.
    size_t moves = 0;
    bool walkAgain = !mKnownDeviceList->mDevices.empty();
    while (walkAgain) {
        walkAgain = false;
        for (const DEVICE& device : mKnownDeviceList->mDevices) {
            const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
            if (deviceId.empty() || !mKnownDeviceList->findDevice(deviceId)) {
                TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "deviceId is unavailable.",
                         " deviceId:", deviceId);
                return;
            }
            if (mKnownDeviceList->isNoneConnectedLocatedBeforeConnected(deviceId)) {
                TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "isNoneConnectedLocatedBeforeConnected() is true!",
                         " deviceId:", deviceId);
                // The move changes the list under the walk: the walk starts again at the front.
                mKnownDeviceList->setPositionBehindConnected(deviceId);
                ++moves;
                walkAgain = moves < mKnownDeviceList->mDevices.size();
                break;
            }
        }
    }
}

// Moves at most one device, the first that is connected by A2DP only. The return right after the
// move also keeps the loop from going on over a list whose order has just changed.
void QlmHandlerOrder::checkDeviceListPosition_l()
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG);
    for (const DEVICE& device : mKnownDeviceList->mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId.empty() || !mKnownDeviceList->findDevice(deviceId)) {
            TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "This device is unavailable");
            return;
        }
        if (mKnownDeviceList->isA2DPOnlyConnected(deviceId)) {
            mKnownDeviceList->setPositionBehindConnected(deviceId);
            return;
        }
    }
}

// A change of the connection in either direction moves the device. If it was connected before and
// after, it moves only when A2DP is all it has; if it was never connected, it stays.
void QlmHandlerOrder::setDeviceListPositionOnBTTrusted(std::string _deviceId, bool _isConnectedBefore,
                                                       bool _isConnectedAfter)
{
    TARQ_LOG(TARQ_HANDLER_ORDER, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _isConnectedBefore:",
             _isConnectedBefore, ", _isConnectedAfter:", _isConnectedAfter);
    if (!_isConnectedBefore && !_isConnectedAfter) {
        return;
    }
    if (_isConnectedBefore && _isConnectedAfter) {
        if (mKnownDeviceList->isA2DPOnlyConnected(_deviceId)) {
            mKnownDeviceList->setPositionBehindConnected(_deviceId);
        }
        return;
    }
    mKnownDeviceList->setPositionBehindConnected(_deviceId);
}
