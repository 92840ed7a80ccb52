#pragma once

// The engine's functions that the HiCar SDK calls on its own threads: the handle, the phone's
// connection and service states, the phone's data messages, the SDK's secure files, its log
// lines and the video frames.

#include "platform/hicarsdk/HiCarSdk.h"

#include <cstdint>
#include <string>

namespace morvin {

// Phone data types.
enum HiCarDataType : int {
    HICAR_DATA_VEHICLE_CONTROL = 500,
    HICAR_DATA_DAY_NIGHT = 501,
    HICAR_DATA_CAR_LOGO = 502,
    HICAR_DATA_NAV_FOCUS = 503,
    HICAR_DATA_CALL_STATE = 504,
    HICAR_DATA_VOICE_STATE = 505,
    HICAR_DATA_DRIVING_MODE = 506,
    HICAR_DATA_SENSOR = 510,
    HICAR_DATA_MEDIA_REQUEST = 514,
    HICAR_DATA_MEDIA_DATA = 515,
    HICAR_DATA_CALL_DATA = 516,
    HICAR_DATA_USER_DISCONNECT = 518,
    HICAR_DATA_VOICE_PROMPT = 519,
    HICAR_DATA_SUPPORT_ABILITY = 521,
    HICAR_DATA_PHOTO = 522,
    HICAR_DATA_SUPPORT_VIRTUAL_MODEM = 523,
};

constexpr const char* kCarLogoFile = "ZQ_Logo_512_Blue.png";
constexpr std::size_t kCarLogoLimit = 1048576;
constexpr std::size_t kSdkLogBufferSize = 5120;

const HiCarListener& sdkListenerTable();
const HiCarLogTable& sdkLogTable();
// The SDK's folders in the HiCar data folder: its log folder and the secure-file folder.
void createSdkFolders();
std::string secureFileFolder();
void openSdkLog();
void closeSdkLog();

// Deletes every phone of the SDK's own trusted list.
int resetHiCarTrustDeviceList();
// Records the projection state and tells the listener.
void projectionStateChangedNotify(int state);

// The callbacks, by name.
void GetHiCarHandleCallback(void* handle);
void DeviceChangeCallback(const char* deviceId, std::uint32_t idLength, int state, int errorCode);
void DeviceServiceChangeCallback(const char* data, std::uint32_t length, int state);
void DataReceiveCallback(const char* deviceId, std::uint32_t idLength, int dataType, const char* data,
                         std::uint32_t dataLength);
std::int32_t GetSecureFileSizeCallback(const char* name);
std::int32_t ReadSecureFileCallback(const char* name, std::uint32_t nameLength, std::uint8_t* buffer,
                                    std::uint32_t length);
std::int32_t WriteSecureFileCallback(const char* name, std::uint32_t nameLength, const std::uint8_t* data,
                                     std::uint32_t length);
std::int32_t RemoveSecureFileCallback(const char* name);
std::int32_t GetVideoDataCallback(const std::uint8_t* data, std::uint32_t size, std::uint64_t timestamp,
                                  std::uint64_t unused, const void* frameInfo);
void ShowStartPageCallback();

} // namespace morvin
