// The Bluetooth link-loss passes and the wireless retries of the reconnect manager.
#include <string>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/reconnect/QlmReconnector.h"
#include "tarq/reconnect/QlmReconnectorFactory.h"

namespace {

using vosk::kErr;
using vosk::kWarn;
// Brings back phones whose Bluetooth link was lost, and retries a wireless projection, one pass or
// one try per action. A link-loss pass fills or refreshes mBTLinkLossList from the disconnect
// reasons in the known list, counts a try for its entries, attempts them in turn and reports
// whether work is left. That list and its counts outlive the action, so the next pass continues
// from them. The wireless retry keeps no list: the iteration count in the reconnect info decides
// whether it rests first and whether it was the last try.
constexpr uint8_t kLinkLossReason = 2;

// A phone whose hands-free or audio link was lost and is not back: the trusted list writes its
// reasons anew once either service is connected again, by the car or by the phone.
bool isLinkLossDevice(const DEVICE& _device)
{
    return !getAttributeText(_device, ATTR_UNIQUE_ID).empty() &&
           (_device.mDisconnectReason[TECH_HFP] == kLinkLossReason ||
            _device.mDisconnectReason[TECH_A2DP_AVRCP] == kLinkLossReason);
}

// Answers false for an unknown device too, so a caller that must tell unknown from back looks the
// device up first. The caller holds the known-list mutex; this function does not take it.
bool isStillLost(QlmKnownDeviceList& _list, const std::string& _deviceId)
{
    _DeviceList_::Iterator device;
    return _list.findDevice(_deviceId, device) && isLinkLossDevice(*device);
}

} // namespace

// Starts over: the old entries and their counts are dropped and each lost phone begins at 0. False
// means that there is nothing to reconnect, which ends the action.
bool QlmReconnectManager::initializeBTLinkLossList_l()
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    mBTLinkLossList.clear();
    for (const DEVICE& device : mKnownDeviceList->mDevices) {
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        if (isLinkLossDevice(device)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "mBTLinkLossList.push_back() deviceId:", id);
            mBTLinkLossList.push_back({id, 0});
        }
    }
    if (mBTLinkLossList.empty()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_WARN, kWarn, "mBTLinkLossList is empty!");
        return false;
    }
    return true;
}

// Adds phones lost since the list was built and leaves the counts of listed ones alone. A phone
// erased earlier in the pass is added again with count 0 if its reasons say it is lost at this
// moment, so a second loss gets a full set of tries.
bool QlmReconnectManager::checkNewLinkLoss_l()
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    bool added = false;
    for (const DEVICE& device : mKnownDeviceList->mDevices) {
        if (!isLinkLossDevice(device)) {
            continue;
        }
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        bool listed = false;
        for (const BT_LINKLOSS_DEV& entry : mBTLinkLossList) {
            listed = listed || entry.mDeviceId == id;
        }
        if (listed) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Known's linkloss device(id:", id, ")",
                     " is already in mBTLinkLossList");
        } else {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Known's linkloss device(id:", id, ")",
                     " is new one!");
            mBTLinkLossList.push_back({id, 0});
            added = true;
        }
    }
    return added;
}

// Counts passes begun, not attempts made: it runs before the loop, so an entry is counted even if
// the pass breaks off before reaching it.
void QlmReconnectManager::incReconnectTryCountOnBtLinkLoss_l()
{
    for (BT_LINKLOSS_DEV& entry : mBTLinkLossList) {
        ++entry.mTryCount;
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "it.mDeviceId:", entry.mDeviceId,
                 ", it.mTryCount:", entry.mTryCount);
    }
}

