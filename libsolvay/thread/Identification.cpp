// The accessory's iAP2 identification items.
#include "libsolvay/thread/Identification.h"

#include "libsolvay/util/LogModules.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kManufacturerSize = 64;

// Consumer Control with one input byte: Play, Pause, Scan Next, Scan Previous, Random Play and
// Repeat in bits 0 to 5, then two padding bits.
const uint8_t kMediaRemoteReportDescriptor[] = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x25,
                                                0x01, 0x75, 0x01, 0x95, 0x06, 0x09, 0xB0, 0x09, 0xB1,
                                                0x09, 0xB5, 0x09, 0xB6, 0x09, 0xB9, 0x09, 0xBC, 0x81,
                                                0x02, 0x75, 0x01, 0x95, 0x02, 0x81, 0x03, 0xC0};
static_assert(sizeof(kMediaRemoteReportDescriptor) == 35);

constexpr const char* kUsbComponent = "CinemoUSBComponent";
constexpr const char* kBtComponent = "CinemoBTComponent";
constexpr const char* kWifiComponent = "CinemoWIFIComponent";
constexpr const char* kHidComponent = "CinemoHIDRemote";

uint64_t pointerValue(const void* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

#define IDENT_ENTRY(NAME, VALUE, SIZE, INDEX) \
    MetaEntry { CINEMO_METANAME_##NAME, CINEMO_METATYPE_OF_##NAME, (VALUE), (SIZE), (INDEX) }
#define IDENT_INT(NAME, VALUE, INDEX) IDENT_ENTRY(NAME, (VALUE), 4, (INDEX))
#define IDENT_TEXT(NAME, TEXT, INDEX) IDENT_ENTRY(NAME, pointerValue(TEXT), std::strlen(TEXT), (INDEX))

// Cuts a text field at its limit (or its terminating zero byte).
std::size_t boundedLength(const char* text, std::size_t limit)
{
    return strnlen(text, limit);
}

bool carplayActive()
{
    return (btsett_get_carplay_state() & 0xFF) != 0;
}

} // namespace

extern "C" {

MetaEntry iap2_identification_entries[kIdentificationEntryCount] = {
    IDENT_INT(IAP_IAP1_LINGOS, 0, 0),
    IDENT_INT(IAP_DEVICE_OPTIONS, 2, 0),
    IDENT_INT(IAP_DEVICE_ID, 0x200, 0),
    IDENT_ENTRY(IAP_ACCESSORY_CAPS, 0xC0A10, 8, 0),
    IDENT_INT(IAP_ACCESSORY_INFO, 0x1F3, 0),
    IDENT_INT(IAP_SEND_MSGS, 0x4C00, 13),
    IDENT_INT(IAP_SEND_MSGS, 0x4C02, 14),
    IDENT_INT(IAP_SEND_MSGS, 0x4C03, 15),
    IDENT_INT(IAP_SEND_MSGS, 0x4C05, 16),
    IDENT_INT(IAP_SEND_MSGS, 0x4C07, 18),
    IDENT_INT(IAP_SEND_MSGS, 0x4C08, 19),
    IDENT_INT(IAP_SEND_MSGS, 0x5000, 24),
    IDENT_INT(IAP_SEND_MSGS, 0x5002, 25),
    IDENT_INT(IAP_SEND_MSGS, 0x5003, 26),
    IDENT_INT(IAP_SEND_MSGS, 0x6800, 46),
    IDENT_INT(IAP_SEND_MSGS, 0x6802, 47),
    IDENT_INT(IAP_SEND_MSGS, 0x6803, 48),
    IDENT_INT(IAP_SEND_MSGS, 0xDA00, 52),
    IDENT_INT(IAP_SEND_MSGS, 0xDA02, 53),
    IDENT_INT(IAP_SEND_MSGS, 0xAA06, 58),
    IDENT_INT(IAP_RECV_MSGS, 0x4C01, 3),
    IDENT_INT(IAP_RECV_MSGS, 0x4C04, 4),
    IDENT_INT(IAP_RECV_MSGS, 0x4E09, 6),
    IDENT_INT(IAP_RECV_MSGS, 0x4E0A, 7),
    IDENT_INT(IAP_RECV_MSGS, 0x4E0B, 8),
    IDENT_INT(IAP_RECV_MSGS, 0x4E0C, 9),
    IDENT_INT(IAP_RECV_MSGS, 0x4E0E, 11),
    IDENT_INT(IAP_RECV_MSGS, 0x5001, 12),
    IDENT_INT(IAP_RECV_MSGS, 0x6801, 18),
    IDENT_INT(IAP_RECV_MSGS, 0xDA01, 21),
    IDENT_TEXT(IAP_TRANSPORT_COMPONENT_NAME, kUsbComponent, 1),
    IDENT_INT(IAP_SUPPORTS_IAP2_CONNECTION, 1, 1),
    IDENT_INT(IAP_TRANSPORT_TYPE, 1, 1),
    IDENT_TEXT(IAP_TRANSPORT_COMPONENT_NAME, kBtComponent, 2),
    IDENT_INT(IAP_TRANSPORT_TYPE, 2, 2),
    IDENT_INT(IAP_SUPPORTS_IAP2_CONNECTION, 1, 2),
    IDENT_TEXT(IAP_TRANSPORT_COMPONENT_NAME, kWifiComponent, 3),
    IDENT_INT(IAP_TRANSPORT_TYPE, 3, 3),
    IDENT_INT(IAP_SUPPORTS_IAP2_CONNECTION, 1, 3),
    IDENT_INT(IAP_SEND_MSGS, 0x5703, 45),
    IDENT_INT(IAP_RECV_MSGS, 0x5702, 17),
    IDENT_INT(IAP_RECV_MSGS, 0x4E0D, 10),
    IDENT_INT(IAP_SUPPORTS_CARPLAY, 1, 1),
    IDENT_INT(IAP_SUPPORTS_CARPLAY, 1, 3),
};

MetaEntry iap2_native_hid_entries[kNativeHidEntryCount] = {
    IDENT_TEXT(IAP_HID_COMPONENT_NAME, kHidComponent, 1),
    IDENT_INT(IAP_HID_COMPONENT_FUNCTION, 1, 1),
    IDENT_INT(IAP_HID_VENDOR_ID, 0x05AC, 1),
    IDENT_INT(IAP_HID_PRODUCT_ID, 0x023C, 1),
    IDENT_ENTRY(IAP_HID_REPORT_DESCRIPTOR, pointerValue(kMediaRemoteReportDescriptor),
                sizeof(kMediaRemoteReportDescriptor), 1),
};

} // extern "C"

#undef IDENT_TEXT
#undef IDENT_INT
#undef IDENT_ENTRY

ICinemoMetapool*& solvay_identification_metapool()
{
    static ICinemoMetapool* pool = nullptr;
    return pool;
}

void add_to_metapool(ICinemoMetapool* pool, const MetaEntry* entries, int count)
{
    for (int i = 0; i < count; ++i) {
        const MetaEntry& entry = entries[i];
        const bool integer = entry.type == kCinemoMetaInt32 || entry.type == kCinemoMetaInt64;
        const void* value = integer ? static_cast<const void*>(&entry.value)
                                    : reinterpret_cast<const void*>(static_cast<uintptr_t>(entry.value));
        const CinemoError result = pool->AddItem(entry.name, entry.type, 0, 0, entry.index, value, entry.size, 0);
        if (result != CinemoNoError) {
            SPP_ERROR("ICinemoMetaPool::AddItem(\"%s\",%d, ...) returned %s", entry.name, static_cast<int>(entry.type),
                      CinemoErrorToString(result));
        }
    }
}

void add_to_lang_metapool(ICinemoMetapool* pool, const st_iap2work_param* param)
{
    const std::string supported(param->supportedLanguages,
                                boundedLength(param->supportedLanguages, sizeof(param->supportedLanguages)));
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < supported.size()) {
        const std::size_t blank = supported.find(' ', start);
        if (blank == std::string::npos) {
            pieces.push_back(supported.substr(start));
            break;
        }
        pieces.push_back(supported.substr(start, blank - start));
        start = blank + 1;
    }
    const std::string current(param->currentLanguage,
                              boundedLength(param->currentLanguage, sizeof(param->currentLanguage)));
    std::vector<MetaEntry> entries;
    entries.push_back(MetaEntry{CINEMO_METANAME_IAP_CURRENT_LANGUAGE, CINEMO_METATYPE_OF_IAP_CURRENT_LANGUAGE,
                                pointerValue(current.c_str()), current.size(), 0});
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        entries.push_back(MetaEntry{CINEMO_METANAME_IAP_SUPPORTED_LANGUAGES, CINEMO_METATYPE_OF_IAP_SUPPORTED_LANGUAGES,
                                    pointerValue(pieces[i].c_str()), pieces[i].size(), static_cast<uint32_t>(i)});
    }
    add_to_metapool(pool, entries.data(), static_cast<int>(entries.size()));
    SPP_LOG("supported lang size : %lu", static_cast<unsigned long>(pieces.size()));
}

