/*
 * Implements the server, session, control client and controller calls on local objects, with one
 * process-wide world that lists servers and control clients, logs calls and holds scripted
 * statuses. Commands to a session or control client check their pointers, are logged through
 * recordCall and take their result from the status scripted under the function's name. Server
 * commands and unknown server properties go on to the delegate instead. Servers, sessions and
 * controllers guard their own state with their own mutex, while the lists, the log and a client's
 * started flag are under the world's mutex. Sessions and control clients hold a reference to their
 * server, so it outlives them.
 */
#include "platform/airplay/ReceiverObjects.h"

#include "platform/airplay/Utilities.h"

#include <algorithm>
#include <cstring>

namespace airplay {

// The function-local static makes the first call create the world exactly once, even when several
// threads arrive together.
ReceiverWorld& world()
{
    // Never destroyed: queues may still run while the process exits.
    static auto* instance = new ReceiverWorld();
    return *instance;
}

// Logs the call as name(arguments) and returns the status scripted for that name, or kNoErr if
// there is none. With kParamErr scripted for "CarPlayControlClientStart", that call is still
// logged but answers kParamErr. It locks the world's mutex, which is not recursive, so a caller
// must not already hold it.
OSStatus recordCall(const std::string& name, const std::string& arguments)
{
    ReceiverWorld& w = world();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.calls.push_back(name + "(" + arguments + ")");
    const auto scripted = w.statuses.find(name);
    return scripted == w.statuses.end() ? kNoErr : scripted->second;
}

} // namespace airplay

