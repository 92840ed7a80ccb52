// The iAP2 engine's transport over the slot's local stream socket to the SPP relay.
#include "common/Settings.h"
#include "libsolvay/thread/SolvayApi.h"
#include "libsolvay/util/LogModules.h"
#include "libsolvay/util/TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/socket.h>

// The engine's transport over the slot's local stream socket, to which the application's SPP
// relay is connected. Every operation takes the slot record as its handle.
namespace bt_transport {

constexpr int32_t kTransportFailed = -1;
constexpr int32_t kTransportAborted = -3;
constexpr int32_t kTransportNotSupported = -8;
constexpr int32_t kTransportCreateFailed = -11;
constexpr uint16_t kTransportHeader = 9;
constexpr std::size_t kTransportUrlSize = 128;
constexpr uint32_t kTransportKind = 2;
constexpr const char* kTransportDeviceName = "My ZQ 9B67";

st_iap2work* slotOf(void* handle)
{
    return static_cast<st_iap2work*>(handle);
}

// The iAP2 stream carries the Wi-Fi passphrase sent to the phone, so its bytes are written to
// the log only when the engineering setting SOLVAY_LOG_STREAM_BYTES asks for them ("1").
bool streamBytesLogged()
{
    return zorv::setting("SOLVAY_LOG_STREAM_BYTES", "0") == "1";
}

void logStream(const char* function, const st_iap2work* w, const uint8_t* data, uint32_t size, int32_t shownSize)
{
    if (!streamBytesLogged()) {
        SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, function, "id=%d,size=%u", w->serviceId,
                      size);
        return;
    }
    const uint32_t textSize = bin_get_text_size(size);
    std::unique_ptr<char[]> text(new (std::nothrow) char[textSize]);
    if (text) {
        bin_to_text(text.get(), textSize, data, size);
        SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, function, "id=%d,size=%d,%s", w->serviceId,
                      shownSize, text.get());
    }
}

int32_t delete_transport(void* handle)
{
    if (handle == nullptr) {
        SPP_ERROR("fail,no handle");
        return kTransportFailed;
    }
    solvay_store<uint8_t>(slotOf(handle)->transportAbort, 0);
    return 0;
}

int32_t receive_by_cinemo(void* handle, uint8_t* buffer, uint32_t size)
{
    if (handle == nullptr || buffer == nullptr || size == 0) {
        return kTransportFailed;
    }
    st_iap2work* w = slotOf(handle);
    if (solvay_load(w->transportAbort) != 0) {
        return kTransportAborted;
    }
    const int got = w->socket.Recv(buffer, static_cast<int>(size), 0);
    if (got <= 0) {
        return got;
    }
    logStream(__func__, w, buffer, static_cast<uint32_t>(got), static_cast<int32_t>(got) * 3 + 1);
    return got;
}

int32_t send_by_cinemo(void* handle, const uint8_t* data, uint32_t size)
{
    if (handle == nullptr || data == nullptr || size == 0) {
        return kTransportFailed;
    }
    st_iap2work* w = slotOf(handle);
    if (solvay_load(w->transportAbort) != 0) {
        return kTransportAborted;
    }
    uint32_t written = 0;
    while (written < size) {
        const int sent = w->socket.Send(data + written, static_cast<int>(size - written), MSG_DONTWAIT);
        if (sent <= 0) {
            SPP_ERROR("id=%d,fail,ret=%d", w->serviceId, sent);
            SPP_ERROR("id=%d,fail,ret=%d,offset=%u", w->serviceId, sent, written);
            return sent;
        }
        written += static_cast<uint32_t>(sent);
    }
    logStream(__func__, w, data, size, static_cast<int32_t>(size));
    return static_cast<int32_t>(size);
}

int32_t abort(void* handle)
{
    if (handle == nullptr) {
        SPP_ERROR("fail,no handle");
        return kTransportFailed;
    }
    solvay_store<uint8_t>(slotOf(handle)->transportAbort, 1);
    return 0;
}

int32_t get_param(void* handle, CTLI_PARAM param, ctli_params* answer)
{
    if (handle == nullptr || answer == nullptr) {
        return kTransportFailed;
    }
    const st_iap2work* w = slotOf(handle);
    switch (param) {
    case 0:
        std::memcpy(answer->bytes, &kTransportKind, sizeof(kTransportKind));
        return 0;
    case 7:
        answer->bytes[0] = 1;
        return 0;
    case 8:
        // The slot keeps the address least-significant byte first; the engine wants it the other way.
        for (int i = 0; i < 6; ++i) {
            answer->bytes[i] = w->param.remoteAddress[5 - i];
        }
        return 0;
    case 9:
        std::memcpy(answer->bytes, kTransportDeviceName, std::strlen(kTransportDeviceName) + 1);
        return 0;
    default:
        return kTransportFailed;
    }
}

int32_t set_param(void*, CTLI_PARAM, const ctli_params*)
{
    SPP_ERROR("not implemented");
    return 0;
}

int32_t audio_create(void*)
{
    return 0;
}

int32_t audio_delete(void* handle)
{
    if (handle == nullptr) {
        return kTransportFailed;
    }
    st_iap2work* w = slotOf(handle);
    SPP_LOG("%s", "");
    pthread_mutex_lock(&w->audioMutex);
    pthread_cond_signal(&w->audioCondition);
    pthread_mutex_unlock(&w->audioMutex);
    return 0;
}

