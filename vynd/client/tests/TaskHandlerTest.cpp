// The client task handler as a table of queued tasks and what each one does.

#include "vynd/client/CHandlerClient.h"
#include "vynd/client/DetachedTask.h"

#include "vynd/common/Queue.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vyn::client::CHandlerClient;
using vyn::client::ClientActions;
using vyn::core::eClientMsgType;

// What the handler asked of the clients.
struct Calls {
    std::atomic<int> serverStarts{0};
    std::atomic<int> clientStarts{0};
    std::atomic<int> diagSignals{0};
    std::atomic<int> speechInforms{0};
    std::mutex mutex;
    std::vector<std::pair<int, int>> applied;
    std::vector<std::pair<int, bool>> icons;

    ClientActions actions()
    {
        ClientActions made;
        made.startServers = [this] { ++serverStarts; };
        made.startDisplayAndInput = [this] { ++clientStarts; };
        made.notifySignalDiag = [this] { ++diagSignals; };
        made.informSpeechController = [this] { ++speechInforms; };
        made.applyPermission = [this](uint8_t service, uint8_t type) {
            std::lock_guard<std::mutex> guard(mutex);
            applied.emplace_back(service, type);
        };
        made.displayLocationIcon = [this](uint8_t service, bool show) {
            std::lock_guard<std::mutex> guard(mutex);
            icons.emplace_back(service, show);
        };
        return made;
    }
};

using Record = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // type, subtype, length, technology

std::vector<Record> drainQueue()
{
    std::vector<Record> records;
    vyn::QueueMsg msg;
    while (vyn::QUEUE()->QueueCount(0) > 0) {
        vyn::QUEUE()->QueueGet(0, msg);
        records.emplace_back(msg.type, msg.subtype, msg.len, msg.technology);
    }
    return records;
}

