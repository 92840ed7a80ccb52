#pragma once

// The handler of the head unit's user-interface requests and the session hooks it reads.

#include "common/VynTechnologyPackets.h"

#include <cstdint>
#include <functional>

namespace vyn {
class CIpcService;
}

namespace vyn::core {

// Requests of the head unit's user interface that the handler turns into actions. The values
// are those the resources and elements pass; the ones without a name here have no action.
enum eHmiMsgType : int32_t {
    eHmiDiscovery = 0,
    eHmiConnection = 1,
    eHmiDeviceRemoval = 2,
    eHmiAvailableKeys = 3,
    eHmiKeyEventUpdate = 4,
    eHmiKeyEventCreate = 5,
    eHmiSession = 6,
    eHmiSessionCurrentResolution = 7,
    eHmiClientCapabilities = 30,
    eHmiLaunchApp = 31,
    eHmiTerminateApp = 32,
    eHmiInvokeNotification = 33,
    eHmiDeviceLists = 50,
    eHmiApps = 51,
    eHmiMsgTypeCount = 53,
};

// Payload of an available-keys request: the technology whose process gets the table, and
// entry k set to 1 for each available key k.
struct AvailableKeys {
    eTechnology technology;
    unsigned char keys[kAvailableKeyCount];
};

// What the handler asks of the projection server, which installs it when it starts: the
// technology of the current session (none until then), and the mark that a session is about
// to be replaced by one the user connects.
struct SessionHooks {
    std::function<eTechnology()> currentTechnology;
    std::function<void()> updateSessionSwitching;
};
void setSessionHooks(SessionHooks hooks);
// The technology of the current session; none while no projection server answers.
eTechnology sessionTechnology();

// Turns the user interface's requests into packets: phone-connection requests to the
// connection manager, key events to the bridge of the session's technology. Called directly on
// the REST server threads after a resource has changed its element, and by the manager thread
// for queued user-interface records. It keeps no state besides its fixed table, so concurrent
// calls are safe; the bridges it reaches send on the caller's thread.
class CHandlerHmi {
public:
    // The process's handler; the first call also makes it the handler of queued
    // user-interface records.
    static CHandlerHmi& getInstance();
    virtual ~CHandlerHmi();
    CHandlerHmi(const CHandlerHmi&) = delete;
    CHandlerHmi& operator=(const CHandlerHmi&) = delete;

    // Runs the table entry of `type` on the calling thread; a type outside the table is logged
    // and dropped.
    void msgHandler(const eHmiMsgType& type, const void* payload, const eTechnology& technology);

    // The bridge that takes a key event of `keyState` in a session of `technology`, or null when
    // the event is dropped: CarPlay takes only pressed and released, MirrorLink and no session
    // take none.
    static CIpcService* keyEventBridge(eTechnology technology, int32_t keyState);

private:
    using Handler = void (CHandlerHmi::*)(const void*, const eTechnology&);

    CHandlerHmi();
    void regCallbackFunction();

    void handleDiscovery(const void* payload, const eTechnology& technology);
    void handleConnection(const void* payload, const eTechnology& technology);
    void handleDevRemoval(const void* payload, const eTechnology& technology);
    void handleAvailableKeys(const void* payload, const eTechnology& technology);
    void handleKeyEvent(const void* payload, const eTechnology& technology);
    void handleSession(const void* payload, const eTechnology& technology);
    void handleSessionCurrentResolution(const void* payload, const eTechnology& technology);
    void handleClientCapabilities(const void* payload, const eTechnology& technology);
    void handleMlRequestLaunchApp(const void* payload, const eTechnology& technology);
    void handleMlRequestTerminateApp(const void* payload, const eTechnology& technology);
    void handleInvokeNotification(const void* payload, const eTechnology& technology);
    void handleUnhandledEvents(const void* payload, const eTechnology& technology);

    Handler m_callbacks[eHmiMsgTypeCount] = {};
};

} // namespace vyn::core
