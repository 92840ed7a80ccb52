// The engine's machine over one phone connection.

#include "morvin/impl/HiCarStateMachine.h"

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/HiCarStates.h"

namespace morvin {

CHiCarStateMachine::CHiCarStateMachine() : CStateMachine(kEngineEventGroup) {}

CStateFactory* CHiCarStateMachine::CreateStateFactory()
{
    return new CHiCarStateFactory;
}

// Each call makes a new object and keeps no pointer to it, so ownership goes to the caller. An id
// outside the six gives nullptr; a state added to HiCarStateId therefore needs a case here too, or
// a transition to it finds no state object.
CState* CHiCarStateFactory::CreateState(int id)
{
    switch (id) {
    case HICAR_STATE_BOOT:
        return new CHiCarStateBoot;
    case HICAR_STATE_DISCONNECTED_WITHOUT_DEVICE:
        return new CHiCarStateDisconnectedWithoutDevice;
    case HICAR_STATE_DISCONNECTED_WITH_DEVICE:
        return new CHiCarStateDisconnectedWithDevice;
    case HICAR_STATE_CONNECTING:
        return new CHiCarStateConnecting;
    case HICAR_STATE_CONNECTED:
        return new CHiCarStateConnected;
    case HICAR_STATE_DISCONNECTING:
        return new CHiCarStateDisconnecting;
    default:
        return nullptr;
    }
}

} // namespace morvin
