/*
 * Plays the phone's side towards the receiver: it opens and ends a session with the newest server,
 * announces controllers to control clients and sends modes and commands to the session. Delegates
 * are copied under their object's lock and then called on the server's or session's queue while
 * the caller waits, after the locks taken here are released. The phone's own state holds
 * references to one session and to the named controllers, while servers, clients, recorded calls
 * and statuses live in world() under a separate mutex. A session has to be started before its
 * properties, modes or commands can be used.
 */
#include "platform/airplay/testing/Phone.h"

#include "platform/airplay/ReceiverObjects.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/Utilities.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

namespace airplay::testing {
namespace {

// The mutex guards both members. Whoever takes a session or controller out of here takes over its
// reference and must release it.
struct PhoneState {
    std::mutex mutex;
    AirPlayReceiverSessionRef session = nullptr;            // the phone's reference
    std::map<std::string, CarPlayControllerRef> controllers; // the phone's references
};

PhoneState& phone()
{
    static auto* state = new PhoneState();
    return *state;
}

AirPlayReceiverServerRef newestServer()
{
    std::lock_guard<std::mutex> lock(world().mutex);
    // The pointer comes without a reference of its own, so the server must stay alive while the
    // caller uses it.
    return world().servers.empty() ? nullptr : world().servers.back();
}

// Runs `work` on `queue` and waits for it.
void runOn(DispatchQueueRef queue, const std::function<void()>& work)
{
    // The wait lets callers pass lambdas that capture their locals by reference, and keeps `work`
    // alive until it has run. The const_cast serves only to pass it through the untyped context.
    DispatchSync(queue, const_cast<std::function<void()>*>(&work),
                 [](void* context) { (*static_cast<std::function<void()>*>(context))(); });
}

AirPlayReceiverSessionDelegate delegateOf(AirPlayReceiverSessionRef session)
{
    std::lock_guard<std::mutex> lock(session->mutex);
    // Answers a copy, so that the callback can run without the session's mutex and may take it
    // itself.
    return session->delegate;
}

AirPlayReceiverServerDelegate delegateOf(AirPlayReceiverServerRef server)
{
    std::lock_guard<std::mutex> lock(server->mutex);
    return server->delegate;
}

// Tells every started control client of `server` of an event, on the server's queue.
void announce(AirPlayReceiverServerRef server, CarPlayControlClientEvent event, CarPlayControllerRef controller)
{
    std::vector<CarPlayControlClientObject*> clients;
    {
        std::lock_guard<std::mutex> lock(world().mutex);
        for (CarPlayControlClientObject* client : world().controlClients) {
            if (client->server == server && client->started) {
                // The reference keeps the client alive after the lock is released, even if it is
                // released elsewhere before its turn comes.
                CFRetain(client);
                clients.push_back(client);
            }
        }
    }
    // The clients are called without the world's mutex, so a callback may use functions that take
    // it, such as Phone::calls().
    for (CarPlayControlClientObject* client : clients) {
        if (client->eventFunc != nullptr) {
            runOn(server->queue, [&] { client->eventFunc(client, event, controller, client->context); });
        }
        CFRelease(client);
    }
}

// Drops the phone's session without telling anyone.
void dropSession(PhoneState& state)
{
    if (state.session != nullptr) {
        // The caller holds the state's mutex. The streams go first, while the phone's reference
        // still keeps the session alive.
        tearDownSessionStreams(state.session);
        CFRelease(state.session);
        state.session = nullptr;
    }
}

// Sets a property of the open session.
OSStatus setProperty(const std::string& key, CFTypeRef value)
{
    // Held until the property is set, so that endSession cannot take the session out and release
    // it meanwhile. The phone's mutex is taken before the session's.
    std::lock_guard<std::mutex> lock(phone().mutex);
    AirPlayReceiverSessionRef session = phone().session;
    if (session == nullptr) {
        return kStateErr;
    }
    std::lock_guard<std::mutex> sessionLock(session->mutex);
    CFStringRef keyString = makeString(key);
    CFDictionarySetValue(session->properties, keyString, value);
    CFRelease(keyString);
    return kNoErr;
}

void appendJsonString(std::string& out, const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// A value as JSON: data as a string of hexadecimal digits, a number as an integer unless it
// has a fraction.
void appendJson(std::string& out, CFTypeRef value)
{
    static const char digits[] = "0123456789abcdef";
    // A null value gets the type 0, so that CFGetTypeID is not called on it.
    const CFTypeID type = value == nullptr ? 0 : CFGetTypeID(value);
    if (value == nullptr) {
        out += "null";
    } else if (type == CFStringGetTypeID()) {
        appendJsonString(out, stringOf(value));
    } else if (type == CFNumberGetTypeID()) {
        int64_t whole = 0;
        double real = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &whole);
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &real);
        // The number is read both as an integer and as a double, and written as an integer when
        // the two agree: 5.0 gives "5", while 2.5 is read as 2 and 2.5 and gives "2.500000".
        out += real == static_cast<double>(whole) ? std::to_string(whole) : std::to_string(real);
    } else if (type == CFBooleanGetTypeID()) {
        out += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    } else if (type == CFDataGetTypeID()) {
        const auto data = static_cast<CFDataRef>(value);
        const uint8_t* bytes = CFDataGetBytePtr(data);
        std::string hex;
        for (CFIndex i = 0; i < CFDataGetLength(data); ++i) {
            hex += digits[bytes[i] >> 4];
            hex += digits[bytes[i] & 15];
        }
        appendJsonString(out, hex);
    } else if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        out += '[';
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            out += i == 0 ? "" : ",";
            // Elements go through this function again, so nested arrays and dictionaries are
            // written to any depth.
            appendJson(out, static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, i)));
        }
        out += ']';
    } else if (type == CFDictionaryGetTypeID()) {
        const auto dictionary = static_cast<CFDictionaryRef>(value);
        const auto count = static_cast<size_t>(CFDictionaryGetCount(dictionary));
        std::vector<const void*> keys(count);
        std::vector<const void*> values(count);
        // Keys and values come in parallel arrays, where the same index belongs to one entry. The
        // entries are written in the order the dictionary gives them, which is not sorted.
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        out += '{';
        for (size_t i = 0; i < count; ++i) {
            out += i == 0 ? "" : ",";
            appendJsonString(out, stringOf(static_cast<CFTypeRef>(keys[i])));
            out += ':';
            appendJson(out, static_cast<CFTypeRef>(values[i]));
        }
        out += '}';
    } else {
        // A value of another type becomes null, which keeps the surrounding JSON well formed.
        out += "null";
    }
}

