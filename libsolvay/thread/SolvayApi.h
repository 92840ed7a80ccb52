#pragma once
// The plug-in's interface to the Bluetooth application.

#include "libsolvay/thread/Iap2Work.h"

// The plug-in's interface to the Bluetooth application: four service slots, the transport
// service id, the shared Wi-Fi credentials, and the mount requests.
constexpr int kSolvaySlotCount = 4;
// The application's Wi-Fi credential record: SSID, passphrase, security word, channel word.
constexpr int kSolvayWifiRecordSize = 120;

extern "C" {
void solvay_construct();
st_iap2work* solvay_find_service_id(int id);
bool solvay_is_service_id_available(int id);
int solvay_add_service_id(int id, const char* socketName);
int solvay_remove_service_id(int id);
st_iap2work* solvay_find_mac_addr(const unsigned char addr[6]);
void solvay_set_transport_service_id(int id);
int solvay_get_transport_service_id();
int solvay_create(int id, const st_iap2work_param* param);
void solvay_set_uuid(int id, const unsigned char addr[6]);
void solvay_get_uuid(int id, unsigned char addr[6]);
void solvay_set_carplay_wireless_event(int id, unsigned char value);
void solvay_set_spp_connection_inout(int id, unsigned int direction);
void solvay_terminate(int id);
bool solvay_get_iap2_mounted();
const char* solvay_convert_btaddr_to_str(const unsigned char addr[6]);
void solvay_accessory_wifi_configuration_information(int id);
void solvay_handle_wifi_credential_information(const void* data, int size);
void solvay_handle_conn_request_iap_mount(const void* data, int size);
void solvay_handle_diagcoding_config_media_usb(const void* data, int size);
unsigned char solvay_get_diagusb();
st_solvay_wifi* get_solvay_get_wifi();
void solvay_handle_cpwl_status(const void* device);
}
