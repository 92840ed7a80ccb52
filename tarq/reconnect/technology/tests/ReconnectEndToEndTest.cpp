// Reconnections end to end across "PolicyMgr" and "ReconnectMgr": the real reconnect manager,
// technology reconnectors, medium controllers and reconnect handler; the policy side's connects
// are answered from a script, and a communicator stand-in answers the medium checks as the
// stub does when the medium reports.
#include "tarq/reconnect/technology/tests/ReconnectorFixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "common/DeviceText.h"

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/runtime/event/EventMedium.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace reconnecttest {
namespace {

constexpr uint8_t kLinkLoss = 2;

// The communicator thread as far as the medium checks and the list notices go: a check is
// answered by the medium's boot report, recorded and handed to the waiting controller as the
// stub's informMediumOpMode does; a list notice is confirmed as the application clients do, so
// that the next list update does not wait for a confirmation that would never come.
class MediumAnswers {
public:
    MediumAnswers()
        : mHandler(new QlmEventHandler([this](QlmEvent* _event) { return onEvent(_event); })),
          mThread([this] {
              while (mRunning) {
                  if (!mHandler->waitForNextEvent()) {
                      mHandler->run();
                  }
              }
          })
    {
        QlmUtilEvent().setEnvForEventTransfer(THREAD_COMMUNICATOR, mHandler);
    }
    ~MediumAnswers()
    {
        mRunning = false;
        mHandler->stop();
        mThread.join();
        // Deletes the handler.
        QlmUtilEvent().clearEnvForEventTransfer(THREAD_COMMUNICATOR);
    }
    int checks() const { return mChecks; }
    // Runs on the communicator thread when Bluetooth is asked for its boot, before the answer.
    void beforeBluetoothBoot(std::function<void()> _action)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mBeforeBluetoothBoot = std::move(_action);
    }

private:
    EVT_DONE_TYPE_e onEvent(QlmEvent* _event)
    {
        if (_event->getMessage() == QLM_COMM_MSG_NOTICE_TO_APP) {
            QlmUtil().callbackOnListUpdateDone();
        } else if (dynamic_cast<EventCheckToBT*>(_event) != nullptr) {
            ++mChecks;
            std::function<void()> before;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                before = mBeforeBluetoothBoot;
            }
            if (before) {
                before();
            }
            QlmCMC_BT::setStatus(MF_BOOT, FM_ON);
            QlmUtil().wakeUpOnReconnectSuspend(M_BT);
        } else if (dynamic_cast<EventCheckToWLan*>(_event) != nullptr) {
            ++mChecks;
            QlmCMC_WLAN::setStatus(MF_BOOT, FM_ON, WIFI_MODE_UNKNOWN);
            QlmUtil().wakeUpOnReconnectSuspend(M_WLAN);
        }
        return EVT_DONE_OK;
    }

    QlmEventHandler* mHandler;
    std::mutex mMutex;
    std::function<void()> mBeforeBluetoothBoot;
    std::atomic<bool> mRunning{true};
    std::atomic<int> mChecks{0};
    std::thread mThread;
};

// A connect the policy side carries out: the technology ends connected.
PolicyStandIn::Answer connects()
{
    PolicyStandIn::Answer answer;
    answer.result = VOSKRES_SUCCESS;
    answer.effect = [](const ConnectRequest& _request) {
        for (DEVICE& device : QlmKnownDeviceList::getInstance()->mDevices) {
            if (getAttributeText(device, ATTR_UNIQUE_ID) == _request.deviceId) {
                device.mSessionState[_request.technology] |= C;
            }
        }
    };
    return answer;
}

class ReconnectEndToEnd : public ::testing::Test {
protected:
    ReconnectEndToEnd()
    {
        // The media answer their checks at once, so those waits keep their bounds; the rests
        // and the phone's own HFP wait end at once.
        ReconnectWaitTime::setOverride([](int _seconds) { return _seconds == 8 || _seconds == 10 ? 0 : _seconds; });
        grantPermissions(true, true);
        reportAllClientsReady();
        // Both media are switched on but have not reported their boot yet: the reconnectors
        // ask for it.
        Radios radios;
        radios.btBoot = FM_OFF;
        radios.wlanBoot = FM_OFF;
        reportRadios(radios);
        for (int i = 0; i < 12; ++i) {
            mPolicy.script(connects());
        }
    }
    ~ReconnectEndToEnd() override { ReconnectWaitTime::setOverride(nullptr); }

