// The order decisions around a request, on a known list filled by the test.
#include "testsupport/LogMatchers.h"
#include "common/Device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DeviceText.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/QlmUtil.h"

namespace {

using ::testing::ElementsAre;

// Checks the order decisions by filling the known list directly, noting a request, changing
// session states by hand as a connect would, and reporting the request as done. The results are
// read as the ids from front to back, and from the log where the order alone does not show which
// branch ran. The order instance, the list and the reorder mode outlive a test case, so the
// fixture and the cases put them into a known state themselves.
constexpr uint8_t kConnectedLast = SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED | SESSION_STATE_SUPPORTED;

// One device for fill(): its id and the session state bits per technology. An empty list of states
// makes an idle device.
struct Entry {
    std::string id;
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
};

// Gives each case a handler of its own, while the order instance behind mOrder is the same one
// throughout the process.
class HandlerOrder : public ::testing::Test {
protected:
    HandlerOrder()
    {
        // The list notice goes to the communicator thread; nobody runs it here.
        QlmUtilEvent().setEnvForEventTransfer(THREAD_COMMUNICATOR,
                                              new QlmEventHandler([](QlmEvent*) { return EVT_DONE_OK; }));
        mOrder = QlmHandlerOrder::getInstance(&mHandler);
        // The shared instance may still hold the notes of the previous case, which would steer the
        // decisions of this one.
        mOrder->clearOrderInfo();
    }
    ~HandlerOrder() override
    {
        QlmUtilEvent().clearEnvForEventTransfer(THREAD_COMMUNICATOR);
        // No communicator confirms the list notices here: the next case starts as if the
        // clients had, instead of waiting for the confirmation the previous one never got.
        QlmUtil().resetLogicStatus_l();
    }

    // Replaces the whole list, so nothing remains of an earlier case. Writing to mDevices directly
    // bypasses the list's own operations and lets a case start from an order that they would not
    // leave.
    void fill(const std::vector<Entry>& _entries)
    {
        std::list<DEVICE>& devices = QlmKnownDeviceList::getInstance()->mDevices;
        devices.clear();
        for (const Entry& entry : _entries) {
            DEVICE device{};
            setAttributeText(device, ATTR_UNIQUE_ID, entry.id);
            for (const auto& state : entry.states) {
                device.mSessionState[state.first] = state.second;
            }
            devices.push_back(device);
        }
    }
    static std::vector<std::string> order()
    {
        std::vector<std::string> ids;
        for (const DEVICE& device : QlmKnownDeviceList::getInstance()->mDevices) {
            ids.push_back(getAttributeText(device, ATTR_UNIQUE_ID));
        }
        return ids;
    }

