// The two reports to the connection-manager daemon, in the records its IPC hub parses.
#include "libmesquite/include/BtWifiPackets.h"
#include "libsolvay/thread/BluetoothIAP.h"
#include "libsolvay/thread/Iap2Work.h"
#include "libsolvay/util/LogModules.h"
#include "libsolvay/util/TextHelpers.h"

#include <cstdio>
#include <cstring>

// The two reports to the connection-manager daemon, written with the records its IPC hub parses.
namespace {

constexpr int kDaemonIpcId = 12;

struct CarplayWirelessSupportPacket {
    int32_t id;
    qlm::CarplayWirelessSupportPayload payload;
};
static_assert(sizeof(CarplayWirelessSupportPacket) == 20);
static_assert(offsetof(CarplayWirelessSupportPacket, payload) == 4);

struct Iap2UsbSerialPacket {
    int32_t id;
    qlm::Iap2UsbSerialPayload payload;
    uint8_t notRead[2];
};
static_assert(sizeof(Iap2UsbSerialPacket) == 88);
static_assert(offsetof(Iap2UsbSerialPacket, payload) == 4);

void copyText(char* field, std::size_t size, const char* text)
{
    std::snprintf(field, size, "%s", text == nullptr ? "" : text);
}

} // namespace

extern "C" void iap2work_send_ipc_cpw_support_to_qlm(st_iap2work* w)
{
    CarplayWirelessSupportPacket packet{};
    pthread_mutex_lock(&w->mutex);
    const bool live = w->iap != nullptr;
    if (live) {
        packet.payload.support = w->iap->GetWCPSupport();
    }
    pthread_mutex_unlock(&w->mutex);
    if (!live) {
        SPP_LOG("iap2 terminated");
        return;
    }
    packet.id = qlm::CARPLAY_WIRELESS_SUPPORT;
    iap2work_get_uuid(w, packet.payload.address);
    // Only the low byte of the direction word is the direction; the rest stays zero.
    packet.payload.direction = iap2work_get_spp_connection_inout(w);
    const int result = ipcsend_send_ipc(kDaemonIpcId, sizeof(packet), &packet);
    SPP_LOG("id=%d,ret=%d,dev_addr=%s,wcp_support=%d,inout=%d", w->serviceId, result,
            mac_to_text(packet.payload.address), packet.payload.support, packet.payload.direction);
}

extern "C" void iap2work_send_ipc_bt_usb_serial_to_qlm(st_iap2work* w, ICinemoString* serial, ICinemoString* mac)
{
    Iap2UsbSerialPacket packet{};
    packet.id = qlm::IAP2_USBSERIAL;
    const char* macText = mac == nullptr ? "" : mac->Text();
    const char* serialText = serial == nullptr ? "" : serial->Text();
    copyText(packet.payload.address, sizeof(packet.payload.address), macText);
    copyText(packet.payload.serial, sizeof(packet.payload.serial), serialText);
    ipcsend_send_ipc(kDaemonIpcId, sizeof(packet), &packet);
    SPP_LOG("id=%d,Usb Serial Num:%s, Mac:%s", w->serviceId, packet.payload.serial, packet.payload.address);
}
