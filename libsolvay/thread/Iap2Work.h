#pragma once
// The per-device iAP2 work slots and the parameters the Bluetooth application hands over.

#include "platform/btapp/BtAppServices.h"
#include "platform/mediasdk/iap/CinemoIAP.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <string>

namespace wcp {
class BluetoothIAP;
}

// The per-device parameters the Bluetooth application hands over for a service (509 bytes).
struct st_iap2work_param {
    unsigned char remoteAddress[6];  // least-significant byte first
    char accessoryName[44];
    char modelIdentifier[11];
    char furtherText[64];
    char firmwareVersion[64];
    char hardwareVersion[64];
    char serialNumber[21];
    unsigned char productPlanUuid[18];
    char currentLanguage[16];
    char supportedLanguages[201];
};
static_assert(sizeof(st_iap2work_param) == 509);
static_assert(offsetof(st_iap2work_param, accessoryName) == 6);
static_assert(offsetof(st_iap2work_param, modelIdentifier) == 50);
static_assert(offsetof(st_iap2work_param, furtherText) == 61);
static_assert(offsetof(st_iap2work_param, firmwareVersion) == 125);
static_assert(offsetof(st_iap2work_param, hardwareVersion) == 189);
static_assert(offsetof(st_iap2work_param, serialNumber) == 253);
static_assert(offsetof(st_iap2work_param, productPlanUuid) == 274);
static_assert(offsetof(st_iap2work_param, currentLanguage) == 292);
static_assert(offsetof(st_iap2work_param, supportedLanguages) == 308);

// The head unit's Wi-Fi access point, shared by every slot. A security type of 0 means that
// no credentials have arrived yet. `lock` guards the four values: the application writes them
// while workers read them.
struct st_solvay_wifi {
    std::string ssid;
    std::string passphrase;
    uint8_t channel = 0;
    uint8_t securityType = 0;
    // Guards the four Wi-Fi values above: set by the application's thread, copied by the worker
    // thread as the phone asks for them.
    std::mutex lock;
};

// A copy of the Wi-Fi values taken under the record's lock.
struct SolvayWifiValues {
    std::string ssid;
    std::string passphrase;
    uint8_t channel;
    uint8_t securityType;
};
SolvayWifiValues solvay_wifi_snapshot(st_solvay_wifi* wifi);

// One service slot: the worker that runs the iAP2 session with one phone over SPP.
struct st_iap2work {
    wcp::BluetoothIAP* iap;       // the current session object, or null
    pthread_mutex_t mutex;        // guards iap and vfs and every call into them
    ICinemoVFS* vfs;              // the view that watches the phone ("cpw_vfs")
    st_solvay_wifi* wifi;         // null until the slot's first session
    thread_record thread;
    SockSv socket;                // the application's SPP relay connects here
    int32_t serviceId;            // -1: free
    uint8_t transportAbort;
    uint8_t carplayWirelessEvent;
    uint32_t sppDirection;        // low byte 1: incoming
    st_iap2work_param param;
    ICinemoConfig* config;
    CinemoVFSAttributes attributes;
    unsigned char uuid[6];        // the phone's address as the application stores it
    // Guards the audio wait, with audioCondition: the audio receive call waits under it,
    // audio_delete wakes it from the tearing-down thread.
    pthread_mutex_t audioMutex;
    pthread_cond_t audioCondition;
    // The worker thread was started and has not been joined yet. Terminate joins it; when
    // its joins time out the thread may still use the slot, which is then not freed until
    // the thread has ended and been joined.
    bool unjoined;
};

// The slot's one-byte and one-word flags are written by one thread and read by another
// without a lock; these accesses keep each read and write whole and ordered.
template <typename Value>
Value solvay_load(const Value& value)
{
    return __atomic_load_n(&value, __ATOMIC_ACQUIRE);
}
template <typename Value>
void solvay_store(Value& value, Value next)
{
    __atomic_store_n(&value, next, __ATOMIC_RELEASE);
}

extern "C" {
void iap2work_construct(st_iap2work* w);
void iap2work_construct_param(st_iap2work* w, int id, const char* name);
int iap2work_create(st_iap2work* w, st_solvay_wifi* wifi, const st_iap2work_param* p);
void iap2work_terminate(st_iap2work* w);
void iap2work_close_iap(st_iap2work* w);
void iap2work_terminate_iap(st_iap2work* w);
void iap2work_create_config(st_iap2work* w);
int iap2work_create_iap(st_iap2work* w);
void iap2work_create_monitor(st_iap2work* w);
void* iap2work_run_create(void* w);
void iap2work_get_cp_path(const char* hardwareVersion, char* out);
void iap2work_accessory_wifi_configuration_information(st_iap2work* w);
void iap2work_set_carplay_wireless_event(st_iap2work* w, unsigned char value);
unsigned char iap2work_get_carplay_wireless_event(st_iap2work* w);
void iap2work_set_spp_connection_inout(st_iap2work* w, unsigned int direction);
unsigned char iap2work_get_spp_connection_inout(st_iap2work* w);
void iap2work_set_uuid(st_iap2work* w, const unsigned char addr[6]);
void iap2work_get_uuid(st_iap2work* w, unsigned char addr[6]);
const char* iap2work_convert_btaddr_to_str(const unsigned char addr[6]);
// Reports to the connection-manager daemon.
void iap2work_send_ipc_cpw_support_to_qlm(st_iap2work* w);
void iap2work_send_ipc_bt_usb_serial_to_qlm(st_iap2work* w, ICinemoString* serial, ICinemoString* mac);
}

// Stops and closes the slot's VFS and drops it; the caller holds the slot mutex.
void iap2work_close_vfs(st_iap2work* w, const char* function);

// Joins the slot's worker thread when it has ended; true when no started thread is left unjoined.
bool iap2work_reap(st_iap2work* w);