bool parseAddress(const std::string& text, std::array<uint8_t, 6>& address)
{
    // The text must hold exactly six bytes; a shorter or longer one is refused.
    return TextToHardwareAddress(text.c_str(), text.size(), address.size(), address.data()) == kNoErr;
}

} // namespace

OSStatus Phone::startSession(int32_t transportType, const std::string& peerAddress)
{
    std::array<uint8_t, 6> address{};
    // The address is checked before anything changes, so a bad one leaves no session behind.
    if (!parseAddress(peerAddress, address)) {
        return kParamErr;
    }
    AirPlayReceiverServerRef server = newestServer();
    PhoneState& state = phone();
    {
        // The check and the creation share one lock, so two concurrent starts cannot both create a
        // session; the second gets kStateErr.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (server == nullptr || state.session != nullptr) {
            return kStateErr;
        }
        state.session = new AirPlayReceiverSessionObject(server, transportType, address);
    }
    AirPlayReceiverSessionRef session = state.session;
    const AirPlayReceiverServerDelegate serverDelegate = delegateOf(server);
    if (serverDelegate.sessionCreated_f != nullptr) {
        runOn(server->queue, [&] { serverDelegate.sessionCreated_f(server, session, serverDelegate.context); });
    }
    OSStatus status = kNoErr;
    // Read only after sessionCreated_f has returned, so that a session delegate installed in that
    // callback is already used for initialize_f.
    const AirPlayReceiverSessionDelegate sessionDelegate = delegateOf(session);
    // Without this callback the status stays kNoErr and the session counts as initialised.
    if (sessionDelegate.initialize_f != nullptr) {
        runOn(session->queue, [&] { status = sessionDelegate.initialize_f(session, sessionDelegate.context); });
    }
    if (status != kNoErr) {
        // A session that does not initialise fails: the server delegate hears of it and the
        // session is finalised.
        if (serverDelegate.sessionFailed_f != nullptr) {
            runOn(server->queue, [&] { serverDelegate.sessionFailed_f(server, status, serverDelegate.context); });
        }
        // Takes the failed session out of the state and runs its finalize_f, so that a new session
        // can be started. The caller still gets the status of initialize_f.
        endSession();
        return status;
    }
    if (sessionDelegate.started_f != nullptr) {
        runOn(session->queue, [&] { sessionDelegate.started_f(session, sessionDelegate.context); });
    }
    return kNoErr;
}

