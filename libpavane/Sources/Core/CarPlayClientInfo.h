#pragma once

// Readers of the connected phone's facts, from the current session (or, for the AirPlay
// source version, the server). Each logs its answer and stores its status in `status` when
// given; a failed reader answers an empty text or 0.

#include "libpavane/Sources/Core/ICarPlayClientInfo.h"

#include <cstdint>
#include <string>

class CarPlayClientInfo {
public:
    std::string getAirPlaySourceVersion(int* status);
    std::string getName(int* status);
    std::string getOSBuildVersion(int* status);
    uint64_t getSessionID(int* status);
    uint64_t getDeviceID(int* status);
    std::string getInterfaceMACAddress(int* status);
    std::string getSourceVersion(int* status);
    std::string getModel(int* status);
    // Logs every fact for a session's start, as the readers above each do, with the session
    // taken once for all of them.
    void logFacts();
};

// The host's view of the readers: the values without the statuses.
class CarPlayClientInfoImp : public ICarPlayClientInfo {
public:
    std::string getAirPlaySourceVersion() override { return CarPlayClientInfo().getAirPlaySourceVersion(nullptr); }
    std::string getName() override { return CarPlayClientInfo().getName(nullptr); }
    std::string getOSBuildVersion() override { return CarPlayClientInfo().getOSBuildVersion(nullptr); }
    uint64_t getSessionID() override { return CarPlayClientInfo().getSessionID(nullptr); }
    uint64_t getDeviceID() override { return CarPlayClientInfo().getDeviceID(nullptr); }
    std::string getInterfaceMACAddress() override { return CarPlayClientInfo().getInterfaceMACAddress(nullptr); }
    std::string getSourceVersion() override { return CarPlayClientInfo().getSourceVersion(nullptr); }
    std::string getModel() override { return CarPlayClientInfo().getModel(nullptr); }
};
