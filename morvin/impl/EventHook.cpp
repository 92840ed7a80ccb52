// A hook that sees every event before the active state.

#include "morvin/impl/EventHook.h"

#include "morvin/impl/StateMachine.h"

namespace morvin {

// Connects hooks to a state machine through a holder. The holder's init keeps the machine and runs
// CreateScenarios, where the engine's holder makes itself known to its hook and starts it; start
// and stop then go from hook to holder to machine.
int CScenario::onHookEvent(CEvent&)
{
    return 1;
}

void CScenarioHolder::init(CStateMachine* machine)
{
    // Must be set before CreateScenarios: the hooks started there register through this pointer,
    // and a null one makes RegisterHook do nothing.
    mMachine = machine;
    CreateScenarios();
}

void CScenarioHolder::RegisterHook(CEventHook* hook)
{
    if (mMachine != nullptr) {
        mMachine->RegisterHook(hook);
    }
}

void CScenarioHolder::UnRegisterHook(CEventHook* hook)
{
    if (mMachine != nullptr) {
        mMachine->UnRegisterHook(hook);
    }
}

CHiCarEventHook& CHiCarEventHook::GetInstance()
{
    static CHiCarEventHook instance;
    return instance;
}

int CHiCarEventHook::onHookEvent(CEvent&)
{
    return 1;
}

void CHiCarEventHook::start()
{
    if (mHolder != nullptr) {
        mHolder->RegisterHook(this);
    }
}

void CHiCarEventHook::stop()
{
    if (mHolder != nullptr) {
        mHolder->UnRegisterHook(this);
    }
}

CHiCarEventHookHolder& CHiCarEventHookHolder::GetInstance()
{
    static CHiCarEventHookHolder instance;
    return instance;
}

CHiCarEventHookHolder::~CHiCarEventHookHolder()
{
    CHiCarEventHook::GetInstance().stop();
}

void CHiCarEventHookHolder::CreateScenarios()
{
    CHiCarEventHook::GetInstance().init(this);
    CHiCarEventHook::GetInstance().start();
}

} // namespace morvin
