#pragma once

// The engine's event manager: its events go to the HiCar connection machine, which it owns.

#include "morvin/impl/EventManager.h"

namespace morvin {

class CStateMachine;

class CEventManagerImpl : public CEventManager {
public:
    CEventManagerImpl() = default;
    ~CEventManagerImpl() override;

    CStateMachine* stateMachine() const { return mStateMachine; }

protected:
    void CreateStateMachine() override;

private:
    CStateMachine* mStateMachine = nullptr;
};

} // namespace morvin
