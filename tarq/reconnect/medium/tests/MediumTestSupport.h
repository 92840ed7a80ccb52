#pragma once
// Support of the medium controller tests.

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/DeviceWifi.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/VoskMedium.h"

namespace mediumtest {

// A medium's operation-mode report as the stub's informMediumOpMode handles it: the report is
// recorded first; a boot report that finds a waiting controller wakes it and goes no further.
// True when the report would be passed on to the policy thread.
inline bool reportAsStub(VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode,
                         WIFI_MODE_TYPE_e _band = WIFI_MODE_UNKNOWN)
{
    if (_medium == M_BT) {
        QlmCMC_BT::setStatus(_item, _mode);
    } else {
        QlmCMC_WLAN::setStatus(_item, _mode, _band);
    }
    const bool bootOn = _item == MF_BOOT && (_mode == FM_ON || _mode == FM_ON_USER);
    return !(bootOn && QlmUtil().wakeUpOnReconnectSuspend(_medium));
}

// Puts the media's recorded reports back as a daemon has them before any report: the reports
// are the process's, and a case that reported a medium booted or switched on leaves it so for
// every case after it.
inline void restoreMediaAsReportedNever()
{
    const QlmCMC_BT::BT_STATUS_s bt {};
    const QlmCMC_WLAN::WLAN_STATUS_s wlan {};
    QlmCMC_BT::setStatus(MF_BOOT, bt.fullyBootedUp);
    QlmCMC_BT::setStatus(MF_SWITCH, bt.switchedOnUI);
    QlmCMC_WLAN::setStatus(MF_BOOT, wlan.fullyBootedUp, wlan.wiFiBandType);
    QlmCMC_WLAN::setStatus(MF_SWITCH, wlan.switchedOnUI, wlan.wiFiBandType);
    QlmCMC_WLAN::setStatus(MF_AP_MODE, wlan.accessPointActive, wlan.wiFiBandType);
    QlmCMC_WLAN::setStatus(MF_AP_BAND, FM_OFF, wlan.wiFiBandType);
}

// Replaces the bounds of the reconnect waits for one test: records the bound each wait asks
// for, gives the wait `seconds` instead, and runs `beforeWait` at that moment, which is after
// the controller has registered its wake-up and sent its check and before it waits.
class WaitBounds {
public:
    explicit WaitBounds(int _seconds, std::function<void(int)> _beforeWait = nullptr)
    {
        ReconnectWaitTime::setOverride([this, _seconds, _beforeWait](int _specified) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mAsked.push_back(_specified);
            }
            if (_beforeWait) {
                _beforeWait(_specified);
            }
            return _seconds;
        });
    }
    ~WaitBounds() { ReconnectWaitTime::setOverride(nullptr); }

    WaitBounds(const WaitBounds&) = delete;
    WaitBounds& operator=(const WaitBounds&) = delete;

    // The specified bounds that the waits asked for, in order.
    std::vector<int> asked()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mAsked;
    }

private:
    std::mutex mMutex;
    std::vector<int> mAsked;
};

} // namespace mediumtest
