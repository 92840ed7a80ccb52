// The per-device iAP2 work slots and the parameters the Bluetooth application hands over.
#include "libsolvay/thread/Iap2Work.h"

#include "libsolvay/thread/BluetoothIAP.h"
#include "libsolvay/thread/Iap2MountManager.h"
#include "libsolvay/thread/SolvayApi.h"
#include "libsolvay/thread/WaitClock.h"
#include "libsolvay/util/LogModules.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTerminateAttempts = 5;
constexpr unsigned int kJoinWaitMs = 3000;
constexpr std::size_t kIapUrlSize = 128;
constexpr const char* kWorkerThreadName = "btapp_iap2";
constexpr int kSppConnectionService = 4;

} // namespace

void iap2work_close_vfs(st_iap2work* w, const char* function)
{
    const CinemoError stopped = w->vfs->Stop();
    if (stopped != CinemoNoError) {
        SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelError, function, "fail,%s",
                      CinemoErrorToString(stopped));
    }
    SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, function, "cpw_vfs close start");
    w->vfs->Close();
    SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, function, "cpw_vfs close end");
    w->vfs->Release();
    w->vfs = nullptr;
}

SolvayWifiValues solvay_wifi_snapshot(st_solvay_wifi* wifi)
{
    std::lock_guard<std::mutex> hold(wifi->lock);
    return SolvayWifiValues{wifi->ssid, wifi->passphrase, wifi->channel, wifi->securityType};
}