// Drops the entries that need no further pass and answers true when none is left. With
// RECONNECT_TRY_CNT at 3, a phone that stays away is counted 1, 2 and 3 in three passes; the check
// after the third removes it. A phone added after the first pass starts at 0 and gets its own
// three.
bool QlmReconnectManager::checkReconnectTryCountAndEmptyOnBtLinkLoss_l()
{
    // The mutex is held for the whole walk, so the lookups below use mKnownDeviceList directly.
    // withKnownList would lock the same non-recursive mutex again on this thread.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "[Before] mBTLinkLossList.size():",
             mBTLinkLossList.size());
    if (mBTLinkLossList.empty()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "mBTLinkLossList is empty! Return!");
        return true;
    }
    for (auto it = mBTLinkLossList.begin(); it != mBTLinkLossList.end();) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "(*it).mDeviceId:", it->mDeviceId,
                 ", (*it).mTryCount:", it->mTryCount);
        if (!mKnownDeviceList->findDevice(it->mDeviceId)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                     "findDevice() failed! Remove this from mBTLinkLossList!");
            it = mBTLinkLossList.erase(it);
        } else if (!isStillLost(*mKnownDeviceList, it->mDeviceId)) {
            // Back since (and perhaps ended by its user since, which is no link loss).
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "The phone is back. Remove this from mBTLinkLossList!");
            it = mBTLinkLossList.erase(it);
        } else if (it->mTryCount >= static_cast<int>(RECONNECT_TRY_CNT)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "((*it).mTryCount >= RECONNECT_TRY_CNT) is true!",
                     " Remove this from mBTLinkLossList!");
            // Giving up must also erase the reasons. Otherwise checkNewLinkLoss_l would find the
            // phone still marked as lost, list it again with count 0, and the passes would not
            // come to an end.
            mKnownDeviceList->overwriteDisconnectReason(it->mDeviceId, TECH_HFP, 0, nullptr);
            mKnownDeviceList->overwriteDisconnectReason(it->mDeviceId, TECH_A2DP_AVRCP, 0, nullptr);
            it = mBTLinkLossList.erase(it);
        } else {
            ++it;
        }
    }
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "[After] mBTLinkLossList.size():",
             mBTLinkLossList.size());
    return mBTLinkLossList.empty();
}

// Gives up the phones still listed once the car has no room for another one. With their reasons at
// 0 they no longer count as lost, so a later pass does not pick them up. The list itself is left
// as it is.
void QlmReconnectManager::resetDisconnectReason_l()
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    for (const BT_LINKLOSS_DEV& entry : mBTLinkLossList) {
        if (!mKnownDeviceList->findDevice(entry.mDeviceId)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "findDevice() failed!");
            continue;
        }
        mKnownDeviceList->overwriteDisconnectReason(entry.mDeviceId, TECH_HFP, 0, nullptr);
        mKnownDeviceList->overwriteDisconnectReason(entry.mDeviceId, TECH_A2DP_AVRCP, 0, nullptr);
    }
}

// The answer is inverted: true means failed, including the case where no reconnector could be set
// up. The caller then keeps the entry for another pass.
bool QlmReconnectManager::startReconnectBtLinkloss_l(std::string _deviceId)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "_deviceId:", _deviceId);
    QlmReconnector* reconnector = QlmReconnectorFactory::create(ReconnectorKind::Bluetooth, mCurrentMsg);
    if (reconnector == nullptr || !setReconnector_l(reconnector)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "setReconnector_l() failed! Return!");
        return true;
    }
    return !mReconnector->executeLinkLoss(_deviceId);
}

