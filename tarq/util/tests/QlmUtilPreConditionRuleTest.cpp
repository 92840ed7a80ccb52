// The reconnect pre-condition rule under each diagnostic enablement of CarLife and HiCar.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/util/tests/DiagCheckerStandIn.h"
#include "testsupport/IsolatedCases.h"

namespace {

using ::testing::ElementsAre;

constexpr uint32_t kCarLifeWired = 0x10040;
constexpr uint32_t kCarLifeWireless = 0x10080;
constexpr uint32_t kHiCarWired = 0x10100;
constexpr uint32_t kHiCarWireless = 0x10200;

struct RuleCase {
    const char* name;
    bool carLifeWired;
    bool carLifeWireless;
    bool hiCarWired;
    bool hiCarWireless;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sets the enablement of one case and records what reaches the reconnect manager's slots.
class RuleFixture {
protected:
    void setUpRule(const RuleCase& rule)
    {
        mRule = rule;
        diag_stand_in::setSupported(kCarLifeWired, rule.carLifeWired);
        diag_stand_in::setSupported(kCarLifeWireless, rule.carLifeWireless);
        diag_stand_in::setSupported(kHiCarWired, rule.hiCarWired);
        diag_stand_in::setSupported(kHiCarWireless, rule.hiCarWireless);
        util.setReconnectPreConditionOnCoreCallback(
            [this](CLIENT_TYPE_e client, bool) { coreCalls.push_back(client); });
        util.setReconnectPreConditionOnUSBCallback([this](bool) { ++usbCalls; });
    }

    bool carLife() const { return mRule.carLifeWired || mRule.carLifeWireless; }
    bool hiCar() const { return mRule.hiCarWired || mRule.hiCarWireless; }

    std::vector<PREPARED_ITEM_t> requiredCoreItems() const
    {
        std::vector<PREPARED_ITEM_t> items = {PREPAREDITEM_USB, PREPAREDITEM_ANDROIDAUTO,
                                              PREPAREDITEM_CARPLAY, PREPAREDITEM_MIRRORLINK};
        if (carLife()) {
            items.push_back(PREPAREDITEM_CARLIFE);
        }
        if (hiCar()) {
            items.push_back(PREPAREDITEM_HICAR);
        }
        return items;
    }

    std::vector<PREPARED_ITEM_t> requiredAppItems() const
    {
        std::vector<PREPARED_ITEM_t> items = {PREPAREDITEM_APP_ANDROIDAUTO,
                                              PREPAREDITEM_APP_CARPLAY,
                                              PREPAREDITEM_APP_MIRRORLINK};
        if (carLife()) {
            items.push_back(PREPAREDITEM_APP_CARLIFE);
        }
        if (hiCar()) {
            items.push_back(PREPAREDITEM_APP_HICAR);
        }
        return items;
    }

    RuleCase mRule{};
    QlmUtil util;
    std::vector<CLIENT_TYPE_e> coreCalls;
    int usbCalls = 0;
};

class QlmUtilPreConditionRule : public RuleFixture, public ::testing::TestWithParam<RuleCase> {
protected:
    void SetUp() override { setUpRule(GetParam()); }
};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/QlmUtilPreConditionRule.*");

TEST_P(QlmUtilPreConditionRule, CoreLatchClosesWithTheLastRequiredReportInAnyOrder)
{
    std::vector<PREPARED_ITEM_t> items = requiredCoreItems();
    std::reverse(items.begin(), items.end());
    plumex::LogCapture capture;
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        util.setReconnectPreConditionComponent(items[i]);
    }
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("All core clients are registered.")));
    util.setReconnectPreConditionComponent(items.back());
    EXPECT_THAT(capture, zorv::test::LoggedTimes("All core clients are registered.", 1u));
    EXPECT_EQ(coreCalls.size() + usbCalls, items.size());
}

TEST_P(QlmUtilPreConditionRule, AppLatchIgnoresTheIpodClient)
{
    plumex::LogCapture capture;
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_IPOD);
    const std::vector<PREPARED_ITEM_t> items = requiredAppItems();
    for (PREPARED_ITEM_t item : items) {
        util.setReconnectPreConditionComponentOnApp(item);
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("All app clients are registered.", 1u));
    EXPECT_EQ(coreCalls.size(), items.size() + 1);
}

