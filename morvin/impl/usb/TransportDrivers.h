#pragma once

// The transport drivers that the HiCar SDK finds by these exported names and calls on its own
// threads: Bluetooth LE and classic answer the Bluetooth address, USB starts the USB link
// manager with the link's address, Wi-Fi only records its start; "recommend" has no operation.

#include "platform/hicarsdk/HiCarSdkTypes.h"

extern "C" {
extern __attribute__((visibility("default"))) const DriverOps g_fcAdaptBleOps;
extern __attribute__((visibility("default"))) const DriverOps g_fcDriverBrOps;
extern __attribute__((visibility("default"))) const DriverOps g_btRecommendAdapter;
extern __attribute__((visibility("default"))) const DriverOps g_fcDriverUsbOps;
extern __attribute__((visibility("default"))) const DriverOps g_fcDriverWifiOps;
}

namespace morvin {

class HicarBleDriver {
public:
    static int bleDriverInit(const void* parameter, const char* text);
    static int bleDriverDeinit(const void* parameter);
    static int bleSetParam(SetParamsType type, const void* parameter);
    static int bleGetParam(GetParamsType type, void* parameter);
};

class HicarBrDriver {
public:
    static int brDriverInit(const void* parameter, const char* text);
    static int brDriverDeinit(const void* parameter);
    static int brSetParam(SetParamsType type, const void* parameter);
    static int brGetParam(GetParamsType type, void* parameter);
    static int brRegisterChannelCallback(const ChannelCallback* callback);
};

class HicarUsbDriver {
public:
    static int usbDriverInit(const void* parameter, const char* text);
    static int usbDriverDeinit(const void* parameter);
    static int usbGetParam(GetParamsType type, void* parameter);
    static int usbRegisterChannelCallback(const ChannelCallback* callback);
    // Tells the SDK's USB channel that a HiCar phone came (1) or went (0).
    static void notifyUsbPlugStatus(int status);
};

class HicarWifiDriver {
public:
    static int wifiDriverInit(const void* parameter, const char* text);
    static int wifiDriverDeinit(const void* parameter);
    static int wifiSetParam(SetParamsType type, const void* parameter);
    static int wifiCreateChannel(const void* parameter, const void* options);
    static int wifiRegisterChannelCallback(const ChannelCallback* callback);
    static bool isInitialised();
};

} // namespace morvin
