#pragma once
// The one mount manager of the library: it offers a phone's media as a volume through a
// data-provider server of the media SDK, at most one service at a time.

#include "libsolvay/thread/Iap2Work.h"

#include <cstdint>
#include <mutex>

struct st_iap2mm {
    int32_t mountedServiceId;  // -1: nothing mounted
    ICinemoDDP* ddp;
    ICinemoString* path;
    int64_t volumeId;
    unsigned char lastMountRequest[2];  // service id, 1 mount / 0 dismount
    uint8_t mediaCoding;                // 3 allows mounting
};

// Results of creating the server.
constexpr int kIap2mmAlreadyCreated = -11;

extern "C" {
extern st_iap2mm iap2mm;
extern int32_t iap_mount_retry_count;
extern int32_t cinemo_ddp_addr_port_base;

st_iap2mm* iap2mm_get_single();
void iap2mm_construct(st_iap2mm* mm);
bool iap2mm_is_mounted(st_iap2mm* mm);
int iap2mm_create(st_iap2mm* mm);
int iap2mm_mount(st_iap2mm* mm, int serviceId, const unsigned char addr[6]);
int iap2mm_dismount(st_iap2mm* mm, int serviceId);
void iap2mm_retry(unsigned char serviceId);
unsigned char* iap2mm_get_last_mount_info(st_iap2mm* mm);
void iap2work_handle_diagcoding_config_media_usb(const unsigned char* data, int size);
unsigned char iap2work_get_diagusb();
}

// The lock that keeps each sequence of create, mount, dismount and retry calls whole.
std::mutex& iap2mm_lock();
// The worker's step for a mount request that waited for its session.
void iap2mm_serve_pending_mount(st_iap2work* w);