OSStatus Phone::endSession()
{
    PhoneState& state = phone();
    AirPlayReceiverSessionRef session;
    {
        // Taking the session out under the lock makes this call the one owner of the phone's
        // reference. A second call finds null and answers kStateErr, and a finalize_f that asks
        // for Phone::session() gets null.
        std::lock_guard<std::mutex> lock(state.mutex);
        session = state.session;
        state.session = nullptr;
    }
    if (session == nullptr) {
        return kStateErr;
    }
    // The streams end before the session does.
    tearDownSessionStreams(session);
    const AirPlayReceiverSessionDelegate delegate = delegateOf(session);
    if (delegate.finalize_f != nullptr) {
        runOn(session->queue, [&] { delegate.finalize_f(session, delegate.context); });
    }
    // Released last, because finalize_f and the session's queue still need the object.
    CFRelease(session);
    return kNoErr;
}

AirPlayReceiverSessionRef Phone::session()
{
    std::lock_guard<std::mutex> lock(phone().mutex);
    // The caller gets no reference of its own: the pointer is good only as long as the session is
    // kept alive elsewhere, as by the phone until endSession or reset.
    return phone().session;
}

OSStatus Phone::setSessionProperty(const std::string& key, const std::string& value)
{
    CFStringRef text = makeString(value);
    const OSStatus status = setProperty(key, text);
    CFRelease(text);
    return status;
}

OSStatus Phone::setSessionProperty(const std::string& key, int64_t value)
{
    CFNumberRef number = CFNumberCreateInt64(value);
    const OSStatus status = setProperty(key, number);
    CFRelease(number);
    return status;
}

OSStatus Phone::changeModes(const AirPlayModeState& modes)
{
    AirPlayReceiverSessionRef session = Phone::session();
    if (session == nullptr) {
        return kStateErr;
    }
    const AirPlayReceiverSessionDelegate delegate = delegateOf(session);
    if (delegate.modesChanged_f != nullptr) {
        // The callback gets the address of the caller's modes, which stays valid because runOn
        // waits for it to return.
        runOn(session->queue, [&] { delegate.modesChanged_f(session, &modes, delegate.context); });
    }
    return kNoErr;
}

OSStatus Phone::addController(const std::string& name, const std::string& bluetoothAddress,
                              const std::string& interfaceName, const std::string& sourceVersion)
{
    std::array<uint8_t, 6> address{};
    if (name.empty() || !parseAddress(bluetoothAddress, address)) {
        return kParamErr;
    }
    AirPlayReceiverServerRef server = newestServer();
    if (server == nullptr) {
        return kStateErr;
    }
    CarPlayControllerRef controller;
    {
        std::lock_guard<std::mutex> lock(phone().mutex);
        // For a new name this inserts a null entry, which is filled before the lock is released,
        // so that no other call sees it empty.
        auto& slot = phone().controllers[name];
        if (slot == nullptr) {
            slot = new CarPlayController(name, address, interfaceName, sourceVersion);
        } else {
            // A known controller is updated in place, so holders of the same object see the new
            // values. The order is the phone's mutex first, then the controller's.
            std::lock_guard<std::mutex> controllerLock(slot->mutex);
            slot->bluetoothAddress = address;
            slot->interfaceName = interfaceName;
            slot->sourceVersion = sourceVersion;
        }
        controller = slot;
        // Keeps the controller alive during the announcement, in case removeController or reset
        // drops the phone's reference meanwhile.
        CFRetain(controller);
    }
    announce(server, kCarPlayControlClientEvent_AddOrUpdateController, controller);
    CFRelease(controller);
    return kNoErr;
}

OSStatus Phone::removeController(const std::string& name)
{
    AirPlayReceiverServerRef server = newestServer();
    CarPlayControllerRef controller;
    {
        std::lock_guard<std::mutex> lock(phone().mutex);
        auto found = phone().controllers.find(name);
        if (found == phone().controllers.end()) {
            return kNotFoundErr;
        }
        // The map's reference passes to this call, which releases it at the end, once the clients
        // have been told.
        controller = found->second;
        phone().controllers.erase(found);
    }
    {
        std::lock_guard<std::mutex> controllerLock(controller->mutex);
        // Set before the announcement, so that a client already finds the controller marked as
        // removed in its callback.
        controller->removed = true;
    }
    // Without a server the controller is still removed; there is just no one to tell.
    if (server != nullptr) {
        announce(server, kCarPlayControlClientEvent_RemoveController, controller);
    }
    CFRelease(controller);
    return kNoErr;
}

OSStatus Phone::stopControllers()
{
    AirPlayReceiverServerRef server = newestServer();
    if (server == nullptr) {
        return kStateErr;
    }
    // The event concerns no single controller, hence the null. The phone's own controllers stay as
    // they are.
    announce(server, kCarPlayControlClientEvent_Stopped, nullptr);
    return kNoErr;
}