bool QlmReconnectManager::prepareOnBtLinkloss_l()
{
    // Count 0 marks the first pass of a reconnection, so whatever the list still holds from an
    // earlier one is discarded.
    if (getReconnectInfo(RECINFO_ITER_COUNT) == 0) {
        return initializeBTLinkLossList_l();
    }
    // After a suspension the list is rebuilt, which also gives each phone its full number of tries
    // again. The mark is cleared because the end report only sets it; left alone, it would show
    // this pass as suspended too.
    if (getReconnectInfo(RECINFO_SUSPENDED) != 0) {
        setReconnectInfo_l(mReconnectInfo, RECINFO_SUSPENDED, 0);
        return initializeBTLinkLossList_l();
    }
    // New losses are added before the used-up entries are dropped. In the other order, a list
    // whose last old entry had just expired would look empty and stop the reconnection although
    // another phone is waiting.
    if (!checkNewLinkLoss_l()) {
        // No phone lost its link since the last pass: the pass tries the ones listed again.
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "checkNewLinkLoss_l() is false.");
    }
    if (checkReconnectTryCountAndEmptyOnBtLinkLoss_l()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_WARN, kWarn,
                 "checkReconnectTryCountAndEmptyOnBtLinkLoss_l() is true");
        return false;
    }
    return true;
}

void QlmReconnectManager::reconnectLoopOnBtLinkloss_l()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO);
    if (!prepareOnBtLinkloss_l()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "prepareOnBtLinkloss_l() failed! Finish reconnect!");
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return;
    }
    // Both counts go up before the first attempt. A pass that is broken off has still taken place,
    // and the next one continues with the list instead of building a new one.
    incReconnectTryCount_l();
    incReconnectTryCountOnBtLinkLoss_l();
    for (auto it = mBTLinkLossList.begin(); it != mBTLinkLossList.end();) {
        const std::string id = it->mDeviceId;
        if (!isDeviceKnown(id)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "findDevice() failed! deviceId:", id);
            it = mBTLinkLossList.erase(it);
            continue;
        }
        // The phone may have come back while earlier entries were being tried, as each attempt can
        // take a while. The mutex is taken for this lookup only and is free again before the
        // attempt starts.
        if (!withKnownList([&](QlmKnownDeviceList& _list) { return isStillLost(_list, id); })) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "The phone is back. Remove this. deviceId:", id);
            it = mBTLinkLossList.erase(it);
            continue;
        }
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Start to try reconnect for deviceId:", id);
        if (mUtil.checkReconnectStopConditionBase(true)) {
            break;
        }
        const bool failed = startReconnectBtLinkloss_l(id);
        // Checked again because reconnecting can be disabled or suspended during the attempt. The
        // break leaves the entry in the list even if the attempt succeeded; the check at the end
        // of the pass removes it if the phone is no longer lost.
        if (mUtil.checkReconnectStopConditionBase(true)) {
            break;
        }
        // Tested before the entry is erased, so resetDisconnectReason_l covers the current phone
        // as well as those not tried yet.
        if (isMaxTelephonyAndA2DPConnected_l()) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "isMaxTelephonyAndA2DPConnected_l() is true.");
            resetDisconnectReason_l();
            sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Succeeded);
            return;
        }
        if (!failed) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO,
                     "startReconnectBtLinkloss_l() succeeded. Remove this. deviceId:", id);
            it = mBTLinkLossList.erase(it);
        } else {
            ++it;
        }
    }
    // Also reached after a break. A new loss keeps the reconnection going without looking at the
    // counts; an entry already at 3 is dropped by prepareOnBtLinkloss_l in the next pass, before
    // it is counted again.
    if (checkNewLinkLoss_l()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "New Link Loss Detected.");
        sendReconnectDone_l(ReconnectEnd::GoesOn, ReconnectResult::Succeeded);
        return;
    }
    // True from the check, meaning an empty list, converts to Stops, and false to GoesOn.
    sendReconnectDone_l(ReconnectEnd{checkReconnectTryCountAndEmptyOnBtLinkLoss_l()}, ReconnectResult::Succeeded);
}

