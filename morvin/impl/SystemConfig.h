#pragma once

// The head unit's description, the USB link's address and the car configuration.

#include "common/HiCarRecords.h"
#include "platform/hicarsdk/HiCarSdkTypes.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace morvin {

// The head unit's description as the HiCar service hands it over at start, the network
// address of the USB link, and the car configuration record built from them for the SDK.
class HicarSystemConfig {
public:
    static HicarSystemConfig mInstance;

    HicarSystemConfig();
    ~HicarSystemConfig();
    HicarSystemConfig(const HicarSystemConfig&) = delete;
    HicarSystemConfig& operator=(const HicarSystemConfig&) = delete;

    // Takes the service's description member by member, all but the device value.
    void setSystemConfig(const HiCar_SystemConfigInfo& info);
    HiCar_SystemConfigInfo getSystemConfig();
    std::string getModelId();
    std::string getBtMac();

    void initConfig();
    // Builds the record (initConfig) and returns a copy. The texts it points to belong to this
    // object; a new build frees those of the one before.
    CarConfig getCarConfig();

    void setConnectIP(const std::string& ip);
    std::string getConnectIP();
    void setConnectPort(std::uint16_t port);
    std::uint16_t getConnectPort();

private:
    void setCarConnectionInfo();
    void setCarDisplayInfo();
    void setCarDeviceInfo();
    void setCarFeatureInfo();
    static void setDataInfo(DataInfo* info, const char* text);
    static void setDataInfoS(DataInfo* info, const std::string& text);
    static void freeDataInfo(char* text);
    void releaseCarConnectionInfo();
    void releaseCarDeviceInfo();
    void releaseCarFeatureInfo();
    void releaseConfig();

    // Guards mInfo and mCarConfig: the host's thread sets, the SDK's callbacks read; a leaf.
    std::mutex mMutex;
    HiCar_SystemConfigInfo mInfo;
    CarConfig mCarConfig;
    std::string mConnectIp;
    std::uint16_t mConnectPort = 0;
};

} // namespace morvin
