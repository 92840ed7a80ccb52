// Tests of the state machine.

#include "morvin/impl/EventHook.h"
#include "morvin/impl/StateMachine.h"
#include "morvin/tests/ManualClock.h"
#include "morvin/tests/RecordingLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace morvin::test {
namespace {

constexpr unsigned kGo = 0x1000001;  // parameter: the target state; value: entry argument

// A state that logs its entries, exits and events, and asks for the transition that an event
// names.
class LoggingState : public CState {
public:
    LoggingState(std::vector<std::string>& log, std::vector<int>& destroyList)
        : mLog(log), mDestroyList(destroyList)
    {
    }
    ~LoggingState() override { mLog.push_back("~" + std::to_string(getStateID())); }
    void onEntry(int argument) override { mLog.push_back("entry " + std::to_string(getStateID()) + "/" + std::to_string(argument)); }
    void onExit(int argument) override { mLog.push_back("exit " + std::to_string(getStateID()) + "/" + std::to_string(argument)); }
    int ProcEvent(CEvent& event) override
    {
        mLog.push_back("event " + std::to_string(getStateID()));
        if (event.getEventId() != kGo) {
            return 1;
        }
        TranstionInfo_t info;
        info.stateIdBefore = event.getPayload() == "keep" ? -2 : getStateID();
        info.targetStateId = static_cast<int>(event.getParameter());
        info.entryArgument = event.getValue();
        info.exitArgument = event.getValue() + 100;
        info.statesToDestroy = mDestroyList;
        RequestTranstion(info);
        return 0;
    }

private:
    std::vector<std::string>& mLog;
    std::vector<int>& mDestroyList;
};

class TestFactory : public CStateFactory {
public:
    TestFactory(std::vector<std::string>& log, std::vector<int>& destroyList)
        : CStateFactory(0), mLog(log), mDestroyList(destroyList)
    {
    }

protected:
    // States 0 to 3 exist; any other id has none.
    CState* CreateState(int id) override { return id <= 3 ? new LoggingState(mLog, mDestroyList) : nullptr; }

private:
    std::vector<std::string>& mLog;
    std::vector<int>& mDestroyList;
};

// What the states write to; a base of its own so that it outlives the states, which the
// machine's destructor deletes.
struct MachineRecord {
    std::vector<std::string> log;
    std::vector<int> destroyList;
};

class TestMachine : public MachineRecord, public CStateMachine {
public:
    TestMachine() : CStateMachine(1) {}

protected:
    CStateFactory* CreateStateFactory() override { return new TestFactory(log, destroyList); }
};

class Hook : public CEventHook {
public:
    explicit Hook(int answer) : mAnswer(answer) {}
    int onHookEvent(CEvent&) override
    {
        ++calls;
        return mAnswer;
    }
    int calls = 0;

private:
    int mAnswer;
};

// The machine is started as the engine starts it: by its event manager's start-up step. The
// tests then hand it events on their own thread (the loop has none to dispatch).
class StateMachineFramework : public ::testing::Test {
protected:
    void SetUp() override
    {
        mManager = std::make_unique<TestEventManager>(nullptr, [this](TestEventManager&) { mMachine.init(); });
        mManager->Initialize();
        mMachine.log.clear();
    }
    void send(unsigned id, unsigned parameter = 0, int value = 0, const std::string& payload = "")
    {
        CEvent event(id, parameter, false);
        event.setValue(value);
        event.setPayload(payload);
        mMachine.notify_event(event);
    }
    int active() { return mMachine.GetActiveState()->getStateID(); }