namespace {

// Copies the name under the controller's lock and lets go of it on return, so callers that pass
// the text to recordCall do not hold both locks at once.
std::string controllerText(CarPlayControllerRef controller)
{
    if (controller == nullptr) {
        return "null";
    }
    std::lock_guard<std::mutex> lock(controller->mutex);
    return controller->name;
}

// Removes every occurrence of the pointer and does nothing if it is absent. It neither locks nor
// releases: the caller holds the mutex that guards the list.
template <typename T>
void removeFrom(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

void putNumber(CFMutableDictionaryRef dictionary, const char* key, int64_t value)
{
    CFNumberRef number = CFNumberCreateInt64(value);
    CFDictionarySetValue(dictionary, CFSTR(key), number);
    // The dictionary retained the number when it was stored, so this gives up only the local
    // reference. The same pattern follows each value created and stored below.
    CFRelease(number);
}

// The CFType callbacks make the dictionary retain its keys and values and release them when it is
// destroyed. The caller owns the returned reference.
CFMutableDictionaryRef newDictionary()
{
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Writes one resource as a nested dictionary, leaving out zero fields and a null borrowID. A
// change with type 1 and nothing else becomes {"type": 1} under its key.
void putResource(CFMutableDictionaryRef request, const char* key, const AirPlayResourceChange& resource)
{
    // Type 0 means no change, so the key is left out altogether and other fields set in the
    // resource are ignored.
    if (resource.type == 0) {
        return;
    }
    CFMutableDictionaryRef values = newDictionary();
    putNumber(values, "type", resource.type);
    if (resource.priority != 0) putNumber(values, "priority", resource.priority);
    if (resource.takeConstraint != 0) putNumber(values, "takeConstraint", resource.takeConstraint);
    if (resource.borrowOrUnborrowConstraint != 0)
        putNumber(values, "borrowOrUnborrowConstraint", resource.borrowOrUnborrowConstraint);
    if (resource.borrowID != nullptr) {
        CFStringRef id = airplay::makeString(resource.borrowID);
        CFDictionarySetValue(values, CFSTR("borrowID"), id);
        CFRelease(id);
    }
    CFDictionarySetValue(request, CFSTR(key), values);
    CFRelease(values);
}

} // namespace

AirPlayReceiverServerObject::AirPlayReceiverServerObject()
    : CFObject(airplay::kTypeServer), queue(DispatchQueueCreate("AirPlayReceiverServerQueue"))
{
}

// The world lists servers by plain pointer, so the entry has to go before the memory does. The
// inner block ends the lock before the queue is released.
AirPlayReceiverServerObject::~AirPlayReceiverServerObject()
{
    {
        std::lock_guard<std::mutex> lock(airplay::world().mutex);
        removeFrom(airplay::world().servers, this);
    }
    DispatchRelease(queue);
}

// Starts the property dictionary with the transport type and the peer address. The address is also
// kept as raw bytes, which the MAC address getter reads without going through the dictionary.
AirPlayReceiverSessionObject::AirPlayReceiverSessionObject(AirPlayReceiverServerRef owner, int32_t transportType,
                                                           const std::array<uint8_t, 6>& address)
    : CFObject(airplay::kTypeSession), server(owner), queue(DispatchQueueCreate("AirPlayReceiverSessionQueue")),
      properties(newDictionary()), peerAddress(address)
{
    // Keeps the server alive for as long as the session exists; the destructor gives this
    // reference back.
    CFRetain(server);
    putNumber(properties, "transportType", transportType);
    CFDataRef data = CFDataCreate(nullptr, peerAddress.data(), static_cast<CFIndex>(peerAddress.size()));
    CFDictionarySetValue(properties, CFSTR("peerInterfaceMACAddress"), data);
    CFRelease(data);
}

AirPlayReceiverSessionObject::~AirPlayReceiverSessionObject()
{
    CFRelease(properties);
    DispatchRelease(queue);
    CFRelease(server);
}

CarPlayControlClientObject::CarPlayControlClientObject(AirPlayReceiverServerRef owner, CarPlayControlClientEventFunc function,
                                                       void* eventContext)
    : CFObject(airplay::kTypeControlClient), server(owner), eventFunc(function), context(eventContext)
{
    CFRetain(server);
}

// Takes the client off the world's list, then drops its reference to the server.
CarPlayControlClientObject::~CarPlayControlClientObject()
{
    {
        std::lock_guard<std::mutex> lock(airplay::world().mutex);
        removeFrom(airplay::world().controlClients, this);
    }
    // Must stay outside the locked block: if this is the last reference, the server's destructor
    // runs here and locks the same mutex, which would deadlock.
    CFRelease(server);
}

// Copies its arguments and joins no list here, unlike a server or control client, which is listed
// by its create function.
CarPlayController::CarPlayController(const std::string& controllerName, const std::array<uint8_t, 6>& address,
                                     const std::string& interface, const std::string& version)
    : CFObject(airplay::kTypeController), name(controllerName), bluetoothAddress(address), interfaceName(interface),
      sourceVersion(version)
{
}

// Creates and lists a server, then hands it to the caller. The list entry takes no reference, so
// the caller's release can destroy the server, and its destructor removes the entry.
OSStatus AirPlayReceiverServerCreate(AirPlayReceiverServerRef* outServer)
{
    if (outServer == nullptr) {
        return kParamErr;
    }
    auto* server = new AirPlayReceiverServerObject();
    {
        std::lock_guard<std::mutex> lock(airplay::world().mutex);
        airplay::world().servers.push_back(server);
    }
    airplay::startControlSocketFromEnvironment();
    *outServer = server;
    return kNoErr;
}

// Copies the struct, so the caller's delegate need not live on, though its context pointer must
// stay valid while callbacks can use it. Null resets all callbacks to null, which the callers
// below treat as no delegate.
void AirPlayReceiverServerSetDelegate(AirPlayReceiverServerRef server, const AirPlayReceiverServerDelegate* delegate)
{
    if (server == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(server->mutex);
    server->delegate = delegate == nullptr ? AirPlayReceiverServerDelegate{} : *delegate;
}

// Updates the started flag for the two known commands, then passes every command, known or not, to
// the delegate. The result is the delegate's status, or kNoErr without a control function; a
// status scripted for this function is not used.
OSStatus AirPlayReceiverServerControl(AirPlayReceiverServerRef server, uint32_t, CFStringRef command,
                                      CFTypeRef qualifier, CFDictionaryRef params, CFDictionaryRef* outParams)
{
    if (server == nullptr || command == nullptr) {
        return kParamErr;
    }
    const std::string name = airplay::stringOf(command);
    AirPlayReceiverServerDelegate delegate;
    {
        std::lock_guard<std::mutex> lock(server->mutex);
        if (name == "startServer") {
            server->started = true;
        } else if (name == "stopServer") {
            server->started = false;
        }
        // The delegate is copied under the lock and called after it is released, so a callback may
        // call back into functions that lock this server, such as the delegate setter.
        delegate = server->delegate;
    }
    airplay::recordCall("AirPlayReceiverServerControl", name);
    if (delegate.control_f == nullptr) {
        return kNoErr;
    }
    return delegate.control_f(server, command, qualifier, params, outParams, delegate.context);
}

// Answers "sourceVersion" itself, before looking at the delegate, so a delegate cannot override
// it. Other names go to the delegate, and without a copy function they answer null with
// kNotFoundErr. The caller owns the returned object.
CFTypeRef AirPlayReceiverServerCopyProperty(AirPlayReceiverServerRef server, uint32_t, CFStringRef property,
                                            CFTypeRef qualifier, OSStatus* outErr)
{
    OSStatus ignored;
    // Binds to the caller's variable or to a local one, so the code below can write the status
    // without checking, and the delegate is never handed a null error pointer.
    OSStatus& err = outErr == nullptr ? ignored : *outErr;
    if (server == nullptr || property == nullptr) {
        err = kParamErr;
        return nullptr;
    }
    if (airplay::stringOf(property) == "sourceVersion") {
        err = kNoErr;
        return airplay::makeString(AirPlaySourceVersionString());
    }
    AirPlayReceiverServerDelegate delegate;
    {
        std::lock_guard<std::mutex> lock(server->mutex);
        delegate = server->delegate;
    }
    if (delegate.copyProperty_f == nullptr) {
        err = kNotFoundErr;
        return nullptr;
    }
    return delegate.copyProperty_f(server, property, qualifier, &err, delegate.context);
}

// Returns the queue without adding a reference; it is released with the server, so it must not be
// used after that.
DispatchQueueRef AirPlayReceiverServerGetDispatchQueue(AirPlayReceiverServerRef server)
{
    return server == nullptr ? nullptr : server->queue;
}

// Copies the struct under the session's lock, with null clearing the callbacks, as for the server.
void AirPlayReceiverSessionSetDelegate(AirPlayReceiverSessionRef session, const AirPlayReceiverSessionDelegate* delegate)
{
    if (session == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(session->mutex);
    session->delegate = delegate == nullptr ? AirPlayReceiverSessionDelegate{} : *delegate;
}

// Looks only in the session's own dictionary; the session delegate's copyProperty_f is not asked.
CFTypeRef AirPlayReceiverSessionCopyProperty(AirPlayReceiverSessionRef session, uint32_t, CFStringRef property,
                                             CFTypeRef, OSStatus* outErr)
{
    OSStatus ignored;
    OSStatus& err = outErr == nullptr ? ignored : *outErr;
    if (session == nullptr || property == nullptr) {
        err = kParamErr;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(session->mutex);
    const void* value = CFDictionaryGetValue(session->properties, property);
    if (value == nullptr) {
        err = kNotFoundErr;
        return nullptr;
    }
    err = kNoErr;
    // The retain happens while the lock is still held, so the value survives even if its property
    // is replaced right afterwards. The caller has to release it.
    return CFRetain(value);
}

OSStatus AirPlayReceiverSessionGetPeerInterfaceMACAddress(AirPlayReceiverSessionRef session, uint8_t outAddress[6])
{
    if (session == nullptr || outAddress == nullptr) {
        return kParamErr;
    }
    std::lock_guard<std::mutex> lock(session->mutex);
    std::memcpy(outAddress, session->peerAddress.data(), 6);
    return kNoErr;
}

DispatchQueueRef AirPlayReceiverSessionGetDispatchQueue(AirPlayReceiverSessionRef session)
{
    return session == nullptr ? nullptr : session->queue;
}

// Logs the request and reports the outcome in two places. The return value is kNoErr once the
// arguments are valid, and a scripted failure reaches only the completion, so a caller without a
// completion does not see it.
OSStatus AirPlayReceiverSessionChangeModes(AirPlayReceiverSessionRef session, const AirPlayModeChanges* changes,
                                           CFStringRef reason, AirPlayReceiverSessionChangeModesCompletion completion,
                                           void* context)
{
    if (session == nullptr || changes == nullptr) {
        return kParamErr;
    }
    OSStatus err = kNoErr;
    CFDictionaryRef request = AirPlayCreateModesDictionary(changes, reason, &err);
    char arguments[160];
    // Resources are logged as type/borrowID, with "-" for a null ID: taking only the screen gives
    // "screen=1/-, mainAudio=0/-, speech=0, phoneCall=0, turnByTurn=0". snprintf cuts text longer
    // than the buffer, so a long ID can shorten the log entry but not overrun it.
    std::snprintf(arguments, sizeof arguments, "screen=%d/%s, mainAudio=%d/%s, speech=%d, phoneCall=%d, turnByTurn=%d",
                  changes->screen.type, changes->screen.borrowID == nullptr ? "-" : changes->screen.borrowID,
                  changes->mainAudio.type, changes->mainAudio.borrowID == nullptr ? "-" : changes->mainAudio.borrowID,
                  changes->speech, changes->phoneCall, changes->turnByTurn);
    const OSStatus status = airplay::recordCall("AirPlayReceiverSessionChangeModes", arguments);
    CFRelease(request);
    if (completion != nullptr) {
        struct Completion {
            AirPlayReceiverSessionChangeModesCompletion function;
            OSStatus status;
            void* context;
        };
        // The heap object carries the callback, status and context to the session's queue. The
        // unique_ptr there frees it after the call; the response argument is null.
        DispatchAsync(session->queue, new Completion{completion, status, context}, [](void* data) {
            std::unique_ptr<Completion> done(static_cast<Completion*>(data));
            done->function(done->status, nullptr, done->context);
        });
    }
    return kNoErr;
}

OSStatus AirPlayReceiverSessionForceKeyFrame(AirPlayReceiverSessionRef session)
{
    return session == nullptr ? kParamErr : airplay::recordCall("AirPlayReceiverSessionForceKeyFrame", "");
}

// Logs the report as hex text: device 7 with the bytes 01 and ff is recorded as "7, 01ff". A null
// report is accepted only with size 0, which leaves the hex part empty.
OSStatus AirPlayReceiverSessionSendHIDReport(AirPlayReceiverSessionRef session, uint32_t deviceUID,
                                             const uint8_t* report, size_t size)
{
    if (session == nullptr || (report == nullptr && size != 0)) {
        return kParamErr;
    }
    std::string hex;
    // Two hex digits and the terminating NUL.
    char byte[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", report[i]);
        hex += byte;
    }
    return airplay::recordCall("AirPlayReceiverSessionSendHIDReport", std::to_string(deviceUID) + ", " + hex);
}

OSStatus AirPlayReceiverSessionSetNightMode(AirPlayReceiverSessionRef session, bool nightMode)
{
    return session == nullptr ? kParamErr
                              : airplay::recordCall("AirPlayReceiverSessionSetNightMode", nightMode ? "1" : "0");
}

OSStatus AirPlayReceiverSessionSetLimitedUI(AirPlayReceiverSessionRef session, bool limitedUI)
{
    return session == nullptr ? kParamErr
                              : airplay::recordCall("AirPlayReceiverSessionSetLimitedUI", limitedUI ? "1" : "0");
}

OSStatus AirPlayReceiverSessionRequestUI(AirPlayReceiverSessionRef session, CFStringRef url)
{
    return session == nullptr ? kParamErr
                              : airplay::recordCall("AirPlayReceiverSessionRequestUI",
                                                    url == nullptr ? "null" : airplay::stringOf(url));
}

OSStatus AirPlayReceiverSessionRequestSiriAction(AirPlayReceiverSessionRef session, int32_t action)
{
    return session == nullptr ? kParamErr
                              : airplay::recordCall("AirPlayReceiverSessionRequestSiriAction", std::to_string(action));
}

// Only the number of entries is logged, such as "3 entries", not their keys or values.
OSStatus AirPlayReceiverSessionUpdateVehicleInformation(AirPlayReceiverSessionRef session, CFDictionaryRef information)
{
    if (session == nullptr || information == nullptr) {
        return kParamErr;
    }
    return airplay::recordCall("AirPlayReceiverSessionUpdateVehicleInformation",
                               std::to_string(CFDictionaryGetCount(information)) + " entries");
}

// Logs the message length, not its content. Unlike the mode change, the completion runs on the
// calling thread before this function returns, so the caller must not hold a lock that the
// completion needs. Both get the same status.
OSStatus AirPlayReceiverSessionSendiAPMessage(AirPlayReceiverSessionRef session, CFDataRef message,
                                              void (*completion)(OSStatus, void*), void* context)
{
    if (session == nullptr || message == nullptr) {
        return kParamErr;
    }
    const OSStatus status = airplay::recordCall("AirPlayReceiverSessionSendiAPMessage",
                                                std::to_string(CFDataGetLength(message)) + " bytes");
    if (completion != nullptr) {
        completion(status, context);
    }
    return status;
}

// Builds the request from the fields that differ from zero. A tri-state of -1 is therefore written
// as a number, while 0 leaves its key out: phoneCall -1 gives {"phoneCall": -1}. The caller owns
// the result and must release it, as the mode change above does.
CFDictionaryRef AirPlayCreateModesDictionary(const AirPlayModeChanges* changes, CFStringRef reason, OSStatus* outErr)
{
    if (changes == nullptr) {
        if (outErr != nullptr) {
            *outErr = kParamErr;
        }
        return nullptr;
    }
    CFMutableDictionaryRef request = newDictionary();
    putResource(request, "screen", changes->screen);
    putResource(request, "mainAudio", changes->mainAudio);
    if (changes->speech != 0) putNumber(request, "speech", changes->speech);
    if (changes->phoneCall != 0) putNumber(request, "phoneCall", changes->phoneCall);
    if (changes->turnByTurn != 0) putNumber(request, "turnByTurn", changes->turnByTurn);
    if (reason != nullptr) {
        CFDictionarySetValue(request, CFSTR("reason"), reason);
    }
    if (outErr != nullptr) {
        *outErr = kNoErr;
    }
    return request;
}

// A scripted failure returns before anything is created, so outClient keeps its old value and no
// client is listed. On success the world lists the client without a reference, and the client's
// destructor removes it.
OSStatus CarPlayControlClientCreateWithServer(CarPlayControlClientRef* outClient, AirPlayReceiverServerRef server,
                                              CarPlayControlClientEventFunc eventFunc, void* context)
{
    if (outClient == nullptr || server == nullptr) {
        return kParamErr;
    }
    const OSStatus status = airplay::recordCall("CarPlayControlClientCreateWithServer", "");
    if (status != kNoErr) {
        return status;
    }
    auto* client = new CarPlayControlClientObject(server, eventFunc, context);
    {
        std::lock_guard<std::mutex> lock(airplay::world().mutex);
        airplay::world().controlClients.push_back(client);
    }
    *outClient = client;
    return kNoErr;
}

OSStatus CarPlayControlClientStart(CarPlayControlClientRef client)
{
    if (client == nullptr) {
        return kParamErr;
    }
    const OSStatus status = airplay::recordCall("CarPlayControlClientStart", "");
    if (status == kNoErr) {
        // recordCall has already released the world's mutex, so it can be taken again here. The
        // flag is set only when the scripted status is kNoErr.
        std::lock_guard<std::mutex> lock(airplay::world().mutex);
        client->started = true;
    }
    return status;
}

// Clears the flag before the call is logged, so the client counts as stopped even when a failure
// is scripted, whereas a failed start leaves the flag as it was.
OSStatus CarPlayControlClientStop(CarPlayControlClientRef client)
{
    if (client == nullptr) {
        return kParamErr;
    }
    {
        std::lock_guard<std::mutex> lock(airplay::world().mutex);
        client->started = false;
    }
    return airplay::recordCall("CarPlayControlClientStop", "");
}

// Only logs the controller's name and returns the scripted status; no session is created here.
OSStatus CarPlayControlClientConnect(CarPlayControlClientRef client, CarPlayControllerRef controller)
{
    if (client == nullptr || controller == nullptr) {
        return kParamErr;
    }
    return airplay::recordCall("CarPlayControlClientConnect", controllerText(controller));
}

OSStatus CarPlayControlClientDisconnect(CarPlayControlClientRef client, CarPlayControllerRef controller)
{
    if (client == nullptr || controller == nullptr) {
        return kParamErr;
    }
    return airplay::recordCall("CarPlayControlClientDisconnect", controllerText(controller));
}

// Logs the name and the address text, separated by a comma; the address is not checked for its
// format.
OSStatus CarPlayControlClientSTALeft(CarPlayControlClientRef client, CarPlayControllerRef controller, CFStringRef address)
{
    if (client == nullptr || controller == nullptr || address == nullptr) {
        return kParamErr;
    }
    return airplay::recordCall("CarPlayControlClientSTALeft",
                               controllerText(controller) + ", " + airplay::stringOf(address));
}

// Returns a new string owned by the caller, made while the controller's lock is held. The status
// is written only if the caller asked for it.
CFStringRef CarPlayControllerCopyName(CarPlayControllerRef controller, OSStatus* outErr)
{
    if (controller == nullptr) {
        if (outErr != nullptr) *outErr = kParamErr;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(controller->mutex);
    if (outErr != nullptr) *outErr = kNoErr;
    return airplay::makeString(controller->name);
}

OSStatus CarPlayControllerGetBluetoothMacAddress(CarPlayControllerRef controller, uint8_t outAddress[6])
{
    if (controller == nullptr || outAddress == nullptr) {
        return kParamErr;
    }
    std::lock_guard<std::mutex> lock(controller->mutex);
    std::memcpy(outAddress, controller->bluetoothAddress.data(), 6);
    return kNoErr;
}

// Copies the name with its terminating NUL, or leaves the buffer untouched on failure. Removal is
// checked before the size, so a removed controller answers kNotFoundErr even for a small buffer.
OSStatus CarPlayControllerGetInterfaceName(CarPlayControllerRef controller, char* buffer, size_t size)
{
    if (controller == nullptr || buffer == nullptr || size == 0) {
        return kParamErr;
    }
    std::lock_guard<std::mutex> lock(controller->mutex);
    if (controller->removed) {
        return kNotFoundErr;
    }
    // The extra 1 is for the NUL: "wlan0" needs a buffer of 6, and a size of 5 gives kSizeErr
    // rather than a cut-off name.
    if (controller->interfaceName.size() + 1 > size) {
        return kSizeErr;
    }
    std::memcpy(buffer, controller->interfaceName.c_str(), controller->interfaceName.size() + 1);
    return kNoErr;
}

// Follows the same ownership and status rules as the name, and still answers after the controller
// has been removed.
CFStringRef CarPlayControllerCopySourceVersion(CarPlayControllerRef controller, OSStatus* outErr)
{
    if (controller == nullptr) {
        if (outErr != nullptr) *outErr = kParamErr;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(controller->mutex);
    if (outErr != nullptr) *outErr = kNoErr;
    return airplay::makeString(controller->sourceVersion);
}
