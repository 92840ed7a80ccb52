// Sets up the USB link and connects a phone.

#include "morvin/impl/ConnectManager.h"

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/usb/UsbManager.h"

namespace morvin {

// Brings up the USB network link in small steps, each triggered by an event, so the event loop is
// never held while the phone changes over. connectToDevice reads the sub-state, does that step's
// work, stores the next sub-state and posts the event that leads back to it. The connection state
// reported to the listener is kept apart from this and goes through a queue in the run state.
CHiCarConnectManager& CHiCarConnectManager::getInstance()
{
    static CHiCarConnectManager* instance = new CHiCarConnectManager;  // lives to process end
    return *instance;
}

// Reads the atomic pointer once, so the null test and the dereference see the same value even if
// setUsbManager runs in between.
HicarUsbManager& CHiCarConnectManager::usbManager()
{
    HicarUsbManager* manager = mUsbManager;
    return manager != nullptr ? *manager : HicarUsbManager::getInstance();
}

void CHiCarConnectManager::Initialize()
{
    mConnectState = HICAR_CONNECT_STATE_BOOT;
    mSubState = HICAR_CONNECT_SUB_IDLE;
}

void CHiCarConnectManager::Release()
{
    mConnectState = HICAR_CONNECT_STATE_BOOT;
    mSubState = HICAR_CONNECT_SUB_IDLE;
}

// The state is queued before the event is posted, so whoever handles the event finds it there.
void CHiCarConnectManager::updateConnectState(HiCar_ConnectState state)
{
    HicarSystemRunState::getInstance().pushConnectState(state);
    mConnectState = state;
    CEventManager::post(HICAR_EV_CONNECT_STATE_CHANGED, 1, true);
}

HiCar_ConnectSubState CHiCarConnectManager::updateConnectSubState(HiCar_ConnectSubState subState)
{
    return mSubState.exchange(subState);
}

// For example, ATTACHED requests the network function and becomes SWITCHED; the interface is
// missing, so a timer raises the event again after 100000 microseconds (0.1 s); once it is present
// the state becomes LINKED, and one more event sets the address. In IDLE a late event does
// nothing.
void CHiCarConnectManager::connectToDevice()
{
    MLOG(kLogNormal, "Enter, ConnectSubState:%d", static_cast<int>(mSubState.load()));
    HicarUsbManager& usb = usbManager();
    switch (mSubState.load()) {
    case HICAR_CONNECT_SUB_ATTACHED:
        // A phone that already shows its network interface is not sent the control message again.
        if (!usb.checkNcmDev() && usb.sendUsbControlMessage() != 0) {
            return;  // the switch failed: the connecting state waits for a disconnect or unplug
        }
        mSubState = HICAR_CONNECT_SUB_SWITCHED;
        CEventManager::post(HICAR_EV_CONNECT_DEVICE, 0, false);
        break;
    case HICAR_CONNECT_SUB_SWITCHED:
        if (usb.checkNcmDev()) {
            mSubState = HICAR_CONNECT_SUB_LINKED;
            CEventManager::post(HICAR_EV_CONNECT_DEVICE, 0, false);
        } else if (CEventManager* manager = CEventManager::getEventManager()) {
            manager->startTimer(kInterfacePollMicros, HICAR_EV_CONNECT_DEVICE);
        }
        break;
    case HICAR_CONNECT_SUB_LINKED:
        // Without an address there is nothing to announce, and no further event is posted from
        // here.
        if (usb.setIpInfo()) {
            usb.startMdnsService();
        }
        break;
    default:
        break;
    }
}

} // namespace morvin