CarPlayControllerRef Phone::controller(const std::string& name)
{
    std::lock_guard<std::mutex> lock(phone().mutex);
    auto found = phone().controllers.find(name);
    // Null for an unknown name. Otherwise the pointer is borrowed, and removing the controller may
    // end its life.
    return found == phone().controllers.end() ? nullptr : found->second;
}

CarPlayControlClientRef Phone::controlClient()
{
    std::lock_guard<std::mutex> lock(world().mutex);
    // The last client in the list, whether or not it has been started, and without a reference for
    // the caller.
    return world().controlClients.empty() ? nullptr : world().controlClients.back();
}

std::string Phone::copyServerProperty(const std::string& key, OSStatus* status)
{
    AirPlayReceiverServerRef server = newestServer();
    if (server == nullptr) {
        *status = kStateErr;
        return std::string();
    }
    CFStringRef property = makeString(key);
    CFTypeRef value = AirPlayReceiverServerCopyProperty(server, 0, property, nullptr, status);
    CFRelease(property);
    std::string text;
    if (CFGetTypeID(value) == CFStringGetTypeID()) {
        // A string is answered as it is, without quotes; strings inside an array or dictionary are
        // quoted and escaped by appendJson.
        text = stringOf(value);
    } else if (CFGetTypeID(value) == CFNumberGetTypeID()) {
        int64_t number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number);
        text = std::to_string(number);
    } else if (CFGetTypeID(value) == CFBooleanGetTypeID()) {
        text = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    } else if (value != nullptr) {
        appendJson(text, value);
    }
    CFReleaseNullSafe(value);
    return text;
}

OSStatus Phone::serverControl(const std::string& command)
{
    AirPlayReceiverServerRef server = newestServer();
    if (server == nullptr) {
        return kStateErr;
    }
    CFStringRef name = makeString(command);
    const OSStatus status = AirPlayReceiverServerControl(server, 0, name, nullptr, nullptr, nullptr);
    CFRelease(name);
    return status;
}

OSStatus Phone::sessionControl(const std::string& command, const std::vector<std::pair<std::string, std::string>>& params)
{
    AirPlayReceiverSessionRef session = Phone::session();
    if (session == nullptr) {
        return kStateErr;
    }
    const AirPlayReceiverSessionDelegate delegate = delegateOf(session);
    if (delegate.control_f == nullptr) {
        return kNotHandledErr;
    }
    CFMutableDictionaryRef dictionary = nullptr;
    // Without parameters the delegate gets a null dictionary, not an empty one.
    if (!params.empty()) {
        dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        for (const auto& [key, text] : params) {
            CFStringRef keyString = makeString(key);
            char* end = nullptr;
            const long long number = std::strtoll(text.c_str(), &end, 10);
            // A text that strtoll reads to its end becomes a number, anything else a string: "42"
            // and "-5" are numbers, "42a" and the empty text are strings.
            CFTypeRef value = !text.empty() && *end == '\0' ? static_cast<CFTypeRef>(CFNumberCreateInt64(number))
                                                             : static_cast<CFTypeRef>(makeString(text));
            CFDictionarySetValue(dictionary, keyString, value);
            // The dictionary was created with the CFType callbacks and so holds references of its
            // own; those made here are given up.
            CFRelease(value);
            CFRelease(keyString);
        }
    }
    OSStatus status = kNoErr;
    CFStringRef name = makeString(command);
    // The lambda writes to the local status by reference, which is settled once runOn returns.
    runOn(session->queue,
          [&] { status = delegate.control_f(session, name, nullptr, dictionary, nullptr, delegate.context); });
    CFRelease(name);
    CFReleaseNullSafe(dictionary);
    return status;
}

void Phone::setStatus(const std::string& call, OSStatus status)
{
    std::lock_guard<std::mutex> lock(world().mutex);
    // Replaces an earlier status for the same call and stays until reset().
    world().statuses[call] = status;
}

std::vector<std::string> Phone::calls()
{
    std::lock_guard<std::mutex> lock(world().mutex);
    // A copy made under the lock, so calls recorded later do not change the caller's list.
    return world().calls;
}

void Phone::clearCalls()
{
    std::lock_guard<std::mutex> lock(world().mutex);
    world().calls.clear();
}

void Phone::reset()
{
    {
        std::lock_guard<std::mutex> lock(phone().mutex);
        // Unlike endSession and removeController, this calls no finalize_f and announces no
        // removal.
        dropSession(phone());
        for (auto& entry : phone().controllers) {
            CFRelease(entry.second);
        }
        phone().controllers.clear();
    }
    // Taken after the phone's mutex is released, so the two are not held together here. The lists
    // are cleared last, which also removes calls recorded while the session was being dropped.
    std::lock_guard<std::mutex> lock(world().mutex);
    world().calls.clear();
    world().statuses.clear();
}

} // namespace airplay::testing
