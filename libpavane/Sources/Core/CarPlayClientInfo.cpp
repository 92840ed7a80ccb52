// Reads the connected phone's facts from the current session or the server.

#include "libpavane/Sources/Core/CarPlayClientInfo.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CFText.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Utilities.h"

namespace {

// Runs `read` on `session` (held by the caller) under the framework's error convention.
template <typename Value, typename Read>
Value readHeld(const char* function, AirPlayReceiverSessionRef session, int* outStatus, Read read)
{
    OSStatus status = kUnknownErr;
    Value value{};
    try {
        if (session == nullptr) {
            PAVANE_RAISE(kStateErr, "airPlaySession is null");
        }
        value = read(session);
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, function, status);
        value = Value{};
    }
    if (outStatus != nullptr) {
        *outStatus = status;
    }
    return value;
}

// Runs `read` on a retained session under the framework's error convention.
template <typename Value, typename Read>
Value readSession(const char* function, int* outStatus, Read read)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    const Value value = readHeld<Value>(function, session, outStatus, read);
    manager->releaseAirPlaySessionNullSafe(session);
    return value;
}

// A session property as text ("" when missing) or as a number (0 when missing).
std::string sessionText(AirPlayReceiverSessionRef session, const char* key)
{
    OSStatus status = kNoErr;
    const CFHolder<CFTypeRef> value(AirPlayReceiverSessionCopyProperty(session, 0, CFSTR(key), nullptr, &status));
    return textOf(value.get());
}

uint64_t sessionNumber(AirPlayReceiverSessionRef session, const char* key)
{
    OSStatus status = kNoErr;
    const CFHolder<CFTypeRef> value(AirPlayReceiverSessionCopyProperty(session, 0, CFSTR(key), nullptr, &status));
    int64_t number = 0;
    if (value && CFGetTypeID(value.get()) == CFNumberGetTypeID()) {
        CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberSInt64Type, &number);
    }
    return static_cast<uint64_t>(number);
}

// Whether the lines that name the phone's facts are written (a level the car leaves off).
bool factsLogged()
{
    return LogCategory_IsEnabled(&gLogCategory_CarPlayReceiver, kLogLevelModes);
}

// A line naming an identifier in its secured form, which is encoded only when the line is
// written.
void logSecured(const char* format, const std::string& text)
{
    if (factsLogged()) {
        CPLOG(kLogLevelModes, format, LogFactory::getSecuredString(text).c_str());
    }
}

// The readers of the facts of a session; each logs the fact and raises what is missing.
std::string readName(AirPlayReceiverSessionRef session)
{
    const std::string name = sessionText(session, "connectionName");
    if (name.empty()) {
        PAVANE_RAISE(kEndingErr, "airPlaySession->connection == nullptr");
    }
    logSecured("Client Name is %s\n", name);
    return name;
}

std::string readOSBuildVersion(AirPlayReceiverSessionRef session)
{
    const std::string version = sessionText(session, "clientOSBuildVersion");
    if (version.empty()) {
        PAVANE_RAISE(kParamErr, "clientOSBuildVersion is invalid");
    }
    CPLOG(kLogLevelModes, "Client OS Build Version is %s.\n", version.c_str());
    return version;
}

uint64_t readSessionID(AirPlayReceiverSessionRef session)
{
    const uint64_t id = sessionNumber(session, "sessionID");
    CPLOG(kLogLevelModes, "Client Session ID is 0x%016llx.\n", static_cast<unsigned long long>(id));
    return id;
}

uint64_t readDeviceID(AirPlayReceiverSessionRef session)
{
    const uint64_t id = sessionNumber(session, "deviceID");
    CPLOG(kLogLevelModes, "Client Device ID is 0x%012llx.\n", static_cast<unsigned long long>(id));
    return id;
}

std::string readInterfaceMACAddress(AirPlayReceiverSessionRef session)
{
    uint8_t address[6] = {};
    const OSStatus read = AirPlayReceiverSessionGetPeerInterfaceMACAddress(session, address);
    if (read != kNoErr) {
        PAVANE_RAISE(read, "AirPlayReceiverSessionGetPeerInterfaceMACAddress failed");
    }
    char buffer[18];
    const std::string text = HardwareAddressToCString(address, sizeof address, buffer);
    logSecured("Client Interface MAC Address is %s.\n", text);
    return text;
}