    // The requests as (device, technology) pairs.
    std::vector<std::pair<std::string, TECHNOLOGY_e>> requests()
    {
        std::vector<std::pair<std::string, TECHNOLOGY_e>> pairs;
        for (const ConnectRequest& request : mPolicy.requests()) {
            pairs.emplace_back(request.deviceId, request.technology);
        }
        return pairs;
    }
    // The end report with which an action stops.
    QlmReconnectInfo waitForTheEndOf(RECONNECT_ACTION_e _action)
    {
        QlmReconnectInfo found;
        EXPECT_TRUE(zorv::test::waitFor(
            [&] {
                for (const QlmReconnectInfo& report : mPolicy.waitForReports(0)) {
                    if (report.mAction == _action && report.mMeetStopCondition) {
                        found = report;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(60)));
        return found;
    }
    uint8_t state(const std::string& _id, TECHNOLOGY_e _technology)
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        DEVICE device{};
        QlmKnownDeviceList::getInstance()->getDevice(device, _id);
        return device.mSessionState[_technology];
    }

    MediumAnswers mMedia;
    PolicyStandIn mPolicy{PolicyStandIn::Mode::ReconnectHandler};
    ReconnectThread mReconnect;
};

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("ReconnectEndToEnd.*");

TEST_F(ReconnectEndToEnd, BootReconnectsTheKnownPhonesInListOrderOverTheirLastTechnologies)
{
    setKnownDevices({knownDevice("31", {{TECH_CARPLAY_WIRED, S | LC}, {TECH_HFP, S | LC}}, "00:00:00:00:00:31"),
                     knownDevice("32", {{TECH_ANDROIDAUTO_WIRED, S | LC}, {TECH_HFP, S | LC}}, "00:00:00:00:00:32"),
                     knownDevice("33", {{TECH_HFP, S}, {TECH_A2DP_AVRCP, S | LC}}, "00:00:00:00:00:33")});
    mPolicy.post(std::make_unique<EventActionToReconnector>(action(RECACT_START_BOOT_ON, RECTYPE_ALL)));
    // The boot reconnection runs as a full one.
    const QlmReconnectInfo report = waitForTheEndOf(RECACT_START);

    // One projection session at a time: the second phone comes back over Bluetooth.
    using Request = std::pair<std::string, TECHNOLOGY_e>;
    EXPECT_THAT(requests(), ::testing::ElementsAre(Request{"31", TECH_CARPLAY_WIRED}, Request{"32", TECH_HFP},
                                                   Request{"33", TECH_A2DP_AVRCP}));
    EXPECT_TRUE(report.mResult);
    EXPECT_TRUE(state("31", TECH_CARPLAY_WIRED) & C);
    EXPECT_TRUE(state("32", TECH_HFP) & C);
    EXPECT_TRUE(state("33", TECH_A2DP_AVRCP) & C);
    // The Bluetooth boot was asked for once; its answer let the attempts go on.
    EXPECT_EQ(mMedia.checks(), 1);
}

TEST_F(ReconnectEndToEnd, TheConnectedPhoneComesBackAfterItsLinkLoss)
{
    setKnownDevices({knownDevice("41", {{TECH_HFP, S | LC}, {TECH_A2DP_AVRCP, S | LC}}, "00:00:00:00:00:41")});
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        QlmKnownDeviceList::getInstance()->overwriteDisconnectReason("41", TECH_HFP, kLinkLoss, nullptr);
    }
    mPolicy.post(std::make_unique<EventActionToReconnector>(action(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT)));
    const QlmReconnectInfo report = waitForTheEndOf(RECACT_START_BT_LINKLOSS);

    using Request = std::pair<std::string, TECHNOLOGY_e>;
    EXPECT_THAT(requests(), ::testing::ElementsAre(Request{"41", TECH_HFP}, Request{"41", TECH_A2DP_AVRCP}));
    EXPECT_TRUE(state("41", TECH_HFP) & C);
    EXPECT_TRUE(state("41", TECH_A2DP_AVRCP) & C);
    EXPECT_TRUE(report.mResult);
}

TEST_F(ReconnectEndToEnd, ALostWirelessCarPlaySessionIsRestoredOverTheAir)
{
    setKnownDevices({knownDevice("51", {{TECH_CARPLAY_WIRELESS, S | LC}, {TECH_HFP, S}}, "00:00:00:00:00:51")});
    mPolicy.post(std::make_unique<EventActionToReconnector>(
        action(RECACT_START_WL_DISCON, RECTYPE_REPEAT, "51", TECH_CARPLAY_WIRELESS)));
    const QlmReconnectInfo report = waitForTheEndOf(RECACT_START_WL_DISCON);

    using Request = std::pair<std::string, TECHNOLOGY_e>;
    EXPECT_THAT(requests(), ::testing::ElementsAre(Request{"51", TECH_CARPLAY_WIRELESS}));
    EXPECT_TRUE(report.mResult);
    EXPECT_TRUE(state("51", TECH_CARPLAY_WIRELESS) & C);
    // Bluetooth and WLAN were both asked for their boot.
    EXPECT_EQ(mMedia.checks(), 2);
}

TEST_F(ReconnectEndToEnd, AnApplicationRequestHaltedDuringTheBluetoothBootCheckIsNotDone)
{
    setKnownDevices({knownDevice("61", {{TECH_HFP, S | LC}, {TECH_A2DP_AVRCP, S | LC}}, "00:00:00:00:00:61")});
    // Reconnection is switched off while the reconnector waits for the Bluetooth boot.
    mMedia.beforeBluetoothBoot([] { QlmUtil().setReconnectEnableSignal(false); });
    mPolicy.post(std::make_unique<EventActionToReconnector>(
        action(RECACT_START_ONE_FROM_APP, RECTYPE_ONCE, "61", TECH_BT)));
    const QlmReconnectInfo report = waitForTheEndOf(RECACT_START_ONE_FROM_APP);

    EXPECT_EQ(mMedia.checks(), 1);
    EXPECT_TRUE(mPolicy.requests().empty());
    EXPECT_FALSE(report.mResult);
}

} // namespace
} // namespace reconnecttest
