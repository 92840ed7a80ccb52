// Tests of QlmCommunicator: the daemon's communicator.
#include "testsupport/LogMatchers.h"
#include "tarq/communicator/QlmCommunicator.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/plumex/LogCapture.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/EventMisc.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "tarq/runtime/monitor/tests/ThreadStartFailure.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/device/QlmConfigUsbPort.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/NotifySocketListener.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

namespace {

using tarq::test::BusClient;

std::string fileContent(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The communicator on the test's thread, as the daemon's main thread holds it, on a private
// system bus with a systemd notification listener and an existing boot-marker file.
class QlmCommunicatorTest : public ::testing::Test {
protected:
    QlmCommunicatorTest() : mBusName(QlmCommunicator::getBusName())
    {
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
    }

    ~QlmCommunicatorTest() override
    {
        delete mCommunicator;
        // The D-Bus thread ends once its loop has been stopped.
        EXPECT_TRUE(zorv::test::waitFor([] { return !tarq::test::hasOwnThreadNamed("gMainLoop"); }));
        // The stubs this fixture made end with it, while its bus still runs.
        QlmCommunicator::releaseStub();
    }

    void create()
    {
        mCommunicator = new QlmCommunicator(std::make_shared<QlmCommunicatorStubImpl>());
    }

    // Runs the main thread's loop until the condition holds, then stops it from another thread.
    template <typename Condition>
    bool runLoopUntil(Condition condition)
    {
        std::atomic<bool> met{false};
        std::thread stopper([&] {
            met = zorv::test::waitFor(condition);
            QlmCommunicator::setPreparedState(false);
        });
        mCommunicator->handleEvent_l();
        stopper.join();
        return met;
    }

    zorv::test::PrivateDbus mBus;
    zorv::test::NotifySocketListener mNotify;
    plumex::LogCapture mCapture;
    QlmCommunicator* mCommunicator = nullptr;
    const std::string mBusName;
    QlmUtilEvent mUtilEvent;
    QlmUtil mUtil;
};

// Its cases need a process of their own: the communicator's stub and its prepared state are
// process-wide, and its bus name is taken once per process.
ZORV_ISOLATED_CASES("QlmCommunicatorTest.*");

TEST_F(QlmCommunicatorTest, ConstructionPlacesTheReadyMarkerButNotifiesSystemdOnlyOnceTheNameIsOwned)
{
    create();
    EXPECT_EQ(fileContent(zorv::test::isolatedSettings().bootKpiFile), "[Startup] TARQ ready\n");
    EXPECT_THAT(mCapture, zorv::test::Logged("_thread:0(THREAD_COMMUNICATOR) _threadId:"));
    EXPECT_EQ(mNotify.count("READY=1"), 0U);

    ASSERT_TRUE(mCommunicator->registerDBusService_l());
    EXPECT_TRUE(QlmCommunicator::getPreparedState("test"));
    EXPECT_TRUE(mNotify.waitFor("READY=1"));
    EXPECT_TRUE(mUtil.getDBusServiceRegistered());
    EXPECT_TRUE(tarq::test::hasOwnThreadNamed("gMainLoop"));
    BusClient client(mBus.address());
    EXPECT_TRUE(client.nameHasOwner(mBusName));
    // The notifying thread logs the result after the notice is out.
    EXPECT_THAT(mCapture, zorv::test::EventuallyLogged("[ENTRY] sd_notify result : 1"));
}

TEST_F(QlmCommunicatorTest, RegistersTheContextThatThePortHelpersWriteTo)
{
    const auto contextId = [] {
        return std::string(QlmConfig::QLM_CONFIG.contextID, sizeof QlmConfig::QLM_CONFIG.contextID);
    };
    EXPECT_EQ(contextId(), std::string(sizeof QlmConfig::QLM_CONFIG.contextID, '\0'));
    create();
    EXPECT_EQ(contextId(), "CONF");
}

TEST_F(QlmCommunicatorTest, AnswersTheAliveProbeAndRefusesMessagesItDoesNotServe)
{
    create();
    ASSERT_TRUE(mCommunicator->registerDBusService_l());
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventOpModeToPolicyManager>(0), false));
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventAliveThread>(), false));

    EXPECT_TRUE(runLoopUntil(
        [&] { return mCapture.contains("[TH_M][sendAliveThread] _thread:0(THREAD_COMMUNICATOR)"); }));
    // The line ends with the group number alone.
    EXPECT_THAT(mCapture.texts(),
                ::testing::Contains("[COMM][worker] @@@ ERR. Unexpected message group. msgGrp:12"));
    EXPECT_THAT(mCapture, zorv::test::Logged("getPreparedState() is false! QlmCommunicator exit!"));
}