std::string readSourceVersion(AirPlayReceiverSessionRef session)
{
    char buffer[32];
    const std::string text =
        SourceVersionToCString(TextToSourceVersion(sessionText(session, "sourceVersion").c_str()), buffer);
    CPLOG(kLogLevelModes, "Client Source version is %s.\n", text.c_str());
    return text;
}

std::string readModel(AirPlayReceiverSessionRef)
{
    const std::string model = CarPlayContextManager::getInstance()->getClientModel();
    if (model.empty()) {
        PAVANE_RAISE(kParamErr, "clientModel is empty");
    }
    CPLOG(kLogLevelModes, "Client Model is %s.\n", model.c_str());
    return model;
}

} // namespace

std::string CarPlayClientInfo::getAirPlaySourceVersion(int* outStatus)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverServerRef server = manager->getAirPlayServer();
    OSStatus status = kUnknownErr;
    std::string text;
    try {
        if (server == nullptr) {
            PAVANE_RAISE(kStateErr, "airPlayServer is null");
        }
        OSStatus copied = kNoErr;
        const CFHolder<CFTypeRef> value(
            AirPlayReceiverServerCopyProperty(server, 0, CFSTR("sourceVersion"), nullptr, &copied));
        if (copied != kNoErr) {
            PAVANE_RAISE(copied, "AirPlayReceiverServerCopyProperty failed");
        }
        if (!value || CFGetTypeID(value.get()) != CFStringGetTypeID()) {
            PAVANE_RAISE(kUnsupportedDataErr, "CFCopyCString failed");
        }
        text = textOf(value.get());
        CPLOG(kLogLevelModes, "AirPlay source version is %s.\n", text.c_str());
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "getAirPlaySourceVersion", status);
    }
    CFReleaseNullSafe(server);
    if (outStatus != nullptr) {
        *outStatus = status;
    }
    return text;
}

std::string CarPlayClientInfo::getName(int* status)
{
    return readSession<std::string>("getName", status, readName);
}

std::string CarPlayClientInfo::getOSBuildVersion(int* status)
{
    return readSession<std::string>("getOSBuildVersion", status, readOSBuildVersion);
}

uint64_t CarPlayClientInfo::getSessionID(int* status)
{
    return readSession<uint64_t>("getSessionID", status, readSessionID);
}

uint64_t CarPlayClientInfo::getDeviceID(int* status)
{
    return readSession<uint64_t>("getDeviceID", status, readDeviceID);
}

std::string CarPlayClientInfo::getInterfaceMACAddress(int* status)
{
    return readSession<std::string>("getInterfaceMACAddress", status, readInterfaceMACAddress);
}

std::string CarPlayClientInfo::getSourceVersion(int* status)
{
    return readSession<std::string>("getSourceVersion", status, readSourceVersion);
}

std::string CarPlayClientInfo::getModel(int* status)
{
    return readSession<std::string>("getModel", status, readModel);
}

void CarPlayClientInfo::logFacts()
{
    getAirPlaySourceVersion(nullptr);
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    // A fact that cannot be missing leaves no trace but its line: read only for a line that is
    // written (or for the error line of a start without a session).
    const bool readLineOnlyFacts = factsLogged() || session == nullptr;
    readHeld<std::string>("getName", session, nullptr, readName);
    readHeld<std::string>("getOSBuildVersion", session, nullptr, readOSBuildVersion);
    if (readLineOnlyFacts) {
        readHeld<uint64_t>("getSessionID", session, nullptr, readSessionID);
        readHeld<uint64_t>("getDeviceID", session, nullptr, readDeviceID);
    }
    readHeld<std::string>("getInterfaceMACAddress", session, nullptr, readInterfaceMACAddress);
    if (readLineOnlyFacts) {
        readHeld<std::string>("getSourceVersion", session, nullptr, readSourceVersion);
    }
    readHeld<std::string>("getModel", session, nullptr, readModel);
    manager->releaseAirPlaySessionNullSafe(session);
}