extern "C" {

void iap2work_construct(st_iap2work* w)
{
    std::memset(&w->param, 0, sizeof(w->param));
    std::memset(w->uuid, 0, sizeof(w->uuid));
    solvay_store<uint8_t>(w->transportAbort, 0);
    solvay_store<uint8_t>(w->carplayWirelessEvent, 0);
    solvay_store<uint32_t>(w->sppDirection, 0);
    w->wifi = nullptr;
    w->serviceId = -1;
    w->unjoined = false;
    pthread_mutex_init(&w->mutex, nullptr);
    thread_construct(&w->thread, iap2work_run_create, w, 0);
}

void iap2work_construct_param(st_iap2work* w, int id, const char* name)
{
    iap2work_construct(w);
    w->serviceId = id;
    // The socket of the slot's earlier service lets its descriptors go first.
    w->socket.Close();
    w->socket = SockSv(name);
}

int iap2work_create(st_iap2work* w, st_solvay_wifi*, const st_iap2work_param* p)
{
    if (p != nullptr) {
        std::memcpy(&w->param, p, sizeof(w->param));
    }
    // A worker that ended by itself is joined before the slot's thread record is reused.
    iap2work_reap(w);
    const int result = thread_create(&w->thread, kWorkerThreadName);
    if (result < 0) {
        SPP_ERROR("id=%d,fail,ret=%d", w->serviceId, result);
    } else {
        w->unjoined = true;
        SPP_LOG("id=%d,ok", w->serviceId);
    }
    return result;
}

void* iap2work_run_create(void* argument)
{
    auto* w = static_cast<st_iap2work*>(argument);
    solvay_store<unsigned char>(w->thread.running, 1);
    SPP_LOG("id=%d,begin", w->serviceId);
    iap2work_create_config(w);
    if (iap2work_create_iap(w) < 0) {
        return nullptr;
    }
    iap2mm_serve_pending_mount(w);
    iap2work_create_monitor(w);
    iap2work_close_iap(w);
    solvay_store<unsigned char>(w->thread.running, 0);
    SPP_LOG("id=%d,end", w->serviceId);
    return nullptr;
}

int iap2work_create_iap(st_iap2work* w)
{
    char url[kIapUrlSize];
    std::snprintf(url, sizeof(url), "iap://bluetooth%d", w->serviceId);
    w->socket.Accept();

    st_solvay_wifi* shared = get_solvay_get_wifi();
    SolvayWifiValues snapshot;
    pthread_mutex_lock(&w->mutex);
    snapshot = solvay_wifi_snapshot(shared);
    w->wifi = shared;
    SPP_LOG("wifi id=%d,ssid=%s,psk=%s,security_type=%d,channel=%d", w->serviceId, snapshot.ssid.c_str(),
            solvay_masked(snapshot.passphrase.c_str()), snapshot.securityType, snapshot.channel);
    w->iap = new wcp::BluetoothIAP(url, solvay_load(w->carplayWirelessEvent) != 0, snapshot.ssid, snapshot.passphrase,
                                   snapshot.securityType, snapshot.channel, &w->param);
    const bool created = w->iap != nullptr;
    pthread_mutex_unlock(&w->mutex);

    if (!created) {
        SPP_ERROR("id=%d,m_iap is null, spp_conn_status:%d", w->serviceId,
                  connservice_get_service_connected_status(kSppConnectionService, w->serviceId) & 0xFF);
        return -1;
    }
    // Credentials that arrived while the session was being built have not reached it yet.
    if (snapshot.securityType == 0 && solvay_wifi_snapshot(shared).securityType != 0) {
        SPP_LOG("Send WIFI info2, service_id[%d]", w->serviceId);
        solvay_accessory_wifi_configuration_information(solvay_get_transport_service_id());
    }
    return 0;
}

void iap2work_close_iap(st_iap2work* w)
{
    SPP_LOG("id=%d", w->serviceId);
    pthread_mutex_lock(&w->mutex);
    if (w->vfs != nullptr) {
        iap2work_close_vfs(w, __func__);
    }
    if (w->iap != nullptr) {
        if (w->iap->engine() != nullptr) {
            w->iap->engine()->Shutdown();
        }
        delete w->iap;
        w->iap = nullptr;
        SPP_LOG("delete p_bluetooth_iap");
    }
    pthread_mutex_unlock(&w->mutex);
}

void iap2work_terminate_iap(st_iap2work* w)
{
    pthread_mutex_lock(&w->mutex);
    delete w->iap;
    w->iap = nullptr;
    pthread_mutex_unlock(&w->mutex);
}

void iap2work_terminate(st_iap2work* w)
{
    SPP_LOG("id=%d,begin", w->serviceId);
    for (int attempt = 0; attempt < kTerminateAttempts; ++attempt) {
        w->socket.Close();
        iap2work_close_iap(w);
        if (solvay_load(w->thread.running) == 0) {
            // The worker has left its body; joining it frees its thread.
            if (w->unjoined) {
                pthread_join(w->thread.handle, nullptr);
                w->unjoined = false;
            }
            break;
        }
        if (w->thread.detached != 0) {
            solvay_store<unsigned char>(w->thread.running, 0);
            break;
        }
        SPP_LOG("join,begin");
        timespec deadline{};
        if (!solvay_deadline_after(kJoinWaitMs, &deadline)) {
            SOLVAY_LOG(SOLVAY_LOG_UTIL, kSolvayLevelError, "fail,getttime,ret=%i", errno);
        }
        const int joined = pthread_timedjoin_np(w->thread.handle, nullptr, &deadline);
        if (joined == 0) {
            SPP_LOG("join,end");
            solvay_store<unsigned char>(w->thread.running, 0);
            w->unjoined = false;
            break;
        }
        SOLVAY_LOG(SOLVAY_LOG_UTIL, kSolvayLevelError, "fail,join,ret=%i", joined);
    }
    SPP_LOG("id=%d,end", w->serviceId);
}

void iap2work_accessory_wifi_configuration_information(st_iap2work* w)
{
    st_solvay_wifi* shared = get_solvay_get_wifi();
    CinemoError result = 0;
    pthread_mutex_lock(&w->mutex);
    if (w->wifi == nullptr) {
        pthread_mutex_unlock(&w->mutex);
        SPP_ERROR("id=%d,fail,p_wifi_cred=%p", w->serviceId, static_cast<void*>(nullptr));
        return;
    }
    w->wifi = shared;
    const SolvayWifiValues values = solvay_wifi_snapshot(shared);
    if (w->iap != nullptr && w->iap->engine() != nullptr) {
        AccessoryWifiConfigRecord record{};
        record.ssid = values.ssid.c_str();
        record.ssidPresent = 1;
        record.passphrase = values.passphrase.c_str();
        record.passphrasePresent = 1;
        record.securityType = values.securityType;
        record.channelPresent = 1;
        record.channel = values.channel;
        result = w->iap->engine()->AccessoryWiFiConfigurationInformation(record);
        w->iap->SetWIFIValue(values.ssid, values.passphrase, values.securityType, values.channel);
    }
    pthread_mutex_unlock(&w->mutex);
    solvay_store<uint8_t>(w->carplayWirelessEvent, 1);
    SPP_LOG("id=%d,ssid=%s,psk=%s,ret=%d", w->serviceId, values.ssid.c_str(), solvay_masked(values.passphrase.c_str()),
            result);
}

void iap2work_set_carplay_wireless_event(st_iap2work* w, unsigned char value)
{
    solvay_store<uint8_t>(w->carplayWirelessEvent, value);
}

unsigned char iap2work_get_carplay_wireless_event(st_iap2work* w)
{
    return solvay_load(w->carplayWirelessEvent);
}

void iap2work_set_spp_connection_inout(st_iap2work* w, unsigned int direction)
{
    solvay_store<uint32_t>(w->sppDirection, direction);
}

unsigned char iap2work_get_spp_connection_inout(st_iap2work* w)
{
    return static_cast<unsigned char>(solvay_load(w->sppDirection) & 0xFF);
}

void iap2work_set_uuid(st_iap2work* w, const unsigned char addr[6])
{
    std::memcpy(w->uuid, addr, sizeof(w->uuid));
}

void iap2work_get_uuid(st_iap2work* w, unsigned char addr[6])
{
    std::memcpy(addr, w->uuid, sizeof(w->uuid));
}

const char* iap2work_convert_btaddr_to_str(const unsigned char addr[6])
{
    static char text[13];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X%02X%02X", addr[0], addr[1], addr[2], addr[3], addr[4],
                  addr[5]);
    return text;
}

} // extern "C"

bool iap2work_reap(st_iap2work* w)
{
    if (!w->unjoined) {
        return true;
    }
    if (pthread_tryjoin_np(w->thread.handle, nullptr) != 0) {
        return false;
    }
    w->unjoined = false;
    solvay_store<unsigned char>(w->thread.running, 0);
    return true;
}
