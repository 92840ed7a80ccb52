// The user interface's requests, turned into packets to the technology processes and the daemon.

#include "vynd/hmi/HandlerHmi.h"

#include "common/WireRecord.h"
#include "vynd/common/QueueMsg.h"
#include "vynd/common/VynLog.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/hmi/NotificationInvoke.h"
#include "vynd/jorn/AndroidAuto.h"
#include "vynd/jorn/CarLife.h"
#include "vynd/jorn/CarPlay.h"
#include "vynd/jorn/HiCar.h"
#include "vynd/jorn/Pontilo.h"

#include <mutex>
#include <string>

namespace vyn::core {

namespace {

std::mutex& hooksMutex()
{
    // Guards the session hooks: set once by the projection server's set-up, copied by the HMI
    // handlers on the manager thread and by the clients' threads that ask for the session.
    static std::mutex mutex;
    return mutex;
}

// The one shared set of hooks, returned by reference. Callers must hold hooksMutex() for as long
// as they use it.
SessionHooks& installedHooks()
{
    static SessionHooks hooks;
    return hooks;
}

// Copies the hooks under the lock and lets the caller run the copy after the lock is released. A
// hook may thus take locks of its own or come back into this file; calling it under this
// non-recursive mutex could deadlock.
SessionHooks sessionHooks()
{
    const std::lock_guard<std::mutex> lock(hooksMutex());
    return installedHooks();
}


// Returns true, after logging, when there is no payload. Only the pointer is tested, nothing about
// the size or content behind it.
bool isPayloadMissing(const void* payload)
{
    if (payload == nullptr) {
        VYN_LOG(kLogError, "[VYN][Jorn] data null");
        return true;
    }
    return false;
}

// Connection service types of the projection technologies (CarPlay to HiCar).
constexpr uint8_t kFirstProjectionServiceType = 2;
// The range is inclusive at both ends, so the types 2, 3, 4, 5 and 6 count as projection.
constexpr uint8_t kLastProjectionServiceType = 6;
constexpr uint8_t kConnectionTypeConnect = 0;

} // namespace

// Replaces both hooks in one step under the lock, so a reader never gets one old and one new.
// Copies already taken by sessionHooks() go on calling the old ones.
void setSessionHooks(SessionHooks hooks)
{
    const std::lock_guard<std::mutex> lock(hooksMutex());
    installedHooks() = std::move(hooks);
}

eTechnology sessionTechnology()
{
    const SessionHooks hooks = sessionHooks();
    // An empty std::function would throw when called, so a hook that is not installed is answered
    // with technologyNone.
    return hooks.currentTechnology ? hooks.currentTechnology() : technologyNone;
}

CHandlerHmi& CHandlerHmi::getInstance()
{
    static CHandlerHmi handler;
    return handler;
}

CHandlerHmi::CHandlerHmi()
{
    // The table is filled before the queue handler is registered, so no record can reach an empty
    // entry. The lambda captures nothing and finds the object through getInstance().
    regCallbackFunction();
    setQueueHandler(kQueueHmi, [](int32_t subtype, const char* payload, const eTechnology& technology) {
        const eHmiMsgType type = static_cast<eHmiMsgType>(subtype);
        CHandlerHmi::getInstance().msgHandler(type, payload, technology);
    });
}

CHandlerHmi::~CHandlerHmi() = default;

void CHandlerHmi::regCallbackFunction()
{
    // Every entry gets a valid default first, since calling a null member pointer is undefined.
    // Values without an assignment below, such as 8 to 29, eHmiDeviceLists and eHmiApps, keep it
    // and end in the error log.
    for (Handler& handler : m_callbacks) {
        handler = &CHandlerHmi::handleUnhandledEvents;
    }
    m_callbacks[eHmiDiscovery] = &CHandlerHmi::handleDiscovery;
    m_callbacks[eHmiConnection] = &CHandlerHmi::handleConnection;
    m_callbacks[eHmiDeviceRemoval] = &CHandlerHmi::handleDevRemoval;
    m_callbacks[eHmiAvailableKeys] = &CHandlerHmi::handleAvailableKeys;
    // Update and create share one handler. The type is not passed on, so the handler cannot tell
    // them apart.
    m_callbacks[eHmiKeyEventUpdate] = &CHandlerHmi::handleKeyEvent;
    m_callbacks[eHmiKeyEventCreate] = &CHandlerHmi::handleKeyEvent;
    m_callbacks[eHmiSession] = &CHandlerHmi::handleSession;
    m_callbacks[eHmiSessionCurrentResolution] = &CHandlerHmi::handleSessionCurrentResolution;
    m_callbacks[eHmiClientCapabilities] = &CHandlerHmi::handleClientCapabilities;
    m_callbacks[eHmiLaunchApp] = &CHandlerHmi::handleMlRequestLaunchApp;
    m_callbacks[eHmiTerminateApp] = &CHandlerHmi::handleMlRequestTerminateApp;
    m_callbacks[eHmiInvokeNotification] = &CHandlerHmi::handleInvokeNotification;
}

void CHandlerHmi::msgHandler(const eHmiMsgType& type, const void* payload, const eTechnology& technology)
{
    VYN_LOG(kLogVerbose, "[VYN][Jorn] Jorn receive message: %d", static_cast<int>(type));
    // The value may come unchecked from a queued record, so it is tested before it indexes the
    // table: -1 and 53 are caught here, while 40 passes and finds the default entry. The payload
    // travels without its length, so the caller must supply the whole record that the type calls
    // for.
    if (type < 0 || type >= eHmiMsgTypeCount) {
        handleUnhandledEvents(payload, technology);
        return;
    }
    (this->*m_callbacks[type])(payload, technology);
}

CIpcService* CHandlerHmi::keyEventBridge(eTechnology technology, int32_t keyState)
{
    switch (technology) {
    case androidAuto:
        return CAndroidauto::getInstance();
    case appleCarPlay:
        // CarPlay knows only pressed and released.
        return keyState == 0 || keyState == 1 ? CCarplay::getInstance() : nullptr;
    case baiduCarlife:
        return CCarlife::getInstance();
    case huaweiHiCar:
        return CHicar::getInstance();
    default:
        return nullptr;
    }
}

void CHandlerHmi::handleDiscovery(const void* payload, const eTechnology&)
{
    if (isPayloadMissing(payload)) {
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Jorn] Received handleDiscovery event");
    // A local copy of the record. The bridge gets its address, which is valid only until this
    // handler returns.
    const auto discovery = wire::recordAt<qlm::QlmBraxDiscovery>(payload);
    CPontilo::getInstance()->sendDiscovery(&discovery);
}

void CHandlerHmi::handleConnection(const void* payload, const eTechnology&)
{
    if (isPayloadMissing(payload)) {
        return;
    }
    const auto connection = wire::recordAt<qlm::QlmBraxConnection>(payload);
    VYN_LOG(kLogInfo, "[VYN][Jorn] Type is %d and ServiceType is %d", connection.mType, connection.mServiceType);
    // A connect request (type 0) for service type 4 marks the session as switching; service type
    // 7, or any other request type, goes straight to the send below.
    if (connection.mType == kConnectionTypeConnect && connection.mServiceType >= kFirstProjectionServiceType &&
        connection.mServiceType <= kLastProjectionServiceType) {
        // A projection technology is about to connect: the session that it opens replaces
        // the current one.
        VYN_LOG(kLogInfo, "[VYN][Jorn] session switching for service type %d", connection.mServiceType);
        // The mark is set before the request is sent, so it is already in place when the new
        // session opens. Without an installed hook the step is skipped and the request still goes
        // out.
        if (const SessionHooks hooks = sessionHooks(); hooks.updateSessionSwitching) {
            hooks.updateSessionSwitching();
        }
    }
    CPontilo::getInstance()->sendConnection(&connection);
}

void CHandlerHmi::handleDevRemoval(const void* payload, const eTechnology&)
{
    if (isPayloadMissing(payload)) {
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Jorn] Received handleDevRemoval event");
    CPontilo::getInstance()->sendDeviceRemoval(wire::recordAt<qlm::QlmBraxDeviceRemoval>(payload));
}

void CHandlerHmi::handleAvailableKeys(const void* payload, const eTechnology&)
{
    if (isPayloadMissing(payload)) {
        return;
    }
    // The receiver is the technology named in the record, not that of the current session, so a
    // table can be sent before a session exists.
    const auto keys = wire::recordAt<AvailableKeys>(payload);
    // Every state is accepted: the key table has none.
    if (CIpcService* bridge = keyEventBridge(keys.technology, 0)) {
        bridge->sendAvailableKeys(keys.keys);
    }
}

void CHandlerHmi::handleKeyEvent(const void* payload, const eTechnology&)
{
    if (isPayloadMissing(payload)) {
        return;
    }
    const auto event = wire::recordAt<stKeyEvent>(payload);
    // Asked at the moment of handling: a queued key event goes to the session that is current now,
    // even if another was current when it was queued. The technology argument of the call is
    // ignored.
    const eTechnology technology = sessionTechnology();
    VYN_LOG(kLogInfo, "[VYN][Jorn] technolygy is %d, eKeycode is %d, eKeyState is %d", static_cast<int>(technology),
            event.keycode, static_cast<int>(static_cast<uint32_t>(event.keyState)));
    // No bridge means that the event ends with the log line above, for example a key state of 2
    // during a CarPlay session.
    if (CIpcService* bridge = keyEventBridge(technology, event.keyState)) {
        bridge->sendKeyEvent(event);
    }
}

// Does nothing, yet has its own table entry, so that session requests are not logged as unhandled.
void CHandlerHmi::handleSession(const void*, const eTechnology&) {}

void CHandlerHmi::handleSessionCurrentResolution(const void* payload, const eTechnology&)
{
    if (isPayloadMissing(payload)) {
        return;
    }
    // The payload is printed as text and must therefore end with a zero byte. Nothing is sent.
    VYN_LOG(kLogInfo, "[VYN][Jorn] serviceUuid is %s", static_cast<const char*>(payload));
}

void CHandlerHmi::handleClientCapabilities(const void* payload, const eTechnology&)
{
    // Called only for its log line: a missing payload is reported, a present one is accepted
    // without action. The launch and terminate handlers below work the same way.
    isPayloadMissing(payload);
}

void CHandlerHmi::handleMlRequestLaunchApp(const void* payload, const eTechnology&)
{
    isPayloadMissing(payload);
}

void CHandlerHmi::handleMlRequestTerminateApp(const void* payload, const eTechnology&)
{
    isPayloadMissing(payload);
}

void CHandlerHmi::handleInvokeNotification(const void* payload, const eTechnology&)
{
    if (isPayloadMissing(payload)) {
        return;
    }
    // MirrorLink, the only phone with notifications, has no bridge: the record is built and
    // logged, and nothing is sent.
    const std::string notification = static_cast<const char*>(payload);
    std::string action;
    // Receives the action through its second argument, which starts out empty.
    invokeNotiActionOf(notification, action);
    VYN_LOG(kLogInfo, "[VYN][Jorn] notiElementUuid is %s, refActElementUuid is %s", notification.c_str(),
            action.c_str());
}

// Reached both through the default table entries and directly from msgHandler for values outside
// the table. It reads neither argument, so a null payload is fine here.
void CHandlerHmi::handleUnhandledEvents(const void*, const eTechnology&)
{
    VYN_LOG(kLogError, "[VYN][Jorn] Received unhandled event");
}

} // namespace vyn::core