TEST(TaskHandler, TasksAsATable)
{
    const Record projectionDiag{1, 8, 5, 5};
    const Record phoneDiag{2, 8, 5, 5};
    struct Case {
        const char* name;
        int32_t type;
        std::vector<uint8_t> payload;
        std::vector<Record> queued;
        int serverStarts;
        int clientStarts;
        int diagSignals;
        std::vector<std::pair<int, int>> applied;
        std::vector<std::pair<int, bool>> icons;
        std::string logged;
    };
    std::vector<uint8_t> wlan(64, 0);
    std::memcpy(wlan.data(), "wlanAvailable", 13);
    const Case cases[] = {
        {"MirrorLink only", 2, {0, 0, 1, 0, 0}, {projectionDiag}, 0, 0, 1, {}, {}, "Jorn receive message: 2"},
        {"CarPlay", 2, {0, 1, 0, 0, 0}, {projectionDiag, phoneDiag}, 1, 1, 1, {}, {}, ""},
        {"HiCar coded 3", 2, {0, 0, 0, 0, 3}, {projectionDiag, phoneDiag}, 1, 1, 1, {}, {}, ""},
        {"no coding yet", 2, {4, 4, 4, 4, 4}, {projectionDiag}, 0, 0, 1, {}, {}, ""},
        {"all off", 2, {0, 0, 0, 0, 0}, {projectionDiag}, 0, 0, 1, {}, {}, ""},
        {"apply CarPlay microphone", 4, {1, 1, 0, 0, 0}, {}, 0, 0, 0, {{1, 1}}, {},
         "[VYN][CHandlerClient] handle ApplyPermission service:1, type:1"},
        {"apply without service", 4, {4, 0, 0, 0, 0}, {}, 0, 0, 0, {}, {},
         "[VYN][CHandlerClient] handle ApplyPermission service:4, type:0"},
        {"location icon", 5, {1, 3}, {}, 0, 0, 0, {}, {{3, true}}, "[VYN][CHandlerClient] isStarted:1 tech:3"},
        {"factory reset done", 1, {3}, {}, 0, 0, 0, {}, {}, "[VYN][CHandlerClient] qlm::E_FACTORYRESET_STATE e_state: 3"},
        {"wlan notification", 3, wlan, {}, 0, 0, 0, {}, {}, "[VYN][CHandlerClient] Name:wlanAvailable, dismissed:0"},
        {"unknown subtype", 9, {0}, {}, 0, 0, 0, {}, {}, "[VYN][CHandlerClient] Jorn receive message: 9"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        drainQueue();
        plumex::LogCapture log;
        Calls calls;
        CHandlerClient handler(calls.actions());
        std::vector<char> payload(64, 0);
        std::memcpy(payload.data(), test.payload.data(), test.payload.size());
        handler.msgHandler(static_cast<eClientMsgType>(test.type), payload.data(), vyn::technologyNone);

        EXPECT_EQ(test.queued, drainQueue());
        EXPECT_EQ(test.serverStarts, calls.serverStarts.load());
        EXPECT_TRUE(
            zorv::test::eventuallyMatches([&] { return calls.clientStarts.load(); }, ::testing::Eq(test.clientStarts)));
        EXPECT_EQ(test.diagSignals, calls.diagSignals.load());
        // Every coding may enable a phone bridge that has not heard of the speech controller.
        EXPECT_EQ(test.diagSignals, calls.speechInforms.load());
        EXPECT_EQ(test.applied, calls.applied);
        EXPECT_EQ(test.icons, calls.icons);
        if (!test.logged.empty()) {
            EXPECT_THAT(log, zorv::test::Logged(test.logged)) << test.logged;
        }
    }
}

TEST(TaskHandler, NullPayloadsAreLogged)
{
    plumex::LogCapture log;
    Calls calls;
    CHandlerClient handler(calls.actions());
    handler.msgHandler(vyn::core::CLIENT_APPLY_PERMISSION, nullptr, vyn::technologyNone);
    handler.msgHandler(vyn::core::CLIENT_DISPLAY_LOCATION_ICON, nullptr, vyn::technologyNone);
    EXPECT_EQ(2u, log.count("[VYN][CHandlerClient] Data is null"));
    EXPECT_TRUE(calls.applied.empty() && calls.icons.empty());
}

// The factory-reset and Wi-Fi notification tasks reach their clients on threads of their own,
// each with its own copy of what it needs.
TEST(TaskHandler, ResetAndNotificationTasksReachTheirClients)
{
    std::mutex mutex;
    std::vector<std::string> reached;
    const auto add = [&](const std::string& what) {
        std::lock_guard<std::mutex> guard(mutex);
        reached.push_back(what);
    };
    Calls calls;
    ClientActions actions = calls.actions();
    actions.collectFactoryReset = [&](bool factoryDefault) { add(std::string("collect ") + (factoryDefault ? "1" : "0")); };
    actions.factoryResetState = [&](qlm::E_FACTORYRESET_STATE_TAG state, bool factoryDefault) {
        add("state " + std::to_string(state) + (factoryDefault ? " true" : " false"));
    };
    actions.wlanNotification = [&](const qlm::QlmBraxNotifications& notification) {
        add(std::string("wlan ") + notification.mName + " " + std::to_string(notification.mTextIdHmi));
    };
    CHandlerClient handler(actions);
    struct Case {
        int32_t type;
        std::vector<uint8_t> payload;
        std::string reached;
    };
    std::vector<uint8_t> collectSet(19, 0);
    collectSet[18] = 0x03;
    std::vector<uint8_t> collectClear(19, 0xff);
    collectClear[18] = 0xfe;
    qlm::QlmBraxNotifications notification{};
    std::memcpy(notification.mName, "WlanOff", 7);
    notification.mTextIdHmi = 70;
    std::vector<uint8_t> wlan(sizeof(notification));
    std::memcpy(wlan.data(), &notification, sizeof(notification));
    const Case cases[] = {
        {vyn::core::CLIENT_COLLECT_FACTORY_RESET, collectSet, "collect 1"},
        {vyn::core::CLIENT_COLLECT_FACTORY_RESET, collectClear, "collect 0"},
        {vyn::core::CLIENT_FACTORY_RESET, {3}, "state 3 true"},
        {vyn::core::CLIENT_FACTORY_RESET, {4}, "state 4 false"},
        {vyn::core::CLIENT_FACTORY_RESET, {2}, "state 2 false"},
        {vyn::core::CLIENT_WLAN_NOTIFICATION, wlan, "wlan WlanOff 70"},
    };
    for (const Case& test : cases) {
        std::vector<char> payload(test.payload.begin(), test.payload.end());
        handler.msgHandler(static_cast<eClientMsgType>(test.type), payload.data(), vyn::technologyNone);
        payload.assign(payload.size(), 0);  // the task has its own copy
        ASSERT_TRUE(zorv::test::waitFor([&] {
            std::lock_guard<std::mutex> guard(mutex);
            return !reached.empty();
        })) << test.reached;
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(std::vector<std::string>{test.reached}, reached);
        reached.clear();
    }
}

// Coding messages in quick succession: the display and input clients start once per message,
// one start after the other.
TEST(TaskHandler, ClientStartsNeverOverlap)
{
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    int active = 0;
    int mostActive = 0;
    bool released = false;
    Calls calls;
    ClientActions actions = calls.actions();
    actions.startDisplayAndInput = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++entered;
        ++active;
        mostActive = std::max(mostActive, active);
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        --active;
    };
    CHandlerClient handler(actions);
    const char coding[5] = {0, 1, 0, 0, 0};
    handler.msgHandler(vyn::core::CLIENT_DIAG, coding, vyn::technologyNone);
    handler.msgHandler(vyn::core::CLIENT_DIAG, coding, vyn::technologyNone);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, zorv::test::kEventLimit, [&] { return entered == 1; }));
        // The second start must wait for the first: it does not enter in a short while.
        EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return entered > 1; }));
        released = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, zorv::test::kEventLimit, [&] { return entered == 2 && active == 0; }));
    }
    EXPECT_EQ(1, mostActive);
    drainQueue();
}

} // namespace

