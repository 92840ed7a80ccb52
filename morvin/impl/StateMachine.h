#pragma once

// A state machine and its states.

#include "morvin/impl/EventManager.h"

#include <map>
#include <vector>

namespace morvin {

class CStateMachine;
class CEventHook;

// A transition request. A state id before of -2 leaves the target's recorded previous state
// as it is.
struct TranstionInfo_t {
    int stateIdBefore = 0;
    int targetStateId = 0;
    int entryArgument = 0;
    int exitArgument = 0;
    std::vector<int> statesToDestroy;
};

// Base of every state. ProcEvent answers 0 when a handler of the state took the event, 1
// when none did.
class CState : public CEventSender {
public:
    ~CState() override = default;
    virtual void onEntry(int argument);
    virtual void onExit(int argument);
    virtual int ProcEvent(CEvent& event);

    int getStateID() const { return mStateId; }
    void setStateID(int id) { mStateId = id; }
    int getStateIDBefore() const { return mStateIdBefore; }
    void setStateIDBefore(int id) { mStateIdBefore = id; }
    void setStateMachine(CStateMachine* machine) { mMachine = machine; }
    CStateMachine* getStateMachine() const { return mMachine; }
    // Asks the owning machine for a transition after the current event.
    void RequestTranstion(const TranstionInfo_t& info);

private:
    int mStateId = -1;
    int mStateIdBefore = -1;
    CStateMachine* mMachine = nullptr;
};

// Creates each state on first use and keeps it until it is destroyed.
class CStateFactory {
public:
    explicit CStateFactory(int bootStateId) : mBootStateId(bootStateId) {}
    virtual ~CStateFactory();
    CStateFactory(const CStateFactory&) = delete;
    CStateFactory& operator=(const CStateFactory&) = delete;

    virtual CState* QureyState(int id);
    virtual void DestoryState(int id);
    CState* QureyBootState() { return QureyState(mBootStateId); }

protected:
    // A new state for the id, or null when the factory has none.
    virtual CState* CreateState(int id) = 0;

private:
    int mBootStateId;
    std::map<int, CState*> mStates;
};

// Receives the events of its group, hands each to the active state (after the hooks) and then
// performs the one transition that was requested, if any.
class CStateMachine : public IEventSink {
public:
    explicit CStateMachine(unsigned groupId) : mGroupId(groupId) {}
    ~CStateMachine() override;
    CStateMachine(const CStateMachine&) = delete;
    CStateMachine& operator=(const CStateMachine&) = delete;

    void notify_event(CEvent& event) override;
    virtual void init();
    void RequestTranstion(const TranstionInfo_t& info);
    virtual void DoTranstion();
    void RegisterHook(CEventHook* hook);
    void UnRegisterHook(CEventHook* hook);
    CState* GetActiveState() const { return mActiveState; }

protected:
    virtual CStateFactory* CreateStateFactory() = 0;

private:
    unsigned mGroupId;
    CStateFactory* mFactory = nullptr;
    CState* mActiveState = nullptr;
    bool mPending = false;
    TranstionInfo_t mPendingRequest;
    std::vector<CEventHook*> mHooks;
};

} // namespace morvin