bool QlmReconnectManager::prepareOnWirelessRetry_l(const QlmReconnectInfo& _info)
{
    // Set anew for each action, since the member keeps its value between actions and the loop
    // compares against it again after the try. It is 1 after a failed connection and 10 after a
    // disconnection.
    mMaxReconnectTryCount = (_info.mAction == RECACT_START_WL_CONN_FAILED) ? kWirelessRetriesOnConnectFailed
                                                                           : kWirelessRetriesOnDisconnect;
    // Catches a count that arrives already above the bound. The ordinary end comes from the
    // comparison after the try.
    if (getReconnectInfo(RECINFO_ITER_COUNT) > static_cast<unsigned int>(mMaxReconnectTryCount)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "(itCount > mMaxReconnectTryCount) is true! Return!");
        return false;
    }
    if (getReconnectInfo(RECINFO_SUSPENDED) != 0) {
        setReconnectInfo_l(mReconnectInfo, RECINFO_SUSPENDED, 0);
    }
    return true;
}

void QlmReconnectManager::reconnectLoopOnWirelessRetry_l(const QlmReconnectInfo& _info)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO);
    if (!prepareOnWirelessRetry_l(_info)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "prepareOnWirelessRetry_l() failed! Finish reconnect!");
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return;
    }
    // The first try starts at once; only later ones rest before it. A retry after a failed
    // connection has a bound of 1 and so normally runs without a rest.
    if (getReconnectInfo(RECINFO_ITER_COUNT) != 0) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Enter sleep for rest before next try!");
        // Arming clears the delivered mark and must come before the suspend check. A wake-up
        // between the check and the wait then leaves its mark and ends the wait at once; armed
        // after the check, that wake-up would be wiped and the thread would sleep the full 8
        // seconds.
        armWait_l(&mCondOnWirelessRetryRest);
        // A suspend that came before the rest began is seen by the checks right below.
        if (!checkReconnectSuspend_l() && !waitOn_l(&mCondOnWirelessRetryRest, kWirelessRetryRestSec)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Reconnect try rest time passed! Go on ~");
        }
    }
    // The signals may have changed during the rest, and being woken does not say why, so both are
    // read here. Disabled stops the reconnection, while suspended leaves it open to go on later.
    if (!checkReconnectEnable_l()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_WARN, kWarn,
                 "checkReconnectEnable_l() is false! Finish reconnect!");
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return;
    }
    if (checkReconnectSuspend_l()) {
        sendReconnectDone_l(ReconnectEnd::GoesOn, ReconnectResult::Failed);
        return;
    }
    // Both questions are asked under one lock. With two separate locks, a session that went from
    // connecting to connected in between would be missed by both, and a second connection would be
    // started.
    if (withKnownList([](QlmKnownDeviceList& _list) {
            return _list.checkPontiloSessionConnectedAlready() || _list.checkPontiloSessionConnecting("");
        })) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Pontilo is connecting or connected! Finish!");
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return;
    }
    if (!QlmPermission::getInstance()->checkReconnectCondition(_info.mTechnology)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Permission Pontilo is false! Finish!");
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return;
    }
    // Counted only now, so an action that ended in one of the checks above has not used up a try.
    incReconnectTryCount_l();
    const unsigned int result = startReconnectPontilo_l(_info.mDeviceId, _info.mTechnology, ProjectionAttempt());
    if (result == 0) {
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Succeeded);
        return;
    }
    // Read after the increment. After a disconnection, the try that starts at count 9 makes it 10,
    // and 10 >= 10 reports a stop; after a failed connection, the first try already reaches its
    // bound of 1.
    const bool lastPass = getReconnectInfo(RECINFO_ITER_COUNT) >= static_cast<unsigned int>(mMaxReconnectTryCount);
    sendReconnectDone_l(ReconnectEnd{lastPass}, ReconnectResult::Failed);
}

// The mark is passed along with the condition so that a wake-up arriving just before the thread
// sleeps still counts. One that arrives when no rest is under way has no later effect, because the
// next armWait_l clears it.
void QlmReconnectManager::wakeupLinkLossTryRest()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG);
    mUtil.wakeup(&mCondOnWirelessRetryRest, &mMutexForWait, &markOf(&mCondOnWirelessRetryRest));
}
