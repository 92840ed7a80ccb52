#pragma once

// A wireless CarPlay phone that the head unit can see, as the host uses it.

#include <cstdint>
#include <string>

class ICarPlayControlClient {
public:
    virtual ~ICarPlayControlClient() = default;
    // 0 done (or not worth retrying), -1 timed out: try again.
    virtual int32_t connect() = 0;
    virtual int32_t disconnect() = 0;
    // A Wi-Fi station with this IPv4 or MAC address has left the head unit's access point.
    virtual int32_t STALeft(const std::string& address) = 0;
    // 1 the session runs wirelessly, 0 it does not, -1 unknown.
    virtual int32_t isWireless() = 0;
    virtual const std::string& getName() = 0;
    virtual const std::string& getBluetoothMacAddress() = 0;
    virtual const std::string& getSourceVersion() = 0;
    virtual const std::string& getInterfaceName() = 0;
    virtual const std::string& getInterfaceMACAddress() = 0;
};