namespace {

// Client work on a detached thread that throws is logged there; the process goes on.
TEST(DetachedClientWork, FailuresAreLoggedNotFatal)
{
    plumex::LogCapture log;
    vyn::client::startDetached("standard", [] { throw std::runtime_error("boom"); });
    vyn::client::startDetached("other", [] { throw 7; });
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client] standard [exception] : boom"));
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client] other Unknow excpetion occur!"));
}

// A piece of owned work that waits for its answer (as a request to display management does)
// until the case gives it. The piece holds what it writes: a case that fails early leaves it
// running after the case's objects.
struct HeldPiece {
    explicit HeldPiece(vyn::client::OwnedWork& work)
    {
        work.start("held", [answered = answer.get_future().share(), ended = done] {
            answered.wait();
            *ended = true;
        });
    }
    void answerIt() { answer.set_value(); }
    bool isDone() const { return *done; }

    std::promise<void> answer;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

// The owner's end waits for the piece still at work (a request display management has not
// answered yet); what the piece throws is logged as a detached piece's is.
TEST(OwnedClientWork, TheEndWaitsForThePieceAtWork)
{
    plumex::LogCapture log;
    vyn::client::OwnedWork work;
    HeldPiece held(work);
    work.start("failing", [] { throw std::runtime_error("boom"); });
    std::future<void> ended = std::async(std::launch::async, [&work] { work.endAll(); });
    // The held piece cannot end before its answer, so neither can the owner's end.
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    held.answerIt();
    ASSERT_EQ(ended.wait_for(zorv::test::kEventLimit), std::future_status::ready);
    EXPECT_TRUE(held.isDone());
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client] failing [exception] : boom"));
}

// After the owner's end nothing more starts: a late piece is logged and dropped.
TEST(OwnedClientWork, NothingStartsAfterTheEnd)
{
    plumex::LogCapture log;
    vyn::client::OwnedWork work;
    work.start("early", [] {});
    work.endAll();
    bool ran = false;
    work.start("late", [&ran] { ran = true; });
    EXPECT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client] late not started: its owner has ended"));
    work.endAll();
    EXPECT_FALSE(ran);
}

// The harness's wait for the client work of an input waits for the owned pieces too.
TEST(OwnedClientWork, TheWaitForDetachedWorkCountsThem)
{
    vyn::client::OwnedWork work;
    HeldPiece held(work);
    held.answerIt();
    vyn::client::waitForDetachedWork();
    EXPECT_TRUE(held.isDone());
}

} // namespace