int create_identification_settings(ICinemoMetapool** pool, const st_iap2work_param* param)
{
    const CinemoError created = CinemoCreateMetapool(pool);
    if (created != CinemoNoError || *pool == nullptr) {
        SPP_ERROR("CinemoCreateMetapool() returned %s", CinemoErrorToString(created));
        return created;
    }
    char manufacturer[kManufacturerSize] = {};
    btsett_get_manufacturer_for_iap(manufacturer);
    manufacturer[kManufacturerSize - 1] = '\0';
    SPP_LOG("sz_manufacturer_for_iap: %s", manufacturer);

    struct TextField {
        const char* name;
        uint32_t type;
        const char* text;
        std::size_t limit;
    };
    const TextField texts[] = {
        {CINEMO_METANAME_IAP_ACCESSORY_NAME, CINEMO_METATYPE_OF_IAP_ACCESSORY_NAME, param->accessoryName, 43},
        {CINEMO_METANAME_IAP_MODEL_IDENTIFIER, CINEMO_METATYPE_OF_IAP_MODEL_IDENTIFIER, param->modelIdentifier, 10},
        {CINEMO_METANAME_IAP_SERIAL_NO, CINEMO_METATYPE_OF_IAP_SERIAL_NO, param->serialNumber, 20},
        {CINEMO_METANAME_IAP_MANUFACTURER, CINEMO_METATYPE_OF_IAP_MANUFACTURER, manufacturer, 63},
        {CINEMO_METANAME_IAP_IAP2_FIRMWARE_VERSION, CINEMO_METATYPE_OF_IAP_IAP2_FIRMWARE_VERSION,
         param->firmwareVersion, 63},
        {CINEMO_METANAME_IAP_IAP2_HARDWARE_VERSION, CINEMO_METATYPE_OF_IAP_IAP2_HARDWARE_VERSION,
         param->hardwareVersion, 63},
    };
    // Texts are cut at their limit; the copies keep a terminating zero for the log.
    std::vector<std::string> copies;
    std::vector<MetaEntry> entries;
    copies.reserve(6);
    for (const TextField& field : texts) {
        copies.emplace_back(field.text, boundedLength(field.text, field.limit));
        const std::string& text = copies.back();
        SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, "MetaValue", "text=%s,size=%d", text.c_str(),
                      static_cast<int>(text.size()));
        entries.push_back(MetaEntry{field.name, field.type, pointerValue(text.c_str()), text.size(), 0});
    }
    const uint32_t sampleRates[] = {48000, 44100, 32000};
    for (uint32_t i = 0; i < 3; ++i) {
        entries.push_back(MetaEntry{CINEMO_METANAME_IAP_SAMPLE_RATES, CINEMO_METATYPE_OF_IAP_SAMPLE_RATES,
                                    sampleRates[i], 4, i});
    }
    entries.push_back(MetaEntry{CINEMO_METANAME_IAP_LINK_CUMULATIVE_ACK_TIMEOUT,
                                CINEMO_METATYPE_OF_IAP_LINK_CUMULATIVE_ACK_TIMEOUT, 700, 4, 2});
    entries.push_back(MetaEntry{CINEMO_METANAME_IAP_ACCESSORY_PRODUCT_PLAN_UUID,
                                CINEMO_METATYPE_OF_IAP_ACCESSORY_PRODUCT_PLAN_UUID,
                                pointerValue(param->productPlanUuid), sizeof(param->productPlanUuid), 0});
    add_to_metapool(*pool, entries.data(), static_cast<int>(entries.size()));

    add_to_lang_metapool(*pool, param);
    add_to_metapool(*pool, iap2_identification_entries, 36);
    if (carplayActive()) {
        add_to_metapool(*pool, iap2_identification_entries + 36, 6);
    }
    add_to_metapool(*pool, iap2_native_hid_entries, kNativeHidEntryCount);
    if (carplayActive()) {
        add_to_metapool(*pool, iap2_identification_entries + 42, 2);
    }
    return 0;
}

void print_data(CinemoError result, const uint8_t* data, uint32_t size, bool full)
{
    std::fputs("    result: ", stdout);
#define PRINT_LOG(...) SOLVAY_LOG(SOLVAY_LOG_CONN, kSolvayLevelDefault, __VA_ARGS__)
    if (result != CinemoNoError) {
        PRINT_LOG("%s", CinemoErrorToString(result));
        return;
    }
    if (!full) {
        PRINT_LOG(" %u bytes -> [", size);
        for (uint32_t i = 0; i < size && i < 8; ++i) {
            PRINT_LOG("0x%02X,", data[i]);
        }
        PRINT_LOG("...]");
        return;
    }
    PRINT_LOG(" %u bytes", size);
    PRINT_LOG("            [");
    for (uint32_t i = 0; i < size; ++i) {
        PRINT_LOG("0x%02X", data[i]);
        if (i + 1 < size) {
            PRINT_LOG(",");
        }
        if ((i + 1) % 16 == 0) {
            PRINT_LOG("             ");
        }
    }
    PRINT_LOG("]");
#undef PRINT_LOG
}
