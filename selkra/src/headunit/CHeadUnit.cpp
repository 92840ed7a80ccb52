// The head unit's facts: names, addresses, vehicle identity, board id, sensor data, use case 2.

#include "selkra/src/headunit/CHeadUnit.h"

#include "common/Settings.h"
#include "selkra/src/utils/Log.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHeadUnitLog = "selkra/src/headunit/CHeadUnit";
constexpr const char* kDefaultHostName = "CarlifeHost";
constexpr std::size_t kFriendlyNameMax = 99;
constexpr std::size_t kBtAddressLength = 17;
constexpr std::size_t kSsidMax = 31;
constexpr std::size_t kVehicleIdLength = 8;
constexpr std::size_t kBrandMax = 23;
constexpr std::size_t kBoardIdLength = 3;

#define HEADUNIT_LOG(level, ...) CARLIFE_LOG(kHeadUnitLog, level, __VA_ARGS__)

std::string bounded(const char* text, std::size_t max)
{
    return text == nullptr ? std::string() : std::string(text, strnlen(text, max));
}

// Zero, or too small to be a normal float: no position.
bool unusable(float value)
{
    return std::fabs(value) < FLT_MIN;
}

} // namespace

CHeadUnit* CHeadUnit::get_instance()
{
    static CHeadUnit* instance = new CHeadUnit();
    return instance;
}

CHeadUnit::CHeadUnit()
{
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Enter", __func__);
    init();
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Exit", __func__);
}

CHeadUnit::~CHeadUnit()
{
    shutdown();
}

void CHeadUnit::init()
{
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Enter", __func__);
    std::lock_guard<std::mutex> hold(mMutex);
    mFriendlyName.clear();
    mHuBtAddress.clear();
    mVehicleId.clear();
    mWifiSsid = kDefaultHostName;
    mSensorInfo = SENSOR_INFO_T{};
    mSensorSpeed = 0;
    mModelIdentifier.clear();
    mManufacturer.clear();
    mMorlanNumber.clear();
    mBoardId.clear();
    mUseCase2 = UseCase2Data{false, "", "", kDefaultHostName};
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Exit", __func__);
}

void CHeadUnit::shutdown()
{
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Enter", __func__);
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Exit", __func__);
}

void CHeadUnit::setFriendlyName(const char* name)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mFriendlyName = bounded(name, kFriendlyNameMax);
    HEADUNIT_LOG(plumex::kTraceInfo, "[CARLIFE] BT Friendly Name : %s", mFriendlyName.c_str());
}

std::string CHeadUnit::getCalFriendlyName() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mFriendlyName;
}

void CHeadUnit::setHuBtAddress(const char* address)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mHuBtAddress = bounded(address, kBtAddressLength);
    HEADUNIT_LOG(plumex::kTraceInfo, "[CARLIFE] HU BT (%s)", mHuBtAddress.c_str());
}

std::string CHeadUnit::getHuBtAddress() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mHuBtAddress;
}

void CHeadUnit::setWifiSSID(const char* ssid)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mWifiSsid = bounded(ssid, kSsidMax);
    HEADUNIT_LOG(plumex::kTraceInfo, "[CARLIFE] WiFi Station Mode - SSID Name : %s", mWifiSsid.c_str());
}

std::string CHeadUnit::getWifiSSID() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mWifiSsid;
}

void CHeadUnit::setVehicleId(const char* id)
{
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Enter", __func__);
    char area[kVehicleIdLength + 1] = {};
    if (id != nullptr) {
        memcpy(area, id, kVehicleIdLength);
    }
    for (std::size_t i = 0; i < kVehicleIdLength; ++i) {
        HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] VIN[%d] : 0x%02X\n", static_cast<int>(i),
                     static_cast<unsigned char>(area[i]));
    }
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] Vehicle ID len: %lu", static_cast<unsigned long>(strlen(area)));
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mVehicleId = area;
    }
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Exit", __func__);
}

std::string CHeadUnit::getVehicleId() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mVehicleId;
}

void CHeadUnit::setModelIdentifier(const std::string& model)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mModelIdentifier = model;
}

std::string CHeadUnit::getModelIdentifier() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mModelIdentifier;
}

void CHeadUnit::setManufacturer(const char* manufacturer)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mManufacturer = manufacturer == nullptr ? "" : manufacturer;
}

std::string CHeadUnit::getManufacturer() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mManufacturer;
}

