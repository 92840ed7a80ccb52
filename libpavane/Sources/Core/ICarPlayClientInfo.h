#pragma once

// Who the connected phone is, as the host asks.

#include <cstdint>
#include <string>

// Who the connected phone is. Every answer is empty (or 0) when it cannot be read, e.g.
// without a session.
class ICarPlayClientInfo {
public:
    virtual ~ICarPlayClientInfo() = default;
    virtual std::string getAirPlaySourceVersion() = 0;
    virtual std::string getName() = 0;
    virtual std::string getOSBuildVersion() = 0;
    virtual uint64_t getSessionID() = 0;
    virtual uint64_t getDeviceID() = 0;
    virtual std::string getInterfaceMACAddress() = 0;
    virtual std::string getSourceVersion() = 0;
    virtual std::string getModel() = 0;
};
