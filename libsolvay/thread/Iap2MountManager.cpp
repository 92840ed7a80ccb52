// The one mount manager of the library.
#include "libsolvay/thread/Iap2MountManager.h"

#include "common/Settings.h"
#include "libsolvay/util/LogModules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The media server's first port (setting SOLVAY_DDP_PORT_BASE, default 52000); a busy port
// moves the next attempt one port on.
int ddpBasePort()
{
    return static_cast<int>(std::strtol(zorv::setting("SOLVAY_DDP_PORT_BASE", "52000").c_str(), nullptr, 10));
}
constexpr CinemoError kDdpPortInUse = 66;
constexpr int kMountRetryWork = 1138;
constexpr int kMountRetryLimit = 9;
constexpr uint8_t kMediaCodingMount = 3;

template <typename Object>
void releaseRef(Object*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Releases the server at unload.
struct MountManagerUnload {
    ~MountManagerUnload()
    {
        releaseRef(iap2mm.path);
        releaseRef(iap2mm.ddp);
    }
} mountManagerUnload;

} // namespace

extern "C" {

st_iap2mm iap2mm{};
int32_t iap_mount_retry_count = 0;
int32_t cinemo_ddp_addr_port_base = 0;

st_iap2mm* iap2mm_get_single()
{
    return &iap2mm;
}

void iap2mm_construct(st_iap2mm* mm)
{
    mm->mountedServiceId = -1;
    releaseRef(mm->ddp);
    releaseRef(mm->path);
    mm->lastMountRequest[0] = 0;
    mm->lastMountRequest[1] = 0;
    SPP_LOG("%s", "");
}

bool iap2mm_is_mounted(st_iap2mm* mm)
{
    return mm->mountedServiceId != -1;
}

int iap2mm_create(st_iap2mm* mm)
{
    CinemoError sdkResult = CinemoNoError;
    int result = 0;
    if (mm->mediaCoding < kMediaCodingMount) {
        result = -6;
    } else {
        if (mm->ddp != nullptr) {
            if (mm->path != nullptr && mm->path->Text() != nullptr) {
                iap_mount_retry_count = 0;
                SPP_LOG("early created path=%s", mm->path->Text());
                return kIap2mmAlreadyCreated;
            }
            releaseRef(mm->ddp);
        }
        sdkResult = CinemoCreateDDP(&mm->ddp);
        if (sdkResult != CinemoNoError || mm->ddp == nullptr) {
            result = -2;
        } else {
            char url[20];
            std::snprintf(url, sizeof(url), "ddp://@:%d", ddpBasePort() + cinemo_ddp_addr_port_base);
            sdkResult = mm->ddp->Open(url);
            if (sdkResult != CinemoNoError) {
                result = -3;
                if (sdkResult == kDdpPortInUse) {
                    ++cinemo_ddp_addr_port_base;
                }
            } else {
                releaseRef(mm->path);
                sdkResult = mm->ddp->GetPath(&mm->path);
                if (sdkResult != CinemoNoError) {
                    result = -4;
                } else if (mm->path != nullptr) {
                    iap_mount_retry_count = 0;
                    SPP_LOG("ok, res=%s path=%s", CinemoErrorToString(sdkResult), mm->path->Text());
                } else {
                    SPP_LOG("p_this->m_path is null!");
                }
            }
        }
    }
    if (result < 0) {
        SPP_ERROR("fail,ret=%d,res=%s", result, CinemoErrorToString(sdkResult));
    }
    return result;
}

int iap2mm_mount(st_iap2mm* mm, int serviceId, const unsigned char*)
{
    if (mm->path == nullptr) {
        SPP_ERROR("id=%d,fail : p_this->m_path is null!", serviceId);
        return -1;
    }
    SPP_LOG("id=%d, request mount to media, ddp: %s", serviceId, mm->path->Text());
    mm->mountedServiceId = serviceId;
    Send_ipc_BT_Created_DDP(serviceId, true, mm->path->Text());
    return 0;
}

int iap2mm_dismount(st_iap2mm* mm, int serviceId)
{
    int result = 0;
    if (mm->mountedServiceId == -1) {
        result = -2;
    } else if (mm->mountedServiceId != serviceId) {
        SPP_LOG("id=%d(not mounted id),service_id=%d,volume id=%lld", serviceId, mm->mountedServiceId,
                static_cast<long long>(mm->volumeId));
        return kIap2mmAlreadyCreated;
    } else if (mm->path == nullptr) {
        SPP_ERROR("p_this->m_path is null!");
        result = -4;
    } else {
        Send_ipc_BT_Created_DDP(mm->mountedServiceId, false, mm->path->Text());
        mm->mountedServiceId = -1;
        SPP_LOG("id=%d,ok,volume id=%lld", serviceId, static_cast<long long>(mm->volumeId));
        return 0;
    }
    SPP_ERROR("id=%d,fail,ret=%d,service_id=%d,volume id=%lld,res=%s", serviceId, result, mm->mountedServiceId,
              static_cast<long long>(mm->volumeId), CinemoErrorToString(CinemoNoError));
    return result;
}

void iap2mm_retry(unsigned char serviceId)
{
    if (iap_mount_retry_count > kMountRetryLimit) {
        SPP_LOG("iap2mm_create error, tried[%d]", iap_mount_retry_count);
        return;
    }
    usualwork_timer* timer = timer_alloc(kMountRetryWork, 2, 1);
    if (timer != nullptr) {
        timer->payload[0] = serviceId;
        timer->payload[1] = 1;
        usualwork_timer_add(timer, 1, 0);
    }
    SPP_LOG("iap2mm_create retry, tried[%d]", iap_mount_retry_count);
    ++iap_mount_retry_count;
}

unsigned char* iap2mm_get_last_mount_info(st_iap2mm* mm)
{
    return mm->lastMountRequest;
}

void iap2work_handle_diagcoding_config_media_usb(const unsigned char* data, int size)
{
    if (data == nullptr || size < 3) {
        SPP_ERROR("fail,p_data=%p,size=%d", static_cast<const void*>(data), size);
        return;
    }
    std::lock_guard<std::mutex> hold(iap2mm_lock());
    iap2mm.mediaCoding = static_cast<uint8_t>((data[1] >> 6) & 0x03);
    SPP_LOG("coding usb:%X", iap2mm.mediaCoding);
    if (iap2mm_is_mounted(&iap2mm) && iap2mm.mediaCoding < kMediaCodingMount) {
        const int serviceId = iap2mm.lastMountRequest[0];
        iap2mm_dismount(&iap2mm, serviceId);
        SPP_LOG("dismount[service id:%d]", serviceId);
    }
}

unsigned char iap2work_get_diagusb()
{
    std::lock_guard<std::mutex> hold(iap2mm_lock());
    return iap2mm.mediaCoding;
}

} // extern "C"

std::mutex& iap2mm_lock()
{
    // Guards the mount manager's records: taken by the application's threads that construct,
    // mount, ask and tear down through the library's entry points.
    static std::mutex lock;
    return lock;
}

void iap2mm_serve_pending_mount(st_iap2work* w)
{
    std::lock_guard<std::mutex> hold(iap2mm_lock());
    unsigned char* last = iap2mm_get_last_mount_info(&iap2mm);
    if (last[1] == 0 || last[0] != static_cast<unsigned char>(w->serviceId)) {
        return;
    }
    const int created = iap2mm_create(&iap2mm);
    if (created < 0 && created != kIap2mmAlreadyCreated) {
        iap2mm_retry(static_cast<unsigned char>(w->serviceId));
        return;
    }
    iap2mm_mount(&iap2mm, w->serviceId, w->uuid);
    last[0] = 0;
    last[1] = 0;
}
