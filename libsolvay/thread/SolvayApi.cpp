// The plug-in's interface to the Bluetooth application.
#include "libsolvay/thread/SolvayApi.h"

#include "libsolvay/thread/BluetoothIAP.h"
#include "libsolvay/thread/Iap2MountManager.h"
#include "libsolvay/util/LogModules.h"

#include <cstring>

namespace {

struct SolvayState {
    int32_t transportServiceId = -1;
    st_solvay_wifi wifi;
    st_iap2work slots[kSolvaySlotCount];

    SolvayState()
    {
        for (st_iap2work& slot : slots) {
            slot.iap = nullptr;
            slot.vfs = nullptr;
            slot.config = nullptr;
            slot.audioMutex = PTHREAD_MUTEX_INITIALIZER;
            slot.audioCondition = PTHREAD_COND_INITIALIZER;
            slot.serviceId = -1;
            slot.unjoined = false;
        }
    }
    ~SolvayState()
    {
        for (int i = kSolvaySlotCount - 1; i >= 0; --i) {
            if (slots[i].config != nullptr) {
                slots[i].config->Release();
                slots[i].config = nullptr;
            }
        }
    }
};

SolvayState solvay;

constexpr std::size_t kSsidField = 33;
constexpr std::size_t kPassphraseField = 67;
constexpr std::size_t kSecurityOffset = 100;
constexpr std::size_t kChannelOffset = 104;

std::string boundedText(const unsigned char* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    return std::string(text, strnlen(text, size));
}

// The security types 3 and 4 both mean a WPA2 access point to the phone.
uint8_t securityTypeOf(uint32_t word)
{
    return word == 3 || word == 4 ? 2 : static_cast<uint8_t>(word & 0xFF);
}

} // namespace

extern "C" {

void solvay_construct()
{
    for (st_iap2work& slot : solvay.slots) {
        iap2work_construct(&slot);
    }
    solvay.transportServiceId = -1;
    std::lock_guard<std::mutex> hold(iap2mm_lock());
    iap2mm_construct(&iap2mm);
}

st_iap2work* solvay_find_service_id(int id)
{
    for (st_iap2work& slot : solvay.slots) {
        if (slot.serviceId == id) {
            return &slot;
        }
    }
    return nullptr;
}

bool solvay_is_service_id_available(int id)
{
    return id != -1 && solvay_find_service_id(id) != nullptr;
}

int solvay_add_service_id(int id, const char* socketName)
{
    int result = 0;
    st_iap2work* slot = nullptr;
    if (id < 0) {
        result = -2;
    } else if (solvay_find_service_id(id) != nullptr) {
        result = -3;
    } else if ((slot = solvay_find_service_id(-1)) == nullptr) {
        result = -4;
    }
    if (result != 0) {
        SPP_ERROR("fail,ret=%d", result);
        return result;
    }
    iap2work_construct_param(slot, id, socketName);
    SPP_LOG("ok,service_id=%d", id);
    return 0;
}

int solvay_remove_service_id(int id)
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot == nullptr) {
        return -1;
    }
    // A worker whose joins timed out may still use the slot: it stays until the thread ended.
    if (!iap2work_reap(slot)) {
        SPP_ERROR("fail,worker still running,service_id=%d", id);
        return -1;
    }
    iap2work_construct(slot);
    return 0;
}

st_iap2work* solvay_find_mac_addr(const unsigned char addr[6])
{
    if (addr == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < kSolvaySlotCount; ++i) {
        if (std::memcmp(solvay.slots[i].uuid, addr, 6) == 0) {
            SPP_LOG("matched[%d], service_id[%d]", i, solvay.slots[i].serviceId);
            return &solvay.slots[i];
        }
    }
    return nullptr;
}

void solvay_set_transport_service_id(int id)
{
    solvay_store<int32_t>(solvay.transportServiceId, id);
}

int solvay_get_transport_service_id()
{
    return solvay_load(solvay.transportServiceId);
}

int solvay_create(int id, const st_iap2work_param* param)
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot == nullptr) {
        SPP_ERROR("fail,not found,service_id=%d", id);
        return -1;
    }
    solvay_set_transport_service_id(id);
    return iap2work_create(slot, &solvay.wifi, param);
}

void solvay_set_uuid(int id, const unsigned char addr[6])
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot == nullptr) {
        SPP_ERROR("no iap2work,service_id=%d", id);
        return;
    }
    iap2work_set_uuid(slot, addr);
}

void solvay_get_uuid(int id, unsigned char addr[6])
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot == nullptr) {
        SPP_ERROR("no iap2work,service_id=%d", id);
        return;
    }
    iap2work_get_uuid(slot, addr);
}

void solvay_set_carplay_wireless_event(int id, unsigned char value)
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot == nullptr) {
        SPP_LOG("no iap2work,service_id=%d", id);
        return;
    }
    iap2work_set_carplay_wireless_event(slot, value);
}

void solvay_set_spp_connection_inout(int id, unsigned int direction)
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot == nullptr) {
        SPP_LOG("no iap2work,service_id=%d", id);
        return;
    }
    iap2work_set_spp_connection_inout(slot, direction);
}

void solvay_terminate(int id)
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(iap2mm_lock());
        iap2mm_dismount(&iap2mm, id);
    }
    iap2work_terminate(slot);
    iap2work_set_carplay_wireless_event(slot, 0);
}