    ManualClockScope mClock;
    TestMachine mMachine;
    std::unique_ptr<TestEventManager> mManager;
};

TEST_F(StateMachineFramework, TransitionsRunExitThenEntryWithTheRequestsArguments)
{
    struct Step {
        unsigned target;
        int argument;
        std::vector<std::string> log;
        int activeAfter;
        int previousOfActive;
    };
    const std::vector<Step> steps = {
        {1, 5, {"event 0", "exit 0/105", "entry 1/5"}, 1, 0},
        {2, 6, {"event 1", "exit 1/106", "entry 2/6"}, 2, 1},
        // to the same state: exit and entry of that one object, the previous id unchanged
        {2, 7, {"event 2", "exit 2/107", "entry 2/7"}, 2, 1},
        // a target without a state: nothing happens, the request stays pending
        {9, 8, {"event 2"}, 2, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.target);
        mMachine.log.clear();
        send(kGo, step.target, step.argument);
        EXPECT_EQ(mMachine.log, step.log);
        EXPECT_EQ(active(), step.activeAfter);
        EXPECT_EQ(mMachine.GetActiveState()->getStateIDBefore(), step.previousOfActive);
    }
    // The pending request is retried after the next event, which asks for nothing.
    mMachine.log.clear();
    send(0x1000099);
    EXPECT_EQ(mMachine.log, std::vector<std::string>{"event 2"});
}

TEST_F(StateMachineFramework, SameStateTransitionKeepsTheObject)
{
    CState* before = mMachine.GetActiveState();
    send(kGo, 0, 3);
    EXPECT_EQ(mMachine.GetActiveState(), before);
    EXPECT_EQ(mMachine.log, (std::vector<std::string>{"event 0", "exit 0/103", "entry 0/3"}));
}

TEST_F(StateMachineFramework, DestroyListDeletesTheStateJustLeftAndTheNextVisitMakesAFreshOne)
{
    send(kGo, 1);
    CState* first = mMachine.GetActiveState();
    first->setStateIDBefore(42);
    mMachine.destroyList = {1};
    send(kGo, 2);
    EXPECT_EQ(mMachine.log.back(), "~1");
    mMachine.destroyList.clear();
    send(kGo, 1);
    EXPECT_EQ(mMachine.GetActiveState()->getStateIDBefore(), 2);  // a fresh state, told where it came from
}

TEST_F(StateMachineFramework, ADestroyListNamingTheTargetLeavesTheActiveStateAlive)
{
    mMachine.destroyList = {1};
    send(kGo, 1);
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(mMachine.log.back(), "entry 1/0");
    send(kGo, 2);  // the state still works
    EXPECT_EQ(active(), 2);
}

TEST_F(StateMachineFramework, PreviousStateMinusTwoLeavesTheTargetsRecordUnchanged)
{
    send(kGo, 1);
    send(kGo, 2);  // state 1 recorded 0 as its previous state
    send(kGo, 1, 0, "keep");
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(mMachine.GetActiveState()->getStateIDBefore(), 0);
}

TEST_F(StateMachineFramework, HooksSeeEventsFirstAndCanSwallowThem)
{
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool reachesState;
        std::vector<int> callsPerHook;
    };
    const std::vector<Case> cases = {
        {"no hooks", {}, true, {}},
        {"one hook lets go", {1}, true, {1}},
        {"one hook takes", {0}, false, {1}},
        {"first takes, second not asked", {0, 1}, false, {1, 0}},
        {"last answers neither 0 nor 1", {1, 2}, false, {1, 1}},
        {"both let go", {1, 1}, true, {1, 1}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::unique_ptr<Hook>> hooks;
        for (int answer : testCase.answers) {
            hooks.push_back(std::make_unique<Hook>(answer));
            mMachine.RegisterHook(hooks.back().get());
            mMachine.RegisterHook(hooks.back().get());  // a second registration is ignored
        }
        mMachine.log.clear();
        send(0x1000050);
        EXPECT_EQ(!mMachine.log.empty(), testCase.reachesState);
        for (std::size_t i = 0; i < hooks.size(); ++i) {
            EXPECT_EQ(hooks[i]->calls, testCase.callsPerHook[i]);
            mMachine.UnRegisterHook(hooks[i].get());
        }
    }
}

TEST_F(StateMachineFramework, TheEnginesHookHolderRegistersAHookThatLetsEverythingThrough)
{
    CScenarioHolder holder;
    holder.init(&mMachine);
    CHiCarEventHook& hook = CHiCarEventHook::GetInstance();
    hook.init(&holder);
    hook.start();
    send(0x1000050);
    EXPECT_EQ(mMachine.log, std::vector<std::string>{"event 0"});
    hook.stop();
    hook.init(nullptr);
}

TEST(StateMachineWithoutManager, InitDoesNothingAndEventsAreDropped)
{
    TestMachine machine;
    machine.init();
    CEvent event(kGo, 1, false);
    machine.notify_event(event);
    EXPECT_EQ(machine.GetActiveState(), nullptr);
    EXPECT_TRUE(machine.log.empty());
}

} // namespace
} // namespace morvin::test
