// Tests of QlmHandlerSwitch: the state of the one device switch (a replace) that can run at a time.
#include "testsupport/LogMatchers.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/plumex/LogCapture.h"

namespace {

using Step = std::tuple<CONN_TYPE_e, std::string, TECHNOLOGY_e>;

// Reading with the last argument false removes each step, so the result is the order in which the
// steps would run. The loop ends on the false of an empty queue, which leaves the switch out of a
// replace but keeps its replace information.
std::vector<Step> popAll(QlmHandlerSwitch& _switch)
{
    std::vector<Step> steps;
    CONN_TYPE_e type = SW_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    while (_switch.getParams(type, deviceId, technology, false)) {
        steps.emplace_back(type, deviceId, technology);
    }
    return steps;
}

// The switch is the process's one instance: each case leaves it idle, with no steps and no
// replace information, as the next case (in any order) expects to find it.
class HandlerSwitch : public ::testing::Test {
protected:
    // The framework calls this after a failed assertion too, so steps left behind by an aborted
    // case do not reach the next one.
    void TearDown() override { QlmHandlerSwitch::getInstance()->clearParams(); }
};

TEST_F(HandlerSwitch, NewInstanceIsIdleWithoutReplaceInformation)
{
    QlmHandlerSwitch& sw = *QlmHandlerSwitch::getInstance();
    plumex::LogCapture capture;

    EXPECT_FALSE(sw.isInReplace());
    // The outputs start with recognisable values, so a write by the failing read would show in the
    // three comparisons below.
    CONN_TYPE_e type = SW_DISCONNECT;
    std::string deviceId = "untouched";
    TECHNOLOGY_e technology = TECH_HFP;
    EXPECT_FALSE(sw.getParams(type, deviceId, technology, true));
    EXPECT_EQ(type, SW_DISCONNECT);
    EXPECT_EQ(deviceId, "untouched");
    EXPECT_EQ(technology, TECH_HFP);
    EXPECT_THAT(capture, zorv::test::Logged("[HD_SW][getParams] @@@ WARN. mOrderList is empty! Return!"));
    EXPECT_FALSE(sw.checkReplaceInfoAvailable());
    EXPECT_THAT(capture, zorv::test::Logged("[HD_SW][checkReplaceInfoAvailable] mReplaceSource.mDeviceId is empty! Return!"));
    EXPECT_EQ(QlmHandlerSwitch::getInstance(), &sw);
}

TEST_F(HandlerSwitch, FrontStepsRunFirstAndPeeksDoNotPop)
{
    QlmHandlerSwitch& sw = *QlmHandlerSwitch::getInstance();
    sw.setParams(SW_CONNECT, "1", TECH_CARPLAY_WIRED, false);
    sw.setParams(SW_DISCONNECT, "2", TECH_HFP, false);
    // The last argument puts this step in front of the two appended before it: the queue goes from
    // 1, 2 to 3, 1, 2.
    sw.setParams(SW_CONNECT, "3", TECH_ANDROIDAUTO_WIRED, true);
    EXPECT_TRUE(sw.isInReplace());

    // Two rounds are needed: if the first peek popped step 3, the second would return step 1.
    for (int peek = 0; peek < 2; ++peek) {
        CONN_TYPE_e type = SW_MAX;
        std::string deviceId;
        TECHNOLOGY_e technology = TECH_MAX;
        ASSERT_TRUE(sw.getParams(type, deviceId, technology, true));
        EXPECT_EQ(Step(type, deviceId, technology), Step(SW_CONNECT, "3", TECH_ANDROIDAUTO_WIRED));
    }
    // Taken while all three steps are queued. The list is returned by value, so it must still hold
    // three entries after popAll has emptied the queue.
    const std::deque<CONN_ORDER_INFO> snapshot = sw.getOrderList();

    EXPECT_EQ(popAll(sw), (std::vector<Step>{{SW_CONNECT, "3", TECH_ANDROIDAUTO_WIRED},
                                             {SW_CONNECT, "1", TECH_CARPLAY_WIRED},
                                             {SW_DISCONNECT, "2", TECH_HFP}}));
    EXPECT_FALSE(sw.isInReplace());
    ASSERT_EQ(snapshot.size(), 3u);
    EXPECT_EQ(snapshot[0].mDeviceId, "3");
    EXPECT_EQ(snapshot[2].mType, SW_DISCONNECT);
}

TEST_F(HandlerSwitch, ReplaceInformationOutlivesTheQueueUntilCleared)
{
    QlmHandlerSwitch& sw = *QlmHandlerSwitch::getInstance();
    // The first pair is the device coming in and the second the one taken off, which is why the
    // disconnect step below names device 20.
    sw.setReplaceInfo("10", TECH_CARPLAY_WIRED, "20", TECH_ANDROIDAUTO_WIRED);
    sw.setParams(SW_DISCONNECT, "20", TECH_ANDROIDAUTO_WIRED, false);
    ASSERT_EQ(popAll(sw).size(), 1u);

    DEVID_TECH source;
    DEVID_TECH target;
    ASSERT_TRUE(sw.getReplaceInfo(source, target));
    EXPECT_EQ(source.mDeviceId, "10");
    EXPECT_EQ(source.mTechnology, TECH_CARPLAY_WIRED);
    EXPECT_EQ(target.mDeviceId, "20");
    EXPECT_EQ(target.mTechnology, TECH_ANDROIDAUTO_WIRED);
    // The setter takes ids and technologies only, so the other fields must keep their defaults.
    EXPECT_TRUE(source.mMacAddress.empty());
    EXPECT_EQ(target.mResult, VOSKRES_NONE);

    // Queued again so that clearParams has both a step and replace information to remove.
    sw.setParams(SW_CONNECT, "10", TECH_CARPLAY_WIRED, false);
    sw.clearParams();
    EXPECT_FALSE(sw.isInReplace());
    DEVID_TECH untouched("keep", TECH_HFP);
    // One object serves as both outputs, so a write to either would change it.
    EXPECT_FALSE(sw.getReplaceInfo(untouched, untouched));
    EXPECT_EQ(untouched.mDeviceId, "keep");
}

TEST_F(HandlerSwitch, MissingTargetMakesTheReplaceInformationUnavailable)
{
    QlmHandlerSwitch& sw = *QlmHandlerSwitch::getInstance();
    plumex::LogCapture capture;
    // The source id is filled so that its check passes and the target's is reached. The target has
    // a technology but no id, and the id alone decides.
    sw.setReplaceInfo("10", TECH_CARPLAY_WIRED, "", TECH_HFP);

    DEVID_TECH source("s", TECH_SPP);
    DEVID_TECH target("t", TECH_SPP);
    EXPECT_FALSE(sw.getReplaceInfo(source, target));
    // The source was valid, yet it must not be handed out alone: both outputs are written or
    // neither is.
    EXPECT_EQ(source.mDeviceId, "s");
    EXPECT_EQ(target.mDeviceId, "t");
    EXPECT_THAT(capture, zorv::test::Logged("[HD_SW][checkReplaceInfoAvailable] mReplaceTarget.mDeviceId is empty! Return!"));
}

} // namespace
