// The head unit's description, the USB link's address and the car configuration.

#include "morvin/impl/SystemConfig.h"

#include "morvin/impl/EngineSettings.h"
#include "morvin/impl/MorvinLog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace morvin {

HicarSystemConfig HicarSystemConfig::mInstance;

namespace {

constexpr std::size_t kCarIdBuffer = 24;

void copyAtMost(char* field, std::size_t size, const std::string& text)
{
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

const char* dayNightWord(std::int32_t dayNight)
{
    switch (dayNight) {
    case 0: return "day";
    case 1: return "night";
    case 2: return "pending";
    default: return "notsupported";
    }
}

} // namespace

HicarSystemConfig::HicarSystemConfig()
{
    std::memset(&mCarConfig, 0, sizeof mCarConfig);
    MLOG(kLogDetail, "Enter");
}

HicarSystemConfig::~HicarSystemConfig()
{
    releaseConfig();
}

void HicarSystemConfig::setSystemConfig(const HiCar_SystemConfigInfo& info)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const std::int32_t deviceValue = mInfo.deviceValue;
    mInfo = info;
    mInfo.deviceValue = deviceValue;
}

HiCar_SystemConfigInfo HicarSystemConfig::getSystemConfig()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInfo;
}

std::string HicarSystemConfig::getModelId()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInfo.modelId;
}

std::string HicarSystemConfig::getBtMac()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInfo.btMac;
}

void HicarSystemConfig::initConfig()
{
    std::lock_guard<std::mutex> lock(mMutex);
    releaseConfig();
    setCarConnectionInfo();
    setCarDisplayInfo();
    setCarDeviceInfo();
    setCarFeatureInfo();
}

CarConfig HicarSystemConfig::getCarConfig()
{
    initConfig();
    std::lock_guard<std::mutex> lock(mMutex);
    return mCarConfig;
}

void HicarSystemConfig::setCarConnectionInfo()
{
    std::transform(mInfo.btMac.begin(), mInfo.btMac.end(), mInfo.btMac.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::memset(mCarConfig.modelId, 0, offsetof(CarConfig, connectionMode));
    copyAtMost(mCarConfig.modelId, sizeof mCarConfig.modelId, mInfo.modelId);
    copyAtMost(mCarConfig.btMac, sizeof mCarConfig.btMac, mInfo.btMac);
    mCarConfig.connectionMode = mInfo.connectionFlag == 1 ? 2 : 0;
    mCarConfig.carId = new char[kCarIdBuffer]();
    const std::size_t carIdLength = std::min(kCarIdBuffer, mInfo.carId.size());
    std::memcpy(mCarConfig.carId, mInfo.carId.data(), carIdLength);
    mCarConfig.carIdLength = static_cast<std::uint32_t>(carIdLength);
}

void HicarSystemConfig::setCarDisplayInfo()
{
    const std::int32_t values[13] = {mInfo.videoValue1, mInfo.videoValue2, mInfo.gop,
                                     mInfo.videoValue4, mInfo.videoValue5, mInfo.videoValue6,
                                     mInfo.videoValue7, mInfo.videoValue8, mInfo.videoValue9,
                                     mInfo.screenWidth, mInfo.screenHeight, mInfo.width,
                                     mInfo.height};
    std::memcpy(mCarConfig.videoValues, values, sizeof values);
}

void HicarSystemConfig::setCarDeviceInfo()
{
    std::memset(mCarConfig.brand, 0, sizeof mCarConfig.brand);
    copyAtMost(mCarConfig.brand, sizeof mCarConfig.brand, mInfo.brand);
    mCarConfig.brandLength = static_cast<std::uint32_t>(std::min(sizeof mCarConfig.brand, mInfo.brand.size()));
    std::memset(mCarConfig.dayNight, 0, sizeof mCarConfig.dayNight);
    const std::string word = dayNightWord(mInfo.dayNightInfo);
    copyAtMost(mCarConfig.dayNight, sizeof mCarConfig.dayNight, word);
    mCarConfig.dayNightLength = static_cast<std::uint32_t>(word.size());
    mCarConfig.reserved2 = 0;
    mCarConfig.deviceValue = static_cast<std::uint32_t>(mInfo.deviceValue);
    setDataInfoS(&mCarConfig.logDirectory, hicarDataDirectory() + "hicarlog");
    mCarConfig.logEnabled = 1;
}

void HicarSystemConfig::setCarFeatureInfo()
{
    const std::string screen = std::to_string(mInfo.screenWidth) + " X " + std::to_string(mInfo.screenHeight);
    for (int i = 0; i < 8; ++i) {
        setDataInfoS(&mCarConfig.deviceInfo[i], mInfo.deviceInfo[i]);
    }
    setDataInfoS(&mCarConfig.deviceInfo[8], screen);
    for (int i = 8; i < 12; ++i) {
        setDataInfoS(&mCarConfig.deviceInfo[i + 1], mInfo.deviceInfo[i]);
    }
}

void HicarSystemConfig::setDataInfo(DataInfo* info, const char* text)
{
    const std::size_t length = std::strlen(text);
    info->data = new char[length + 1]();
    std::memcpy(info->data, text, length);
    info->length = static_cast<std::uint32_t>(length);
}

void HicarSystemConfig::setDataInfoS(DataInfo* info, const std::string& text)
{
    setDataInfo(info, text.c_str());
}

void HicarSystemConfig::freeDataInfo(char* text)
{
    delete[] text;
}

void HicarSystemConfig::releaseCarConnectionInfo()
{
    delete[] mCarConfig.carId;
    mCarConfig.carId = nullptr;
}

void HicarSystemConfig::releaseCarDeviceInfo()
{
    freeDataInfo(mCarConfig.logDirectory.data);
    mCarConfig.logDirectory.data = nullptr;
}

void HicarSystemConfig::releaseCarFeatureInfo()
{
    for (DataInfo& info : mCarConfig.deviceInfo) {
        freeDataInfo(info.data);
        info.data = nullptr;
    }
}

void HicarSystemConfig::releaseConfig()
{
    releaseCarConnectionInfo();
    releaseCarDeviceInfo();
    releaseCarFeatureInfo();
}

void HicarSystemConfig::setConnectIP(const std::string& ip)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mConnectIp = ip;
}

std::string HicarSystemConfig::getConnectIP()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mConnectIp;
}

void HicarSystemConfig::setConnectPort(std::uint16_t port)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mConnectPort = port;
}

std::uint16_t HicarSystemConfig::getConnectPort()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mConnectPort;
}

} // namespace morvin
