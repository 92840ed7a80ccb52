#pragma once

// The engine's machine over one phone connection: from USB attach through the switch to the
// phone's network link and the SDK's connection to the connected session, and back. Serves
// every engine event (group 1).

#include "morvin/impl/StateMachine.h"

namespace morvin {

enum HiCarStateId : int {
    HICAR_STATE_BOOT = 0,
    HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE = 1,
    HICAR_STATE_DISCONNECTED_WITH_DEVICE = 2,
    HICAR_STATE_CONNECTING = 3,
    HICAR_STATE_CONNECTED = 4,
    HICAR_STATE_DISCONNECTING = 5,
};

class CHiCarStateMachine : public CStateMachine {
public:
    CHiCarStateMachine();

protected:
    CStateFactory* CreateStateFactory() override;
};

// Makes the six states on first use.
class CHiCarStateFactory : public CStateFactory {
public:
    CHiCarStateFactory() : CStateFactory(HICAR_STATE_BOOT) {}

protected:
    CState* CreateState(int id) override;
};

} // namespace morvin
