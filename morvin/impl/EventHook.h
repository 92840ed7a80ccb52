#pragma once

// A hook that sees every event before the active state.

#include "morvin/impl/EventManager.h"

namespace morvin {

class CStateMachine;
class CScenarioHolder;

// Sees every event before the active state: 0 takes the event, 1 lets it go on.
class CEventHook {
public:
    virtual ~CEventHook() = default;
    virtual int onHookEvent(CEvent& event) = 0;
};

// A hook that a holder starts and stops.
class CScenario : public CEventHook, public CEventSender {
public:
    ~CScenario() override = default;
    int onHookEvent(CEvent& event) override;
    virtual void init(CScenarioHolder* holder) { mHolder = holder; }
    virtual void start() = 0;
    virtual void stop() = 0;

protected:
    CScenarioHolder* mHolder = nullptr;
};

// Creates the scenarios of a machine and registers their hooks with it.
class CScenarioHolder {
public:
    virtual ~CScenarioHolder() = default;
    virtual void init(CStateMachine* machine);
    virtual void CreateScenarios() {}
    void RegisterHook(CEventHook* hook);
    void UnRegisterHook(CEventHook* hook);

private:
    CStateMachine* mMachine = nullptr;
};

// The engine's own hook: lets every event go on.
class CHiCarEventHook : public CScenario {
public:
    static CHiCarEventHook& GetInstance();
    int onHookEvent(CEvent& event) override;
    void start() override;
    void stop() override;
};

class CHiCarEventHookHolder : public CScenarioHolder {
public:
    static CHiCarEventHookHolder& GetInstance();
    ~CHiCarEventHookHolder() override;
    void CreateScenarios() override;
};

} // namespace morvin
