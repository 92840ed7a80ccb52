#pragma once
// An attempt runs on the test thread, which plays "ReconnectMgr".

#include "tarq/reconnect/tests/ReconnectScenario.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarq/communicator/QlmPermInfoMasterSub.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/util/QlmUtil.h"

namespace reconnecttest {

// Session-state bits of the device records.
constexpr uint8_t S = SESSION_STATE_SUPPORTED;
constexpr uint8_t C = SESSION_STATE_CONNECTED;
constexpr uint8_t LC = SESSION_STATE_LAST_CONNECTED;

// The radios as the media last reported them.
struct Radios {
    VOSK_FUNC_MODE_e btBoot = FM_ON;
    VOSK_FUNC_MODE_e btSwitch = FM_ON;
    VOSK_FUNC_MODE_e wlanBoot = FM_ON;
    VOSK_FUNC_MODE_e accessPoint = FM_ON;
    WIFI_MODE_TYPE_e band = WIFI_MODE_5GHZ;
};

inline void reportRadios(const Radios& _radios)
{
    QlmCMC_BT::setStatus(MF_BOOT, _radios.btBoot);
    QlmCMC_BT::setStatus(MF_SWITCH, _radios.btSwitch);
    QlmCMC_WLAN::setStatus(MF_BOOT, _radios.wlanBoot, WIFI_MODE_UNKNOWN);
    QlmCMC_WLAN::setStatus(MF_AP_MODE, _radios.accessPoint, WIFI_MODE_UNKNOWN);
    QlmCMC_WLAN::setStatus(MF_AP_BAND, FM_ON, _radios.band);
    QlmUtil().setWifiAPBandType(_radios.band);
}

// Grants (or refuses) the microphone and location permissions of HFP and CarPlay, which gate
// their reconnection.
inline void grantPermissions(bool _hfp, bool _carPlay)
{
    QlmPermInfoMasterSub record;
    record.mLocationMaster = 1;
    record.mMicrophoneMaster = 1;
    record.mSubs = {{TECH_HFP, PERM_TYPE_MIC, static_cast<uint8_t>(_hfp)},
                    {TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, static_cast<uint8_t>(_carPlay)},
                    {TECH_CARPLAY_WIRED, PERM_TYPE_MIC, static_cast<uint8_t>(_carPlay)}};
    QlmPermission::getInstance()->updatePermissionInfo(record);
}

// Bounds that end at once in these tests: the medium checks (15 s, 30 s), the MirrorLink
// registration, the idle pause, the HFP, serial-port and capability waits. A connect keeps
// its bound: the policy stand-in answers it at once.
inline int cutNonConnectWaits(int _seconds)
{
    switch (_seconds) {
    case 8:
    case 10:
    case 15:
    case 20:
    case 30:
    case 32:
        return 0;
    default:
        return _seconds;
    }
}

// An attempt runs on the test thread, which plays "ReconnectMgr": the reconnect manager runs
// idle on its own thread only to keep the reconnect record, and the policy stand-in answers
// the connect requests from its script. A medium that is not booted is asked and not
// answered, so such a check fails once its (cut) wait ends.
class ReconnectorFixture : public ::testing::Test {
protected:
    ReconnectorFixture()
    {
        ReconnectWaitTime::setOverride(cutNonConnectWaits);
        grantPermissions(true, true);
    }
    ~ReconnectorFixture() override { ReconnectWaitTime::setOverride(nullptr); }

    // A prepared reconnector of the class, as the reconnect manager installs it.
    template <typename Reconnector>
    std::unique_ptr<Reconnector> make(QLM_MSG_REC_e _msg = REC_MSG_ACTION_TO_RECONNECTOR_ONCE,
                                      bool _clientsReliable = true)
    {
        auto reconnector = std::make_unique<Reconnector>(_msg);
        reconnector->prepare();
        reconnector->setCheckReliabilityOnClientCallback([_clientsReliable](TECHNOLOGY_e) { return _clientsReliable; });
        return reconnector;
    }

    // Scripts one answer per result; a success marks its technology connected.
    void answer(std::initializer_list<VOSK_RESULT_e> _results)
    {
        for (VOSK_RESULT_e result : _results) {
            PolicyStandIn::Answer next;
            next.result = result;
            if (result == VOSKRES_SUCCESS) {
                next.effect = [](const ConnectRequest& _request) {
                    setSessionState_l(_request.deviceId, _request.technology,
                                      SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED);
                };
            }
            mPolicy.script(next);
        }
    }

    std::vector<TECHNOLOGY_e> requested()
    {
        std::vector<TECHNOLOGY_e> technologies;
        for (const ConnectRequest& request : mPolicy.requests()) {
            technologies.push_back(request.technology);
        }
        return technologies;
    }

    PolicyStandIn mPolicy;
    ReconnectThread mReconnect;
};

} // namespace reconnecttest
