#pragma once

#include "platform/hicarsdk/HiCarSdkTypes.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hicarsdk {

// One call the engine made into the SDK: its name, the type or event it named (0 where it
// names none) and the bytes it passed.
struct SdkCall {
    std::string name;
    int type = 0;
    std::string data;
    bool operator==(const SdkCall& other) const
    {
        return name == other.name && type == other.type && data == other.data;
    }
    friend std::ostream& operator<<(std::ostream& out, const SdkCall& call)
    {
        return out << call.name << "(" << call.type << ", " << call.data << ")";
    }
};

// The test side of the SDK stand-in: what the engine called, what the SDK answers, and the
// phone's side of a session, delivered through the tables the engine registered.
class Phone {
public:
    // Every call recorded since the last reset, oldest first.
    static std::vector<SdkCall> calls();
    // The recorded calls of one name.
    static std::vector<SdkCall> callsOf(const std::string& name);
    // Forgets the calls and restores every answer to its default (no trusted phones,
    // connection type 0, version "HiCarSDK 1.0.0", objects available). The registered tables
    // stay.
    static void reset();

    static void setTrustedPhones(const std::vector<TrustPhoneInfo>& phones);
    static TrustPhoneInfo trustedPhone(const std::string& id, const std::string& name, const std::string& btMac,
                                       bool connected);
    static void setConnectionType(int type);
    // Null: HiCarGetSdkVersion answers null.
    static void setVersion(const char* version);
    static void setObjectsAvailable(bool available);

    // The phone, through the engine's registered listener table. False without one.
    static bool deviceChange(int state, const std::string& deviceId = "phone-1", int errorCode = 0);
    static bool serviceChange(int state);
    static bool data(int dataType, const std::string& text, const std::string& deviceId = "phone-1");
    static bool videoFrame(const std::string& bytes, std::uint64_t timestamp);
    // The SDK's use of the engine's secure-file functions: the engine's result, nothing
    // without a registered table. A read asks the size first and answers the bytes read.
    static std::optional<std::int32_t> writeSecureFile(const std::string& name, const std::string& bytes);
    static std::optional<std::int32_t> readSecureFile(const std::string& name, std::string& bytes);
    static std::optional<std::int32_t> removeSecureFile(const std::string& name);
    // The car configuration that HiCarInit received last, and whether it was called.
    static bool initialised(CarConfig& config);
    // The head unit's address and port on the phone's USB link, with which HiCarInit starts
    // the engine's USB driver: HICARSDK_USB_IP ("192.168.1.1") and HICARSDK_USB_PORT (8080).
    static void usbLink(std::string& ip, std::int32_t& port);
    // The handle the SDK reports to the engine.
    static void* handle();

    // What the device plug-in answered when the SDK started ("<export> <result> [<values>]",
    // or "missing <name>"), and every location sentence delivered ("<slot> <sentence>").
    static std::vector<std::string> devicePluginAnswers();
    static std::vector<std::string> sentences();

    // One command line of the control socket (commands: README.md beside this file); the
    // answer starts with "ok" or "error".
    static std::string execute(const std::string& line);
    // False when the socket runs already or the name is taken.
    static bool startControlSocket(const std::string& name);
    static void stopControlSocket();
};

// Loads the device plug-in (HICARSDK_DEVICE_PLUGIN, "libhesper.so.1") and asks its answers,
// and registers a receiver per slot with the location handler; by HiCarInit, once per process.
void loadPlugins();

// Started by HiCarInit when HICARSDK_PHONE_SOCKET names a socket, once per process.
void startControlSocketFromEnvironment();

} // namespace hicarsdk