int32_t audio_receive(void* handle, uint8_t*, uint32_t)
{
    if (handle == nullptr) {
        return kTransportFailed;
    }
    st_iap2work* w = slotOf(handle);
    if (solvay_load(w->transportAbort) != 0) {
        return kTransportAborted;
    }
    SPP_LOG("begin");
    pthread_mutex_lock(&w->audioMutex);
    const int result = pthread_cond_wait(&w->audioCondition, &w->audioMutex);
    pthread_mutex_unlock(&w->audioMutex);
    SPP_LOG("end,ret=%d", result);
    return kTransportAborted;
}

int32_t audio_abort(void* handle)
{
    if (handle == nullptr) {
        return kTransportFailed;
    }
    st_iap2work* w = slotOf(handle);
    SPP_LOG("begin");
    pthread_mutex_lock(&w->audioMutex);
    const int result = pthread_cond_signal(&w->audioCondition);
    pthread_mutex_unlock(&w->audioMutex);
    SPP_LOG("end,ret=%d", result);
    return 0;
}

// The transport moves no audio parameters and no data ports: they answer "not supported".
int32_t unsupported(void* handle, const char* function)
{
    if (handle == nullptr) {
        return kTransportFailed;
    }
    if (solvay_load(slotOf(handle)->transportAbort) != 0) {
        return kTransportAborted;
    }
    SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, function, "no error");
    return kTransportNotSupported;
}

int32_t audio_get_params(void* handle, ctli_audio_params*)
{
    return unsupported(handle, __func__);
}

int32_t audio_set_params(void* handle, const ctli_audio_params*)
{
    if (handle == nullptr) {
        return kTransportFailed;
    }
    if (solvay_load(slotOf(handle)->transportAbort) != 0) {
        return kTransportAborted;
    }
    SPP_LOG("no error");
    return 0;
}

int32_t dataport_select(void* handle, ctli_dataport_transit*, uint32_t)
{
    return unsupported(handle, __func__);
}

int32_t dataport_send(void* handle, uint16_t, const uint8_t*, uint32_t)
{
    return unsupported(handle, __func__);
}

int32_t dataport_recv(void* handle, uint16_t, uint8_t*, uint32_t)
{
    return unsupported(handle, __func__);
}

int32_t dataport_cancel(void* handle, uint16_t)
{
    return unsupported(handle, __func__);
}

int32_t dataport_enable(void* handle, uint16_t)
{
    return unsupported(handle, __func__);
}

int32_t dataport_get_param(void* handle, uint16_t, CTLI_DATAPORT_PARAM, ctli_dataport_params*)
{
    return unsupported(handle, __func__);
}

int32_t dataport_set_param(void* handle, uint16_t, CTLI_DATAPORT_PARAM, const ctli_dataport_params*)
{
    return unsupported(handle, __func__);
}

} // namespace bt_transport

extern "C" __attribute__((visibility("default"))) int32_t CreateIAPBluetoothTransport(const ctli_create_args* args,
                                                                                      ctli_transport* transport)
{
    if (transport == nullptr) {
        SPP_ERROR("ct=0");
        return bt_transport::kTransportCreateFailed;
    }
    const int id = solvay_get_transport_service_id();
    const char* url = args == nullptr || args->url == nullptr ? "" : args->url;
    SPP_LOG("id=%d,url=%s,option=%s", id, url, args == nullptr || args->options == nullptr ? "" : args->options);
    char expected[bt_transport::kTransportUrlSize];
    std::snprintf(expected, sizeof(expected), "bluetooth%d", id);
    const char* failure = nullptr;
    if (std::strncmp(expected, url, bt_transport::kTransportUrlSize) != 0) {
        failure = "fail,url";
    } else {
        transport->handle = solvay_find_service_id(id);
        if (transport->handle == nullptr) {
            failure = "fail,transport_service_id";
        }
    }
    if (failure != nullptr) {
        SPP_ERROR("id=%d,fail=%s", id, failure);
        return bt_transport::kTransportCreateFailed;
    }
    solvay_store<uint8_t>(bt_transport::slotOf(transport->handle)->transportAbort, 0);
    transport->header = bt_transport::kTransportHeader;
    transport->delete_transport = bt_transport::delete_transport;
    transport->receive_by_cinemo = bt_transport::receive_by_cinemo;
    transport->send_by_cinemo = bt_transport::send_by_cinemo;
    transport->abort = bt_transport::abort;
    transport->get_param = bt_transport::get_param;
    transport->set_param = bt_transport::set_param;
    transport->audio_create = bt_transport::audio_create;
    transport->audio_delete = bt_transport::audio_delete;
    transport->audio_receive = bt_transport::audio_receive;
    transport->audio_abort = bt_transport::audio_abort;
    transport->audio_get_params = bt_transport::audio_get_params;
    transport->audio_set_params = bt_transport::audio_set_params;
    transport->dataport_select = bt_transport::dataport_select;
    transport->dataport_send = bt_transport::dataport_send;
    transport->dataport_recv = bt_transport::dataport_recv;
    transport->dataport_cancel = bt_transport::dataport_cancel;
    transport->dataport_enable = bt_transport::dataport_enable;
    transport->dataport_get_param = bt_transport::dataport_get_param;
    transport->dataport_set_param = bt_transport::dataport_set_param;
    return 0;
}