TEST_F(QlmCommunicatorTest, LoopDoesNotRunWhileNotPrepared)
{
    create();
    mCommunicator->handleEvent_l();
    EXPECT_THAT(mCapture, zorv::test::Logged("getPreparedState() is false! QlmCommunicator exit!"));
}

TEST_F(QlmCommunicatorTest, NameTakenByAnotherOwnerIsLostUntilReRegistrationAfterItIsFree)
{
    BusClient rival(mBus.address());
    ASSERT_TRUE(rival.requestName(mBusName));
    create();
    ASSERT_TRUE(mCommunicator->registerDBusService_l());

    EXPECT_THAT(mCapture, zorv::test::EventuallyLogged("[COMM] DBus name lost. TID:"));
    EXPECT_FALSE(mUtil.getDBusServiceRegistered());
    EXPECT_EQ(mNotify.count("READY=1"), 0U);

    // What the thread monitor asks for after seven checks without the name.
    rival.releaseName(mBusName);
    EXPECT_TRUE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventReRegisterDBusService>(), false));
    EXPECT_TRUE(runLoopUntil([&] { return mUtil.getDBusServiceRegistered(); }));

    EXPECT_THAT(mCapture, zorv::test::Logged("GDBUS_THREAD thread is removed for recovery"));
    EXPECT_THAT(mCapture, zorv::test::Logged("g_main_loop_run() exited!"));
    EXPECT_TRUE(mNotify.waitFor("READY=1"));
    EXPECT_EQ(mNotify.count("READY=1"), 1U);
    EXPECT_TRUE(rival.nameHasOwner(mBusName));
}

// Re-registration asked for while the name is owned restarts the D-Bus thread each time; the
// name is owned again, systemd hears "READY=1" only once, and when the communicator goes the
// name is free for others: no request for it is left behind.
TEST_F(QlmCommunicatorTest, RepeatedReRegistrationWhileOwnedLeavesNoRequestBehind)
{
    create();
    ASSERT_TRUE(mCommunicator->registerDBusService_l());
    ASSERT_TRUE(mNotify.waitFor("READY=1"));

    // Each request is posted once the previous restart has owned the name again; the loop
    // runs on the test's thread meanwhile.
    size_t acquiredRounds = 0;
    std::thread requester([&] {
        for (size_t round = 1; round <= 3; ++round) {
            mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventReRegisterDBusService>(), false);
            if (!zorv::test::waitFor([&] { return mCapture.count("[COMM][onDbusNameAcquired_l] ") > round; })) {
                break;
            }
            acquiredRounds = round;
        }
        QlmCommunicator::setPreparedState(false);
    });
    mCommunicator->handleEvent_l();
    requester.join();

    EXPECT_EQ(acquiredRounds, 3U);
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("DBus name lost", 0U));
    EXPECT_TRUE(mUtil.getDBusServiceRegistered());
    BusClient client(mBus.address());
    EXPECT_TRUE(client.nameHasOwner(mBusName));
    EXPECT_EQ(mNotify.count("READY=1"), 1U);

    delete mCommunicator;
    mCommunicator = nullptr;
    EXPECT_TRUE(zorv::test::waitFor([&] { return !client.nameHasOwner(mBusName); }));
    EXPECT_TRUE(client.requestName(mBusName));
}

// Two requests for re-registration queued behind each other (the communicator was busy when
// the second came) leave one D-Bus thread that owns the name.
TEST_F(QlmCommunicatorTest, TwoQueuedReRegistrationsLeaveOneDBusThreadOwningTheName)
{
    create();
    ASSERT_TRUE(mCommunicator->registerDBusService_l());
    ASSERT_TRUE(mNotify.waitFor("READY=1"));

    for (int request = 0; request < 2; ++request) {
        EXPECT_TRUE(
            mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventReRegisterDBusService>(), false));
    }
    EXPECT_TRUE(runLoopUntil([&] {
        return mCapture.count("[COMM][onDbusNameAcquired_l] ") >= 2 &&
               tarq::test::threadNames(::getpid()).count("gMainLoop") == 1 && mUtil.getDBusServiceRegistered();
    }));

    EXPECT_EQ(tarq::test::threadNames(::getpid()).count("gMainLoop"), 1U);
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("GDBUS_THREAD thread is being restarted already", 1U));
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("DBus name lost", 0U));
    EXPECT_TRUE(mUtil.getDBusServiceRegistered());
    BusClient client(mBus.address());
    EXPECT_TRUE(client.nameHasOwner(mBusName));
}