    // The policy manager holds the list lock for every event; so do the tests.
    std::lock_guard<std::mutex> mListLock{QlmUtil::mMutexForKnownDeviceList};
    // Declared after the lock, so the handler is both built and destroyed while the list lock is
    // held.
    QlmHandler mHandler;
    QlmHandlerOrder* mOrder = nullptr;
};

TEST_F(HandlerOrder, ConnectWithoutReplaceMovesANewlyConnectedDeviceBehindTheConnected)
{
    fill({{"1", {{TECH_HFP, kConnectedLast}}}, {"2", {}}, {"3", {}}});
    mOrder->setOrderInfo(REQ_TYPE_CONNECT, "3", TECH_CARPLAY_WIRED, "");
    // The session comes up only after setOrderInfo(), which therefore notes device 3 as not yet
    // connected. Setting it earlier would make the success branch leave the device where it is.
    QlmKnownDeviceList::getInstance()->mDevices.back().mSessionState[TECH_CARPLAY_WIRED] = kConnectedLast;
    mOrder->adjustDeviceListOrderOnRequestDone(VOSKRES_SUCCESS);
    EXPECT_THAT(order(), ElementsAre("1", "3", "2"));
}

TEST_F(HandlerOrder, AlreadyConnectedDeviceStaysAndResultTwoCountsAsSuccess)
{
    fill({{"1", {{TECH_HFP, kConnectedLast}}}, {"2", {}}, {"3", {{TECH_HFP, kConnectedLast}}}});
    // Hands-free is already up on device 3 here, so the connect is noted as one of a connected
    // device.
    mOrder->setOrderInfo(REQ_TYPE_CONNECT, "3", TECH_CARPLAY_WIRED, "");
    mOrder->adjustDeviceListOrderOnRequestDone(QlmHandlerOrder::kResultWaitingForUser);
    // Nothing moved for the request; the closing check moves the idle device 2 down.
    EXPECT_THAT(order(), ElementsAre("1", "3", "2"));
}

TEST_F(HandlerOrder, ReplaceTakesThePlaceOfTheReplacedDevice)
{
    fill({{"1", {{TECH_HFP, kConnectedLast}}}, {"2", {{TECH_CARPLAY_WIRED, kConnectedLast}}}, {"3", {}}});
    mOrder->setOrderInfo(REQ_TYPE_CONNECT, "3", TECH_CARPLAY_WIRED, "2");
    std::list<DEVICE>& devices = QlmKnownDeviceList::getInstance()->mDevices;
    // Device 2 loses its only session and device 3 gains one, as a finished replace would leave
    // them. Since 2 has no hands-free either, the branch that swaps the places is taken.
    std::next(devices.begin())->mSessionState[TECH_CARPLAY_WIRED] = SESSION_STATE_SUPPORTED;
    devices.back().mSessionState[TECH_CARPLAY_WIRED] = kConnectedLast;
    plumex::LogCapture capture;
    mOrder->adjustDeviceListOrderOnRequestDone(VOSKRES_SUCCESS);
    EXPECT_THAT(capture, zorv::test::Logged("[HD_O][adjustDeviceListOrderOnConnectSucceed_l] Replace Connect Done Succeed. Replace position."));
    EXPECT_THAT(order(), ElementsAre("1", "3", "2"));
}

TEST_F(HandlerOrder, ReplacedDeviceThatKeepsHfpKeepsItsPlaceAboveTheNewOne)
{
    fill({{"1", {{TECH_HFP, kConnectedLast}}}, {"2", {{TECH_HFP, kConnectedLast}}}, {"3", {{TECH_CARPLAY_WIRED, kConnectedLast}}}});
    // Device 1 already stands above device 2, which keeps hands-free, so neither moves. All three
    // are connected, so the closing checks find nothing to move.
    mOrder->setOrderInfo(REQ_TYPE_CONNECT, "1", TECH_CARPLAY_WIRED, "2");
    plumex::LogCapture capture;
    mOrder->adjustDeviceListOrderOnRequestDone(VOSKRES_SUCCESS);
    EXPECT_THAT(capture, zorv::test::Logged("isSrcUpperThanDest() is true. Skip position change."));
    EXPECT_THAT(order(), ElementsAre("1", "2", "3"));
}

// Neither device of the replace is connected. Device 2 moves first, giving 1, 3, 2, and device 1
// then lands directly behind 3, giving 3, 1, 2.
TEST_F(HandlerOrder, FailedReplaceMovesBothDevicesThatLostTheirConnection)
{
    fill({{"1", {}}, {"2", {}}, {"3", {{TECH_HFP, kConnectedLast}}}});
    mOrder->setOrderInfo(REQ_TYPE_CONNECT, "1", TECH_CARPLAY_WIRED, "2");
    plumex::LogCapture capture;
    mOrder->adjustDeviceListOrderOnRequestDone(static_cast<VOSK_RESULT_e>(1));
    EXPECT_THAT(capture, zorv::test::Logged("Replace Connect Done Fail."));
    EXPECT_THAT(order(), ElementsAre("3", "1", "2"));
}

TEST_F(HandlerOrder, EmptyOrderInfoStillRunsTheClosingChecks)
{
    fill({{"1", {}}, {"2", {{TECH_A2DP_AVRCP, kConnectedLast}}}, {"3", {{TECH_HFP, kConnectedLast}}}});
    plumex::LogCapture capture;
    mOrder->adjustDeviceListOrderOnRequestDone(VOSKRES_SUCCESS);
    EXPECT_THAT(capture, zorv::test::Logged("[HD_O][adjustDeviceListOrderOnRequestDone] mReqType is empty"));
    // The idle device goes behind the connected ones; the A2DP-only one then goes behind the
    // last connected one that is not itself.
    EXPECT_THAT(order(), ElementsAre("3", "2", "1"));
}

TEST_F(HandlerOrder, ReorderingOffMovesNothingButStillEvaluates)
{
    QlmUtil util;
    // The mode set through this local object reaches the moves of the shared list, so it would
    // last beyond the case.
    util.setReorderMode(false);
    fill({{"1", {}}, {"2", {{TECH_HFP, kConnectedLast}}}});
    mOrder->setOrderInfo(REQ_TYPE_DISCONNECT, "1", TECH_HFP, "");
    plumex::LogCapture capture;
    // A failed disconnect takes the same path as a successful one, because that branch ignores the
    // result.
    mOrder->adjustDeviceListOrderOnRequestDone(VOSKRES_FAIL);
    EXPECT_THAT(order(), ElementsAre("1", "2"));
    // The misplaced device is found on every walk, at most once per device.
    EXPECT_THAT(capture, zorv::test::LoggedTimes("isNoneConnectedLocatedBeforeConnected() is true!", 2u));
    // Later cases expect their moves to take effect, so the mode has to be switched on again.
    util.setReorderMode(true);
}

TEST_F(HandlerOrder, HfpFlagsAreRecordedOnlyForTheirRequestsAndReplaceIdSurvivesEmptyUpdates)
{
    fill({{"1", {{TECH_HFP, SESSION_STATE_SUPPORTED}}}});
    // Hands-free is only supported, not connected, on device 1, which is what raises the flag for
    // a wireless Android Auto connect.
    mOrder->setOrderInfo(REQ_TYPE_CONNECT, "1", TECH_ANDROIDAUTO_WIRELESS, "9");
    EXPECT_TRUE(mOrder->checkHfpNotConnectedBeforeConnectRequestOnAAWL());
    mOrder->setOrderInfo(REQ_TYPE_CONNECT, "missing", TECH_HFP, "");
    EXPECT_TRUE(mOrder->checkHfpNotConnectedBeforeConnectRequestOnAAWL()); // kept: device not known
    mOrder->setDeviceIdForReplace("");
    mOrder->clearOrderInfo();
    EXPECT_FALSE(mOrder->checkHfpNotConnectedBeforeConnectRequestOnAAWL());
    EXPECT_EQ(mOrder->getDeviceId(), "");
}

TEST_F(HandlerOrder, TrustedUpdateMovesOnAChangeAndAnA2DPOnlyDeviceOnly)
{
    struct Case {
        bool before;
        bool after;
        bool a2dpOnly;
        bool moves;
    };
    // The rows cover no connection at all, a lasting one with and without more than A2DP, and a
    // change in each direction.
    const Case cases[] = {{false, false, false, false}, {true, true, false, false}, {true, true, true, true},
                          {false, true, false, true},   {true, false, false, true}};
    for (const Case& c : cases) {
        // The list is filled anew for each row, since a move made for one row would spoil the
        // start of the next.
        if (c.a2dpOnly) {
            fill({{"1", {{TECH_A2DP_AVRCP, kConnectedLast}}}, {"2", {{TECH_HFP, kConnectedLast}}}});
        } else {
            fill({{"1", {}}, {"2", {{TECH_HFP, kConnectedLast}}}});
        }
        mOrder->setDeviceListPositionOnBTTrusted("1", c.before, c.after);
        // Device 1 starts in front, so device 2 is at the front exactly when device 1 has been
        // moved.
        EXPECT_EQ(order().front() == "2", c.moves) << c.before << c.after << c.a2dpOnly;
    }
}

TEST_F(HandlerOrder, AHandlerThatGoesIsReplacedByTheNextOneThatAsks)
{
    // Leaves the instance without a handler, so the closing notice has nobody to go to and logs
    // its error.
    mOrder->forgetHandler(&mHandler);
    fill({{"1", {}}});
    plumex::LogCapture capture;
    mOrder->adjustDeviceListOrderOnRequestDone(VOSKRES_SUCCESS);
    EXPECT_THAT(capture, zorv::test::Logged("[HD_O][adjustDeviceListOrderOnRequestDone] @@@ ERR. updateListAndNoticeToApp() failed!"));
    // The handler asks again (as every handler's constructor does) and is adopted.
    EXPECT_EQ(QlmHandlerOrder::getInstance(&mHandler), mOrder);
    plumex::LogCapture after;
    mOrder->adjustDeviceListOrderOnRequestDone(VOSKRES_SUCCESS);
    EXPECT_THAT(after, ::testing::Not(zorv::test::Logged("updateListAndNoticeToApp() failed!")));
}

TEST_F(HandlerOrder, SecondInstanceRequestKeepsTheFirstHandler)
{
    plumex::LogCapture capture;
    // A null would end the process if the instance were created here; the fixture has created it
    // already, so the call only returns it.
    EXPECT_EQ(QlmHandlerOrder::getInstance(nullptr), mOrder);
    mOrder->checkAndSetPositionBehindConnected("1", true);
    EXPECT_THAT(capture, zorv::test::Logged("This Device is still connected. No need to move."));
}

} // namespace