void CHeadUnit::setMORLANNumber(const std::string& number)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mMorlanNumber = number;
}

std::string CHeadUnit::getMORLANNumber() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mMorlanNumber;
}

std::string CHeadUnit::getCalBrandString()
{
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Enter", __func__);
    const std::string brand = zorv::setting("SELKRA_BRAND_TEXT", "Zorv");
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Exit", __func__);
    return brand.substr(0, kBrandMax);
}

bool CHeadUnit::getCalSkyvelTbtEnable() const
{
    return false;
}

bool CHeadUnit::readBorardId()
{
    const std::string path =
        zorv::setting("SELKRA_BOARD_ID_FILE", "/sys/devices/platform/common_gpio_default/board_id");
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr) {
        const int error = errno;
        std::lock_guard<std::mutex> hold(mMutex);
        mBoardId = "D20";
        HEADUNIT_LOG(plumex::kTraceError, "[CARLIFE] Error : display_id file open fail, (%s)", strerror(error));
        return false;
    }
    char buffer[kBoardIdLength + 1] = {};
    const std::size_t read = fread(buffer, 1, kBoardIdLength, file);
    fclose(file);
    std::lock_guard<std::mutex> hold(mMutex);
    mBoardId.assign(buffer, strnlen(buffer, read));
    return true;
}

void CHeadUnit::setBoardId(const char* boardId)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mBoardId = boardId == nullptr ? "" : boardId;
}

std::string CHeadUnit::getBoardId()
{
    bool empty = false;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        empty = mBoardId.empty();
    }
    if (empty) {
        readBorardId();
    }
    std::lock_guard<std::mutex> hold(mMutex);
    return mBoardId;
}

void CHeadUnit::getAppleAuthPath(std::string& path) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    const bool address17 = mBoardId == "A01" || mBoardId == "A02" || mBoardId == "M01" || mBoardId == "M02" ||
                           mBoardId == "G01";
    path = address17 ? "i2c:///dev/i2c-19:17" : "i2c:///dev/i2c-19:16";
}

void CHeadUnit::setSensorInfo(const SENSOR_INFO_T* info)
{
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Enter", __func__);
    if (info != nullptr && !unusable(info->latitude) && !unusable(info->longitude) && !unusable(info->altitude)) {
        std::lock_guard<std::mutex> hold(mMutex);
        if (!(info->deadReckoned == 0 && mSensorInfo.deadReckoned != 0)) {
            mSensorInfo = *info;
        }
    }
    HEADUNIT_LOG(plumex::kTraceDebug, "[CARLIFE] %s Exit", __func__);
}

void CHeadUnit::getSensorInfo(SENSOR_INFO_T* out) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    *out = mSensorInfo;
}

void CHeadUnit::setSensorSpeed(int speed)
{
    mSensorSpeed.store(speed, std::memory_order_relaxed);
}

int CHeadUnit::getSensorSpeed() const
{
    return mSensorSpeed.load(std::memory_order_relaxed);
}

bool CHeadUnit::isUseCase2(const std::string& ip)
{
    return ip.size() >= 2 && ip[ip.size() - 1] == '1' && ip[ip.size() - 2] == '.';
}

void CHeadUnit::setData4UseCase2(bool available, const std::string& ip, const std::string& mac,
                                 const std::string& name)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (!available && (ip != mUseCase2.ip || mac != mUseCase2.mac)) {
        return;
    }
    HEADUNIT_LOG(plumex::kTraceInfo, "[CARLIFE] case#2 updated - isAvailable: %d, ip: %s, mac: %s, deviceName: %s",
                 available ? 1 : 0, ip.c_str(), mac.c_str(), name.c_str());
    mUseCase2 = UseCase2Data{available, ip, mac, name};
}

void CHeadUnit::clearData4UseCase2()
{
    std::lock_guard<std::mutex> hold(mMutex);
    mUseCase2 = UseCase2Data{false, "", "", kDefaultHostName};
}

void CHeadUnit::clearData4UseCase2(const std::string& ip)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (ip == mUseCase2.ip) {
        mUseCase2.available = false;
    }
}

UseCase2Data CHeadUnit::getData4UseCase2() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mUseCase2;
}

void CHeadUnit::updateData4UseCase2(const UseCase2Data& data)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mUseCase2 = data;
}

#undef HEADUNIT_LOG