TEST_F(QlmCommunicatorTest, RegistrationWhoseThreadCannotStartFailsButStillSetsThePreparedFlag)
{
    create();
    bool registered = true;
    {
        tarq::test::ThreadStartFailure failure;
        registered = mCommunicator->registerDBusService_l();
    }

    EXPECT_FALSE(registered);
    EXPECT_THAT(mCapture, zorv::test::Logged("[COMM][gMainLoopStart_l] @@@ ERR. std::system_error execption occur! "));
    EXPECT_TRUE(QlmCommunicator::getPreparedState("test"));
    EXPECT_FALSE(tarq::test::hasOwnThreadNamed("gMainLoop"));

    // Nothing was recorded, so the next registration starts the thread.
    ASSERT_TRUE(mCommunicator->registerDBusService_l());
    EXPECT_TRUE(mNotify.waitFor("READY=1"));
}

TEST_F(QlmCommunicatorTest, DestroyedRightAfterRegistrationLeavesNoDBusThread)
{
    // The fixture's destructor waits for the D-Bus thread to end, whether or not it had begun
    // its loop when the communicator went.
    create();
    ASSERT_TRUE(mCommunicator->registerDBusService_l());
}

// A device-id query of a core runs on a worker thread and waits for the device lists; the
// daemon may end meanwhile. The stub it calls stays until the query is answered.
TEST_F(QlmCommunicatorTest, TheStubOutlivesADeviceIdQueryThatStillRuns)
{
    std::atomic<bool> asked{false};
    auto stub = std::make_shared<QlmCommunicatorStubImpl>();
    stub->setGetDevIDCallback([&asked](TECHNOLOGY_e, std::string _mac, std::string& _deviceId) {
        _deviceId = "id-of-" + _mac;
        asked = true;
        return true;
    });
    mCommunicator = new QlmCommunicator(std::move(stub));
    ASSERT_TRUE(mCommunicator->registerDBusService_l());
    std::thread loop([&] { mCommunicator->handleEvent_l(); });
    BusClient bus(mBus.address());
    ASSERT_TRUE(zorv::test::waitFor([&] { return bus.nameHasOwner(mBusName); }));
    tarq::test::InterfaceClient core(mBus.address());

    std::thread query;
    std::thread replacer;
    std::atomic<QlmCommunicator*> successor{nullptr};
    {
        // The policy manager is busy with the device lists.
        std::lock_guard<std::mutex> lists(QlmUtil::mMutexForKnownDeviceList);
        query = std::thread([&] {
            // The answer may find the daemon's connection closed already; only its work counts.
            core.call("actionFromCore", g_variant_new("(uusbs)", 201u, 1u, "", FALSE, "AA:BB"));
        });
        EXPECT_THAT(mCapture, zorv::test::EventuallyLogged("case COREREQ_GET_DEVID:"));
        QlmCommunicator::setPreparedState(false);
        loop.join();
        delete mCommunicator;
        mCommunicator = nullptr;
        // The stub goes when a new communicator takes over with a stub of its own.
        replacer = std::thread([&] { successor = new QlmCommunicator(std::make_shared<QlmCommunicatorStubImpl>()); });
        // A stub that does not wait for the query is gone at once, and its successor in place.
        EXPECT_FALSE(zorv::test::waitFor([&] { return successor.load() != nullptr; }, std::chrono::seconds(1)));
    }
    query.join();
    replacer.join();
    mCommunicator = successor;
    EXPECT_TRUE(asked);
}

TEST_F(QlmCommunicatorTest, ClearingThePreparedFlagStopsAWaitingLoop)
{
    create();
    ASSERT_TRUE(mCommunicator->registerDBusService_l());
    EXPECT_TRUE(runLoopUntil([&] { return mCapture.contains("wait to receive msg.."); }));
    EXPECT_THAT(mCapture, zorv::test::Logged("getPreparedState() is false! QlmCommunicator exit!"));
}

} // namespace
