// The worker's watch over the engine's CarPlay status item.
#include "libsolvay/thread/BluetoothIAP.h"
#include "libsolvay/thread/Iap2Work.h"
#include "libsolvay/util/LogModules.h"

namespace {

constexpr CinemoError kStatusNotAvailable = 118;
constexpr unsigned char kIncomingSpp = 1;

template <typename Object>
void releaseHeld(Object*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// One watch of the phone's device item: the item and the values read from it.
struct MonitorPass {
    ICinemoVFSItem* item = nullptr;
    ICinemoString* serial = nullptr;
    ICinemoString* mac = nullptr;
    ~MonitorPass()
    {
        releaseHeld(mac);
        releaseHeld(serial);
        releaseHeld(item);
    }
};

bool vfsCleared(st_iap2work* w)
{
    pthread_mutex_lock(&w->mutex);
    const bool cleared = w->vfs == nullptr;
    pthread_mutex_unlock(&w->mutex);
    return cleared;
}

// Reads the phone's wireless CarPlay status and reports a change (or, on an incoming link, a
// status the phone cannot give yet) to the daemon.
void watchCarplayStatus(st_iap2work* w, ICinemoVFSItem* item, int32_t& status)
{
    int32_t read = status;
    const CinemoError result =
        item->GetMetaInteger(CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, -1, -1, &read);
    if (result == CinemoNoError) {
        status = read;
    }
    const unsigned char direction = iap2work_get_spp_connection_inout(w);
    SPP_LOG("id=%d,CPW support : %d, res:%s, inout:%d", w->serviceId, status, CinemoErrorToString(result), direction);
    bool report = false;
    pthread_mutex_lock(&w->mutex);
    if (w->iap != nullptr) {
        if (result == CinemoNoError && w->iap->GetWCPSupport() != static_cast<uint32_t>(status)) {
            w->iap->SetWCPSupport(static_cast<uint32_t>(status));
            report = true;
        } else if (result == kStatusNotAvailable && direction == kIncomingSpp) {
            w->iap->SetWCPSupport(static_cast<uint32_t>(status));
            report = true;
        }
    }
    pthread_mutex_unlock(&w->mutex);
    if (report) {
        iap2work_send_ipc_cpw_support_to_qlm(w);
    }
}

} // namespace

extern "C" void iap2work_create_monitor(st_iap2work* w)
{
    SPP_LOG("id=%d,begin", w->serviceId);
    int32_t status = static_cast<int32_t>(wcp::kWcpSupportUnknown);
    MonitorPass pass;

    pthread_mutex_lock(&w->mutex);
    const CinemoError created = CinemoCreateVFS(&w->vfs);
    if (created != CinemoNoError || w->vfs == nullptr) {
        SPP_LOG("fail,create vfs,%p,%s", static_cast<void*>(w->vfs), CinemoErrorToString(created));
        pthread_mutex_unlock(&w->mutex);
        return;
    }
    if (w->iap == nullptr) {
        SPP_ERROR("id=%d,p_bluetooth_iap,null", w->serviceId);
        pthread_mutex_unlock(&w->mutex);
        return;
    }
    SPP_LOG("id=%d,m_url = %s", w->serviceId, w->iap->url().c_str());
    const CinemoError opened = w->vfs->Open(w->iap->url().c_str(), 0, &w->attributes, &pass.item);
    pthread_mutex_unlock(&w->mutex);
    if (opened != CinemoNoError || pass.item == nullptr) {
        SPP_LOG("fail,vfs open, %s", CinemoErrorToString(opened));
        return;
    }

    for (;;) {
        if ((w->attributes.type & kCinemoVFSWatchable) == 0) {
            SPP_LOG("id=%d,attrs.type=0x%x", w->serviceId, w->attributes.type);
            break;
        }
        releaseHeld(pass.serial);
        if (pass.item->GetMetaValue(CINEMO_METANAME_VFS_IAP2_DTIN_USB_SERIAL_NUMBER, 0, 0, 0, &pass.serial) ==
                CinemoNoError &&
            pass.serial != nullptr) {
            SPP_LOG("id=%d,USB serial number = %s", w->serviceId, pass.serial->Text());
        }
        releaseHeld(pass.mac);
        if (pass.item->GetMetaValue(CINEMO_METANAME_VFS_IAP2_DTIN_BLUETOOTH_MAC_ADDR, 0, 0, 0, &pass.mac) ==
                CinemoNoError &&
            pass.mac != nullptr) {
            SPP_LOG("id=%d,Mac Addr = %s", w->serviceId, pass.mac->Text());
        }
        if (pass.serial != nullptr && pass.mac != nullptr) {
            SPP_LOG("id=%d,All Get, mac:%s, usb serial num:%s", w->serviceId, pass.mac->Text(), pass.serial->Text());
            iap2work_send_ipc_bt_usb_serial_to_qlm(w, pass.serial, pass.mac);
        }
        if (btsett_get_carplay_state() != 0) {
            watchCarplayStatus(w, pass.item, status);
        }
        if (vfsCleared(w)) {
            SPP_LOG("while exit because p_this->cpw_vfs is null, id=%d", w->serviceId);
            break;
        }
        // The blocking wait runs without the slot mutex: closing the VFS under it ends the wait.
        releaseHeld(pass.item);
        pthread_mutex_lock(&w->mutex);
        ICinemoVFS* vfs = w->vfs;
        if (vfs != nullptr) {
            vfs->AddRef();
        }
        pthread_mutex_unlock(&w->mutex);
        const CinemoError waited = vfs == nullptr ? CinemoErrorStopped : vfs->WaitForChange(&pass.item, 0);
        releaseHeld(vfs);
        if (waited != CinemoNoError || pass.item == nullptr) {
            if (vfsCleared(w)) {
                SPP_LOG("while exit because p_this->cpw_vfs is null, id=%d", w->serviceId);
            }
            SPP_LOG("id=%d,vfs watchable error, returned:%s", w->serviceId, CinemoErrorToString(waited));
            break;
        }
    }

    pthread_mutex_lock(&w->mutex);
    if (w->vfs != nullptr) {
        iap2work_close_vfs(w, __func__);
    }
    pthread_mutex_unlock(&w->mutex);
    SPP_LOG("id=%d,end", w->serviceId);
}
