#pragma once
// Enumerations that the peer packets and internal messages carry, with fixed numbers.

#include <cstdint>

// Enumerations that the peer packets and internal messages carry and that the daemon's frame
// side converts into the daemon's own; their numbers travel between processes, so they are
// fixed.
namespace qlm {

// Bluetooth profile as the Bluetooth service names it (a bit each, 255 all of them).
enum eService_Telephony_Type : uint32_t {
    eSERVICE_TELEPHONY_HFP = 1,
    eSERVICE_TELEPHONY_A2DP = 2,
    eSERVICE_TELEPHONY_PBAP = 4,
    eSERVICE_TELEPHONY_MAP = 8,
    eSERVICE_TELEPHONY_IAP2 = 16,
    eSERVICE_TELEPHONY_ALL = 255,
    eSERVICE_TELEPHONY_UNKNOWN = 256,
};

// Status of a Bluetooth or Wi-Fi service's answer; 0 success, 1 to 16 the daemon's results 301
// to 316, 17 a plain failure, 18 the daemon's result 317.
enum eService_Status : int32_t {
    eSERVICE_STATUS_SUCCESS = 0,
    eSERVICE_STATUS_FAIL = 17,
    eSERVICE_STATUS_MAX = 18,
};

// Result of a projection technology process's connect or disconnect.
enum ePONTILO_RESULT : int32_t {
    ePONTILO_RESULT_SUCCESS = 0,
    ePONTILO_RESULT_FAIL = 1,
    ePONTILO_RESULT_TIMEOUT = 2,
    ePONTILO_RESULT_3 = 3,
    ePONTILO_RESULT_4 = 4,
    ePONTILO_RESULT_5 = 5,
    ePONTILO_RESULT_6 = 6,
    ePONTILO_RESULT_7 = 7,
    ePONTILO_RESULT_8 = 8,
    ePONTILO_RESULT_9 = 9,
};

// Navigation source last used on a projection session.
enum ePONTILO_Navi_Type : int32_t {
    ePONTILO_NAVI_HEADUNIT = 0,
    ePONTILO_NAVI_PHONE = 1,
};

// WLAN mode of a Wi-Fi device report.
enum eService_WiFi_Mode : uint32_t {
    eSERVICE_WIFI_MODE_1 = 1,
    eSERVICE_WIFI_MODE_2 = 2,
    eSERVICE_WIFI_MODE_3 = 3,
    eSERVICE_WIFI_MODE_4 = 4,
};

// Serial-port profile of a Bluetooth serial-port report.
enum eUUID_TYPE : int32_t {
    eUUID_TYPE_CP = 0,
    eUUID_TYPE_AA = 1,
    eUUID_TYPE_ML = 2,
};

// Connection status of a Bluetooth serial-port report (0 to 4 as the daemon's CONNECTION_e).
enum eCONN_STATUS : int32_t {
    eCONN_STATUS_0 = 0,
    eCONN_STATUS_4 = 4,
};

// Cipher of a Wi-Fi credential set.
enum eWiFi_Cipher_Type : int32_t {
    eWIFI_CIPHER_NONE = 0,
    eWIFI_CIPHER_2 = 2,
    eWIFI_CIPHER_3 = 3,
    eWIFI_CIPHER_4 = 4,
};

// Permission records of the projection service.
enum E_PERM_SERVICE_TAG : uint8_t {
    E_PERM_SERVICE_NONE = 0,
    E_PERM_SERVICE_CARPLAY = 1,
    E_PERM_SERVICE_CARLIFE = 2,
    E_PERM_SERVICE_HICAR = 3,
};

enum E_PERM_TYPE_TAG : uint8_t {
    E_PERM_TYPE_LOCATION = 0,
    E_PERM_TYPE_MICROPHONE = 1,
};

} // namespace qlm
