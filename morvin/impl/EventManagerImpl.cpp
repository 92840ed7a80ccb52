// The engine's event manager: the loop wired into the state machine.

#include "morvin/impl/EventManagerImpl.h"

#include "morvin/impl/HiCarStateMachine.h"

namespace morvin {

CEventManagerImpl::~CEventManagerImpl()
{
    // The loop threads dispatch into the machine: they end before it goes.
    Release();
    delete mStateMachine;
    mStateMachine = nullptr;
}

void CEventManagerImpl::CreateStateMachine()
{
    if (mStateMachine == nullptr) {
        mStateMachine = new CHiCarStateMachine;
        mStateMachine->init();
    }
}

} // namespace morvin
