#pragma once
// The accessory's iAP2 identification items.

#include "libsolvay/thread/Iap2Work.h"

#include <cstdint>

// One metapool item of the accessory's identification.
struct MetaEntry {
    const char* name;
    uint32_t type;
    uint64_t value;  // an integer in place, or the address of a text or of bytes
    uint64_t size;
    uint32_t index;
};

constexpr int kIdentificationEntryCount = 44;
constexpr int kNativeHidEntryCount = 5;

extern "C" {
extern MetaEntry iap2_identification_entries[kIdentificationEntryCount];
extern MetaEntry iap2_native_hid_entries[kNativeHidEntryCount];
}

// Creates the metapool that identifies the head unit to the phone; 0 or the SDK's error.
int create_identification_settings(ICinemoMetapool** pool, const st_iap2work_param* param);
void add_to_metapool(ICinemoMetapool* pool, const MetaEntry* entries, int count);
void add_to_lang_metapool(ICinemoMetapool* pool, const st_iap2work_param* param);
void print_data(CinemoError result, const uint8_t* data, uint32_t size, bool full);

// The process-wide identification, rebuilt for every session object.
ICinemoMetapool*& solvay_identification_metapool();
