// The application facade against a stand-in daemon on a private bus: the requests it sends,
// the signals it decodes, the device lists it reads and confirms, and its registration.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QlmComProxyApp.h"
#include "QlmLibUtil.h"
#include "common/ClientRequests.h"
#include "libqlm/tests/FakeDaemon.h"
#include "libqlm/tests/RecordingApp.h"
#include "tarq/frame/tests/DeviceListWriter.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/ScopedSetting.h"

namespace {

using qlmtest::FakeDaemon;
using qlmtest::RecordingApp;

RecordingApp& recorder()
{
    static auto* const app = new RecordingApp();
    return *app;
}

RecordingApp& secondRecorder()
{
    static auto* const app = new RecordingApp();
    return *app;
}

std::string adjustedName()
{
    return "[" + QlmLibUtil::getClientName() + ".qlmtest]";
}

class QlmAppFacadeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mLists.composed); }

    // The facade registered with a stand-in daemon that refuses the first registrations.
    QlmComProxyApp* registeredApp(int refusedRegistrations = 0)
    {
        mDaemon = std::make_unique<FakeDaemon>(mBus.address(), refusedRegistrations);
        QlmComProxyApp* app = QlmComProxyApp::getInstance(CLIENT_APP, "qlmtest", &recorder());
        EXPECT_TRUE(app->doInitialize());
        EXPECT_TRUE(recorder().waitFor("ready 1"));
        EXPECT_TRUE(mDaemon->waitForCall("registerMe 100 " + adjustedName()));
        return app;
    }

    zorv::test::PrivateDbus mBus;
    libshmtest::DeviceListWriter mLists;
    std::unique_ptr<FakeDaemon> mDaemon;
};

// Its cases need a process of their own: the library's facades are one instance per client type
// for the whole process, registered once with the daemon, with no reset.
ZORV_ISOLATED_CASES("QlmAppFacadeTest.*");

TEST_F(QlmAppFacadeTest, RequestsReachTheDaemonAsTheInterfaceDefinesThem)
{
    QlmComProxyApp* app = registeredApp();
    EXPECT_TRUE(app->doServiceConnect("dev-a", TECH_CARPLAY_WIRED, "dev-b"));
    EXPECT_TRUE(app->doServiceDisconnect("dev-a", TECH_CARPLAY_WIRED));
    EXPECT_TRUE(app->doRemoveDevice("dev-a"));
    EXPECT_TRUE(app->doRejectTechnologySelection("dev-a"));
    EXPECT_TRUE(app->doSetPrioritizedDevice("dev-a"));
    EXPECT_TRUE(app->doReconnectSuspend(true));
    EXPECT_TRUE(app->doReconnectSuspend(false));
    EXPECT_TRUE(app->sendErrorMessage("message", "key"));
    // Texts go on the bus as valid UTF-8, whatever the caller passed.
    EXPECT_TRUE(app->doRemoveDevice(std::string("bad\xff", 4)));
    // Sends nothing.
    EXPECT_TRUE(app->doSetEmergencyCallIndicator(true));

    const std::string tech = std::to_string(TECH_CARPLAY_WIRED);
    const std::string none = std::to_string(TECH_MAX);
    ASSERT_TRUE(mDaemon->waitForCall("actionFromApp 3 bad\xEF\xBF\xBD " + none + " "));
    std::vector<std::string> calls = mDaemon->calls();
    calls.erase(calls.begin());  // the registration
    EXPECT_EQ(calls, (std::vector<std::string> {
                         "actionFromApp 0 dev-a " + tech + " dev-b",
                         "actionFromApp 1 dev-a " + tech + " ",
                         "actionFromApp 3 dev-a " + none + " ",
                         "actionFromApp 5 dev-a " + none + " ",
                         "actionFromApp 6 dev-a " + none + " ",
                         "actionFromApp 7 true " + none + " ",
                         "actionFromApp 7 false " + none + " ",
                         "informFromApp 1 message key",
                         "actionFromApp 3 bad\xEF\xBF\xBD " + none + " ",
                     }));
}

