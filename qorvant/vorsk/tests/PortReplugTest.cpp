// A phone pulled out of its port and pushed back in, in every state of every technology: the
// daemon hears it leave (its session ends) and arrive anew (it can start another), whether it
// comes back within the state's wait or after it.
#include "qorvant/vorsk/tests/PortFixture.h"

#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qlm::usb::test {
namespace {

using State = UPortState::E_CON_STATE;

// A phone of one technology as it arrives on head-unit port 1.
struct ReplugPhone {
    const char* name;
    std::uint16_t vid;
    std::uint16_t pid;
    bool apple;
    bool carplay;  // the iPhone's answer to the CarPlay query
    bool storage = false;
};

constexpr ReplugPhone kPixelPhone{"pixel", kGoogle, kPixel, false, false};
constexpr ReplugPhone kHiCarPhone{"huawei", kHuawei, kHuaweiPhone, false, false};
constexpr ReplugPhone kCarPlayPhone{"iphone", kApple, kIphone, true, true};
constexpr ReplugPhone kIpodPhone{"iphone without carplay", kApple, kIphone, true, false};
constexpr ReplugPhone kStorageStick{"storage stick", 0x0930, 0x6545, false, false, true};

// Each state with the phone of its technology.
struct ReplugRow {
    State state;
    ReplugPhone phone;
};

const ReplugRow kReplugRows[] = {
    {UPortState::STATE_DETACH, kPixelPhone},
    {UPortState::STATE_ATTACH, kPixelPhone},
    {UPortState::STATE_ATTACH, kIpodPhone},
    {UPortState::STATE_ATTACH, kStorageStick},
    {UPortState::STATE_CP_SUPPORT, kCarPlayPhone},
    {UPortState::STATE_AA_CHANGING, kPixelPhone},
    {UPortState::STATE_ML_CHANGING, kPixelPhone},
    {UPortState::STATE_CP_CHANGING1, kCarPlayPhone},
    {UPortState::STATE_CP_CHANGING2, kCarPlayPhone},
    {UPortState::STATE_ACL_CHANGING, kPixelPhone},
    {UPortState::STATE_ICL_CHANGING, kCarPlayPhone},
    {UPortState::STATE_AA, kPixelPhone},
    {UPortState::STATE_ML, kPixelPhone},
    {UPortState::STATE_CP, kCarPlayPhone},
    {UPortState::STATE_ACL, kPixelPhone},
    {UPortState::STATE_ICL, kCarPlayPhone},
    {UPortState::STATE_AA_RESETTING, kPixelPhone},
    {UPortState::STATE_ML_RESETTING, kPixelPhone},
    {UPortState::STATE_CP_RESETTING, kCarPlayPhone},
    {UPortState::STATE_ACL_RESETTING, kPixelPhone},
    {UPortState::STATE_ICL_RESETTING, kCarPlayPhone},
    {UPortState::STATE_IAP_RESETTING, kIpodPhone},
    {UPortState::STATE_AA_ENUMERATING, kPixelPhone},
    {UPortState::STATE_ML_ENUMERATING, kPixelPhone},
    {UPortState::STATE_ACL_ENUMERATING, kPixelPhone},
    {UPortState::STATE_HC_SUPPORT, kHiCarPhone},
    {UPortState::STATE_HC, kHiCarPhone},
    {UPortState::STATE_HC_CHANGING, kHiCarPhone},
    {UPortState::STATE_HC_RESETTING, kHiCarPhone},
    {UPortState::STATE_HC_ENUMERATING, kHiCarPhone},
};

class PortReplugTest : public PortFixture {
protected:
    std::string plugIn(const ReplugPhone& phone)
    {
        setPortConnected(true);
        if (phone.storage) {
            const std::string stick = addDevice("1", phone.vid, phone.pid, 1, "DataTraveler", "REPLUG1");
            addInterface(stick, phone.vid, phone.pid, 0, "08", 2);
            pump();
            return stick;
        }
        return phone.apple ? attachApple("1", "REPLUG1") : attachAndroid("1", phone.vid, phone.pid, "REPLUG1");
    }
    // The hub sees the phone go before the host takes its device away.
    void pullOut(const ReplugPhone& phone, const std::string& device)
    {
        setPortConnected(false);
        detach(device, phone.apple ? 2 : 1);
    }
    // Runs the port's timers on simulated time, handing on what they push, until none is left.
    void runTimers()
    {
        const auto items = USingleton<UListItem>::GetInstance();
        for (int pass = 0; pass < 200 && items->Size() > 0; ++pass) {
            items->ProcessItems();
            pump();
        }
        EXPECT_EQ(items->Size(), 0u) << "a timer keeps coming";
    }
};

// The port machines run on the service's process-wide singletons (see PortStateTest).
ZORV_ISOLATED_CASES("PortReplugTest.*");

TEST_F(PortReplugTest, APhonePluggedBackInIsHeardLeavingAndArrivingInEveryState)
{
    bool carplay = true;
    scriptedIphone(1, &carplay);
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scripted(kHuawei, kHuaweiPhone, 1).answer = aoaPhone;
    for (const bool withinTheWait : {true, false}) {
        for (const ReplugRow& row : kReplugRows) {
            SCOPED_TRACE(std::string(row.phone.name) + " in " + UPortState::kStateName[row.state] +
                         (withinTheWait ? ", back within the wait" : ", back after the wait"));
            mList.DeleteAllPortStates();
            USingleton<UListItem>::GetInstance()->DeleteAllItems();
            carplay = row.phone.carplay;
            std::string device = plugIn(row.phone);
            // Where a phone that arrives anew settles, and from where it can start a session.
            const State arrived = state(1);
            mList.GetPortState(1)->SetState(row.state);
            takeTarq();

            pullOut(row.phone, device);
            if (!withinTheWait) {
                runTimers();
            }
            device = plugIn(row.phone);
            runTimers();

            const std::vector<std::uint32_t> heard = ids(takeTarq());
            const auto departure = std::find(heard.begin(), heard.end(), MSGID_USB_DETECT_REMOVE);
            const auto arrival = std::find(heard.begin(), heard.end(), MSGID_USB_DETECT_ADD);
            if (row.state == UPortState::STATE_DETACH) {
                EXPECT_EQ(departure, heard.end()) << "no phone was there to leave";
            } else {
                ASSERT_NE(departure, heard.end()) << "the daemon never hears the phone leave";
                EXPECT_LT(departure, arrival) << "the phone arrives before it left";
                EXPECT_EQ(std::count(heard.begin(), heard.end(), MSGID_USB_DETECT_REMOVE), 1);
            }
            ASSERT_NE(arrival, heard.end()) << "the daemon never hears the phone arrive again";
            EXPECT_EQ(heard.back(), MSGID_USB_DETECT_ADD) << "the phone is left gone";
            EXPECT_EQ(state(1), arrived);
            pullOut(row.phone, device);  // the next row plugs a phone into a port of its own
        }
    }
}

// After the daemon ends a session the port is reset and the Android phone taken off the bus
// first: its unplug brings no removal then, only the hub's port tells it. A phone pulled out and
// pushed back in 0.2 s later, while it is awaited back from the reset or once the reset's wait
// ran out, is heard leaving and arriving anew all the same; so is one back on the bus after the
// wait faster than any poll (a late return from the reset looks the same), which can then start
// a session again.
TEST_F(PortReplugTest, APhoneOffTheBusForItsResetPluggedBackInIsHeardLeavingAndArriving)
{
    const ReplugRow resets[] = {
        {UPortState::STATE_AA, kPixelPhone},
        {UPortState::STATE_ACL, kPixelPhone},
        {UPortState::STATE_HC, kHiCarPhone},
        {UPortState::STATE_HC_CHANGING, kHiCarPhone},
    };
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scripted(kHuawei, kHuaweiPhone, 1).answer = aoaPhone;
    const auto items = USingleton<UListItem>::GetInstance();
    enum Unplug { kWithinTheWait, kAfterTheWait, kFasterThanThePoll };
    for (const Unplug unplug : {kWithinTheWait, kAfterTheWait, kFasterThanThePoll}) {
        for (const ReplugRow& row : resets) {
            const bool afterTheWait = unplug != kWithinTheWait;
            SCOPED_TRACE(std::string(row.phone.name) + " reset in " + UPortState::kStateName[row.state] +
                         (unplug == kWithinTheWait  ? ", unplugged within the reset's wait"
                          : unplug == kAfterTheWait ? ", unplugged after it"
                                                    : ", unplugged after it and back faster than the poll"));
            mList.DeleteAllPortStates();
            items->DeleteAllItems();
            std::string device = plugIn(row.phone);
            const State arrived = state(1);
            mList.GetPortState(1)->SetState(row.state);

            ask(MSGID_USB_CHMODE_RESET, device, row.phone.vid, row.phone.pid, "REPLUG1", "dev-r");
            // The kernel takes the phone off the bus at the service's write: its removal, the
            // port still connected.
            detach(device);
            if (afterTheWait) {
                ASSERT_TRUE(fire(MSGID_USB_ENUM_TIMEOUT));
                ASSERT_EQ(state(1), UPortState::STATE_ATTACH);
            }
            takeTarq();

            setPortConnected(false);
            // The monitor's timers for 0.2 s of simulated time, while the port is empty.
            const long back = mClock->elapsedMs() + (unplug == kFasterThanThePoll ? 0 : 200);
            while (mClock->elapsedMs() < back && items->Size() > 0) {
                items->ProcessItems();
                pump();
            }
            device = plugIn(row.phone);

            const std::vector<std::uint32_t> heard = ids(takeTarq());
            EXPECT_EQ(heard, (std::vector<std::uint32_t>{MSGID_USB_DETECT_REMOVE, MSGID_USB_DETECT_ADD}))
                << "the phone leaves, then arrives anew";
            EXPECT_EQ(state(1), arrived);
            pullOut(row.phone, device);
        }
    }
}

// The phone's own switch may read its port empty for a moment: a phone that comes back in the
// mode it was switched to is the switch's return, not a phone plugged in again.
TEST_F(PortReplugTest, APhoneBackInItsNewModeIsTheSwitchsReturnEvenWhereItsPortReadEmpty)
{
    struct Switch {
        E_MSGID request;
        State changing;
        State reached;
        E_MSGID result;
    };
    const Switch switches[] = {
        {MSGID_USB_CHMODE_AA, UPortState::STATE_AA_CHANGING, UPortState::STATE_AA, MSGID_USB_CHMODE_RESULT_AA},
        {MSGID_USB_CHMODE_ACL, UPortState::STATE_ACL_CHANGING, UPortState::STATE_ACL, MSGID_USB_CHMODE_RESULT_ACL},
    };
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scripted(kGoogle, kAccessoryAdb, 1).answer = aoaPhone;
    for (const Switch& change : switches) {
        SCOPED_TRACE(UPortState::kStateName[change.changing]);
        mList.DeleteAllPortStates();
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        const std::string phone = plugIn(kPixelPhone);
        ask(change.request, phone, kGoogle, kPixel, "REPLUG1", "dev-r");
        ASSERT_EQ(state(1), change.changing);
        takeTarq();

        pullOut(kPixelPhone, phone);
        setPortConnected(true);
        const std::string accessory = attachAndroid("1", kGoogle, kAccessoryAdb, "REPLUG1");
        const auto heard = takeTarq();
        const auto answered = results(heard);
        ASSERT_EQ(answered.size(), 1u) << "the switch is answered once";
        EXPECT_EQ(answered[0].header.msgId, change.result);
        EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);
        EXPECT_TRUE(detects(heard).empty()) << "the phone neither left nor arrived anew";
        EXPECT_EQ(state(1), change.reached);
        runTimers();
        EXPECT_TRUE(takeTarq().empty()) << "no wait is left to end the session";
        EXPECT_EQ(state(1), change.reached);
        pullOut(kPixelPhone, accessory);
    }
}

} // namespace
} // namespace qlm::usb::test