bool solvay_get_iap2_mounted()
{
    std::lock_guard<std::mutex> hold(iap2mm_lock());
    return iap2mm_is_mounted(&iap2mm);
}

const char* solvay_convert_btaddr_to_str(const unsigned char addr[6])
{
    return iap2work_convert_btaddr_to_str(addr);
}

void solvay_accessory_wifi_configuration_information(int id)
{
    st_iap2work* slot = solvay_find_service_id(id);
    if (slot != nullptr) {
        iap2work_accessory_wifi_configuration_information(slot);
    }
}

void solvay_handle_wifi_credential_information(const void* data, int size)
{
    if (data == nullptr || size < kSolvayWifiRecordSize) {
        SPP_ERROR("fail,p_data=%p,size=%d", data, size);
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t security = 0;
    uint32_t channel = 0;
    std::memcpy(&security, bytes + kSecurityOffset, sizeof(security));
    std::memcpy(&channel, bytes + kChannelOffset, sizeof(channel));
    SolvayWifiValues values{boundedText(bytes, kSsidField), boundedText(bytes + kSsidField, kPassphraseField),
                            static_cast<uint8_t>(channel & 0xFF), securityTypeOf(security)};
    {
        std::lock_guard<std::mutex> hold(solvay.wifi.lock);
        solvay.wifi.ssid = values.ssid;
        solvay.wifi.passphrase = values.passphrase;
        solvay.wifi.channel = values.channel;
        solvay.wifi.securityType = values.securityType;
    }
    const int id = solvay_get_transport_service_id();
    st_iap2work* slot = id == -1 ? nullptr : solvay_find_service_id(id);
    bool monitored = false;
    if (slot != nullptr) {
        pthread_mutex_lock(&slot->mutex);
        monitored = slot->iap != nullptr && slot->vfs != nullptr;
        pthread_mutex_unlock(&slot->mutex);
    }
    if (monitored) {
        SPP_LOG("Send WIFI info, service_id[%d]", id);
        solvay_accessory_wifi_configuration_information(id);
    }
    SPP_LOG("ssid=%s,psk=%s,sec_type=%d,channel=%d", values.ssid.c_str(), solvay_masked(values.passphrase.c_str()),
            values.securityType, values.channel);
}

void solvay_handle_conn_request_iap_mount(const void* data, int size)
{
    if (data == nullptr || size < 2) {
        SPP_ERROR("fail,size=%d", size);
        return;
    }
    const auto* request = static_cast<const unsigned char*>(data);
    const int id = request[0];
    const int mount = request[1];
    std::lock_guard<std::mutex> hold(iap2mm_lock());
    std::memcpy(iap2mm_get_last_mount_info(&iap2mm), request, 2);
    int failure = 0;
    st_iap2work* slot = solvay_find_service_id(id);
    bool live = false;
    if (slot != nullptr) {
        pthread_mutex_lock(&slot->mutex);
        live = slot->iap != nullptr;
        pthread_mutex_unlock(&slot->mutex);
    }
    if (slot == nullptr) {
        failure = -3;
    } else if (!live) {
        failure = -4;
    } else if (mount != 0) {
        const int created = iap2mm_create(&iap2mm);
        if (created < 0 && created != kIap2mmAlreadyCreated) {
            iap2mm_retry(static_cast<unsigned char>(id));
            failure = -1;
        } else if (iap2mm_mount(&iap2mm, id, slot->uuid) < 0) {
            failure = -5;
        }
    } else {
        iap2mm_dismount(&iap2mm, id);
    }
    if (failure != 0) {
        SPP_ERROR("fail,ret=%d,service_id=%d,mount=%d", failure, id, mount);
        return;
    }
    SPP_LOG("ok,service_id=%d,mount=%d", id, mount);
}

void solvay_handle_diagcoding_config_media_usb(const void* data, int size)
{
    iap2work_handle_diagcoding_config_media_usb(static_cast<const unsigned char*>(data), size);
}

unsigned char solvay_get_diagusb()
{
    return iap2work_get_diagusb();
}

st_solvay_wifi* get_solvay_get_wifi()
{
    return &solvay.wifi;
}

void solvay_handle_cpwl_status(const void* device)
{
    if (device == nullptr) {
        SPP_ERROR("p_data is null");
        return;
    }
    unsigned char address[6] = {};
    connservice_get_remote_device_format(device, address);
    st_iap2work* slot = solvay_find_mac_addr(address);
    uint32_t support = wcp::kWcpSupportUnknown;
    bool live = false;
    if (slot != nullptr) {
        pthread_mutex_lock(&slot->mutex);
        live = slot->iap != nullptr;
        if (live) {
            support = slot->iap->GetWCPSupport();
        }
        pthread_mutex_unlock(&slot->mutex);
    }
    if (!live) {
        SPP_LOG("IAP not ready");
        return;
    }
    SPP_LOG("support : %d, devAddr[%02X:%02X:%02X:%02X:%02X:%02X]", support, address[5], address[4], address[3],
            address[2], address[1], address[0]);
    if (support != wcp::kWcpSupportUnknown) {
        iap2work_send_ipc_cpw_support_to_qlm(slot);
    }
}

} // extern "C"