// The pairing checks answer from the known list that the daemon published: a phone is paired
// when its record holds a link key, and the list is full with ten paired phones. The daemon
// is asked nothing (its reply to a request says only that the request was queued).
TEST_F(QlmAppFacadeTest, PairingChecksAnswerFromThePublishedKnownList)
{
    QlmComProxyApp* app = registeredApp();
    std::vector<DEVICE> slots;
    for (int i = 0; i < 10; ++i) {
        slots.push_back(libshmtest::deviceWithId("phone-" + std::to_string(i)));
        slots.back().mBtLinkKey[i] = 0x5A;
    }
    slots[1] = libshmtest::deviceWithId("phone-1");  // known over USB only: no link key
    ASSERT_TRUE(mLists.writeKnownRecords(slots));
    EXPECT_TRUE(app->checkPaired("phone-0"));
    EXPECT_TRUE(app->checkPaired("phone-9"));
    EXPECT_FALSE(app->checkPaired("phone-1"));
    EXPECT_FALSE(app->checkPaired("stranger"));
    EXPECT_FALSE(app->checkPaired(""));
    EXPECT_FALSE(app->checkMaxPaired());

    slots[1].mBtLinkKey[15] = 0x01;
    ASSERT_TRUE(mLists.writeKnownRecords(slots));
    EXPECT_TRUE(app->checkPaired("phone-1"));
    EXPECT_TRUE(app->checkMaxPaired());
    EXPECT_EQ(mDaemon->calls().size(), 1u);  // the registration only
}

// Every signal is decoded to its callback; values the facade does not serve, and signals of a
// foreign signature, reach no callback.
TEST_F(QlmAppFacadeTest, SignalsAreDecodedToTheirCallbacks)
{
    registeredApp();
    const std::string tech = std::to_string(TECH_CARPLAY_WIRED);
    struct Case {
        const char* signal;
        GVariant* parameters;
        const char* line;  // nullptr: nothing reaches the callbacks
    };
    GVariantBuilder active;
    g_variant_builder_init(&active, G_VARIANT_TYPE("a(ub)"));
    g_variant_builder_add(&active, "(ub)", 5u, TRUE);
    g_variant_builder_add(&active, "(ub)", 6u, FALSE);
    const std::vector<Case> cases = {
        {"appRequestDone", g_variant_new("(uusu)", 7u, 0u, "1234", 5u), nullptr},
        {"appRequestDone", g_variant_new("(s)", "wrong"), nullptr},
        {"checkFuncOpModeDone", g_variant_new("(uu)", 1u, 0u), nullptr},
        {"checkFuncOpModeDone", g_variant_new("(uu)", 0u, 0u), nullptr},
        {"noticeToApp", g_variant_new("(usi)", 6u, "1234", 0), nullptr},
        {"appRequestDone", g_variant_new("(uusu)", 0u, 0u, "1234", 5u), "connect 1234 5 0"},
        {"appRequestDone", g_variant_new("(uusu)", 1u, 100u, "1234", 5u), "disconnect 1234 5 100"},
        {"appRequestDone", g_variant_new("(uusu)", 3u, 0u, "1234", 30u), "remove 1234 0"},
        {"appRequestDone", g_variant_new("(uusu)", 5u, 301u, "1234", 30u), "reject 1234 301"},
        {"appRequestDone", g_variant_new("(uusu)", 6u, 0u, "", 30u), "prioritized 0"},
        {"checkFuncOpModeDone", g_variant_new("(uu)", 2u, 100u), "factory 100"},
        {"noticeToApp", g_variant_new("(usi)", 3u, "1234", 0), "selection 1234 1"},
        {"noticeToApp", g_variant_new("(usi)", 4u, "1234", 5), "limit 1234 5 1"},
        {"noticeToApp", g_variant_new("(usi)", 7u, "1234", 5), "linkloss 1234 5 1"},
        {"noticeTechActiveInfo", g_variant_new("(a(ub))", &active), "active 5:1 6:0"},
        {"noticeTechActiveInfo", g_variant_new_parsed("(@a(ub) [],)"), "active"},
    };
    // Registered, the application is handed both lists (the fake daemon's are empty), then ready.
    std::vector<std::string> expected{"known  1", "discovered  1", "ready 1"};
    for (const Case& c : cases) {
        mDaemon->emit(c.signal, c.parameters);
        if (c.line != nullptr) {
            expected.push_back(c.line);
        }
    }
    // Signals of one sender arrive in order: the last one closes the sequence.
    ASSERT_TRUE(recorder().waitFor("active"));
    EXPECT_EQ(recorder().lines(), expected);
}