// A client that registers after its latch has closed is still ready for its technology and
// is passed on to the reconnect manager, whose waits for it end; only the rule is left alone.
TEST_P(QlmUtilPreConditionRule, LateClientIsStillMarkedReady)
{
    for (PREPARED_ITEM_t item : requiredCoreItems()) {
        util.setReconnectPreConditionComponent(item);
    }
    for (PREPARED_ITEM_t item : requiredAppItems()) {
        util.setReconnectPreConditionComponentOnApp(item);
    }
    const size_t callsBefore = coreCalls.size();
    plumex::LogCapture capture;
    util.setReconnectPreConditionComponent(PREPAREDITEM_HICAR);
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_CARLIFE);
    util.setReconnectPreConditionComponentOnApp(PREPAREDITEM_APP_IPOD);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("Already set pre-condition for reconnect. Return~", 3u));
    ASSERT_EQ(coreCalls.size(), callsBefore + 3);
    EXPECT_EQ(coreCalls[callsBefore], CLIENT_CORE_HICAR);
    EXPECT_EQ(coreCalls[callsBefore + 1], CLIENT_APP_CARLIFE);
    EXPECT_EQ(coreCalls[callsBefore + 2], CLIENT_APP_IPOD);
    EXPECT_TRUE(util.isHiCarClientReady(CLIENT_CATEGORY_CORE));
    EXPECT_TRUE(util.isCarLifeClientReady(CLIENT_CATEGORY_APP));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Unexpected item!")));
}

TEST_P(QlmUtilPreConditionRule, WirelessIsAskedOnlyWhenWiredIsNotEnabled)
{
    util.setReconnectPreConditionComponent(PREPAREDITEM_USB);
    std::vector<uint32_t> expected;
    expected.push_back(kCarLifeWired);
    if (!mRule.carLifeWired) {
        expected.push_back(kCarLifeWireless);
    }
    expected.push_back(kHiCarWired);
    if (!mRule.hiCarWired) {
        expected.push_back(kHiCarWireless);
    }
    EXPECT_EQ(diag_stand_in::asked(), expected);
}

const RuleCase kRuleCases[] = {
    {"NeitherCarLifeNorHiCar", false, false, false, false},
    {"CarLifeWiredOnly", true, false, false, false},
    {"CarLifeWirelessOnly", false, true, false, false},
    {"HiCarWiredOnly", false, false, true, false},
    {"HiCarWirelessOnly", false, false, false, true},
    {"Everything", true, true, true, true},
};

INSTANTIATE_TEST_SUITE_P(QlmUtil, QlmUtilPreConditionRule, ::testing::ValuesIn(kRuleCases));

struct MissingCase {
    RuleCase rule;
    size_t missing;
};

void PrintTo(const MissingCase& c, std::ostream* os)
{
    *os << c.rule.name << "_without" << c.missing;
}

// Every case with each of its required core reports left out in turn.
std::vector<MissingCase> missingCases()
{
    std::vector<MissingCase> cases;
    for (const RuleCase& rule : kRuleCases) {
        const bool carLife = rule.carLifeWired || rule.carLifeWireless;
        const bool hiCar = rule.hiCarWired || rule.hiCarWireless;
        const size_t required = 4u + (carLife ? 1u : 0u) + (hiCar ? 1u : 0u);
        for (size_t missing = 0; missing < required; ++missing) {
            cases.push_back({rule, missing});
        }
    }
    return cases;
}

// Leaves out one required report: the latch stays open whatever the others are.
class QlmUtilPreConditionMissing : public RuleFixture,
                                   public ::testing::TestWithParam<MissingCase> {
protected:
    void SetUp() override { setUpRule(GetParam().rule); }
};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/QlmUtilPreConditionMissing.*");

TEST_P(QlmUtilPreConditionMissing, EveryRequiredReportHoldsTheLatchOpen)
{
    const size_t missing = GetParam().missing;
    std::vector<PREPARED_ITEM_t> core = requiredCoreItems();
    std::vector<PREPARED_ITEM_t> app = requiredAppItems();
    core.erase(core.begin() + static_cast<long>(missing));
    plumex::LogCapture capture;
    for (PREPARED_ITEM_t item : core) {
        util.setReconnectPreConditionComponent(item);
    }
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("All core clients are registered.")));
    // The application clients need no USB scan: one report fewer.
    if (missing < app.size()) {
        app.erase(app.begin() + static_cast<long>(missing));
        for (PREPARED_ITEM_t item : app) {
            util.setReconnectPreConditionComponentOnApp(item);
        }
        EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("All app clients are registered.")));
    }
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, QlmUtilPreConditionMissing, ::testing::ValuesIn(missingCases()));

} // namespace