// A known-list notice is read from the known-devices file (empty slots left out, the slot order
// kept), handed to every callback and confirmed once per callback, after it.
TEST_F(QlmAppFacadeTest, TheKnownListIsReadForEachCallbackAndConfirmed)
{
    registeredApp();
    QlmComProxyApp::getInstance(CLIENT_APP, "other name", &secondRecorder());
    QlmComProxyApp::getInstance(CLIENT_APP, "qlmtest", &recorder());  // registered once only
    ASSERT_TRUE(mLists.writeKnown({"dev0", "dev1", "", "dev3"}));

    mDaemon->emit("noticeToApp", g_variant_new("(usi)", 0u, "", 0));
    EXPECT_TRUE(recorder().waitFor("known dev0,dev1,dev3 1"));
    EXPECT_TRUE(secondRecorder().waitFor("known dev0,dev1,dev3 1"));
    const std::string confirmation = "informFromApp 0 " + adjustedName() + " ";
    EXPECT_TRUE(mDaemon->waitForCall(confirmation, 2));
    EXPECT_EQ(recorder().count("known dev0,dev1,dev3 1"), 1u);
}

TEST_F(QlmAppFacadeTest, TheDiscoveredListIsReadAndConfirmed)
{
    registeredApp();
    const std::string confirmation = "informFromApp 0 " + adjustedName() + " ";
    ASSERT_TRUE(mLists.writeDiscovered({"found-0", "", "found-2"}));
    mDaemon->emit("noticeToApp", g_variant_new("(usi)", 1u, "", 0));
    EXPECT_TRUE(recorder().waitFor("discovered found-0,found-2 1"));
    EXPECT_TRUE(mDaemon->waitForCall(confirmation, 1));

    // An empty list empties the callback's list, and is confirmed too.
    ASSERT_TRUE(mLists.writeDiscovered(std::vector<std::string> {}));
    mDaemon->emit("noticeToApp", g_variant_new("(usi)", 1u, "", 0));
    EXPECT_TRUE(recorder().waitFor("discovered  1"));
    EXPECT_TRUE(mDaemon->waitForCall(confirmation, 2));
}

// A registration that the daemon refuses is sent again after a pause, until it is taken.
TEST_F(QlmAppFacadeTest, ARefusedRegistrationIsRetriedUntilTaken)
{
    const zorv::test::ScopedSetting firstPause("QLML_REGISTER_RETRY_MS", "1");
    const zorv::test::ScopedSetting longestPause("QLML_REGISTER_RETRY_MAX_MS", "4");
    registeredApp(3);
    EXPECT_EQ(mDaemon->count("refused registerMe 100 " + adjustedName()), 3u);
    EXPECT_EQ(mDaemon->count("registerMe 100 " + adjustedName()), 1u);
    EXPECT_EQ(recorder().count("ready 1"), 1u);
}

// A client the daemon erased (its list notices left unconfirmed, as during a bus stall) is told
// so, and registers again by itself: it is ready again and reads the lists anew.
TEST_F(QlmAppFacadeTest, AClientTheDaemonUnregisteredRegistersAgain)
{
    registeredApp();
    ASSERT_TRUE(mLists.writeKnown({"dev0"}));
    mDaemon->emit("noticeToApp", g_variant_new("(usi)", static_cast<guint32>(UNREGISTERED_CLIENT),
                                               adjustedName().c_str(), 30));
    EXPECT_TRUE(mDaemon->waitForCall("registerMe 100 " + adjustedName(), 2));
    EXPECT_TRUE(recorder().waitFor("ready 1", 2));
    EXPECT_EQ(recorder().waitForPrefix("known dev0 "), "known dev0 1");
}

// Without a daemon: the instance rules and requests that fail at once.
TEST(QlmAppFacadeInstanceTest, OneInstancePerTypeAndOneSharedFallback)
{
    QlmComProxyApp* app = QlmComProxyApp::getInstance(CLIENT_APP, "first", nullptr);
    EXPECT_EQ(QlmComProxyApp::getInstance(CLIENT_APP, "second", nullptr), app);
    EXPECT_NE(QlmComProxyApp::getInstance(CLIENT_APP_CARPLAY, "first", nullptr), app);
    QlmComProxyApp* fallback = QlmComProxyApp::getInstance(CLIENT_APP_HICAR, "first", nullptr);
    EXPECT_EQ(QlmComProxyApp::getInstance(static_cast<CLIENT_TYPE_e>(999), "other", nullptr), fallback);
    EXPECT_NE(fallback, app);

    EXPECT_FALSE(app->doServiceConnect("dev-a", TECH_CARPLAY_WIRED, ""));
    EXPECT_FALSE(app->checkMaxPaired());
    EXPECT_FALSE(app->sendErrorMessage("message", "key"));
    EXPECT_TRUE(app->doSetEmergencyCallIndicator(false));
}

} // namespace
