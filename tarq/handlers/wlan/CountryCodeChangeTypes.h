#pragma once
// The two moments of a Wi-Fi country-code change at which the access point's band is recorded.

#include <cstdint>

enum CCC_MODE_s : uint8_t {
    CCC_START = 0,
    CCC_END = 1,
    CCC_MODE_MAX = 2,
};

// The band change of a country-code change as four bits: 8 2.4 GHz before, 4 5 GHz before,
// 2 2.4 GHz after, 1 5 GHz after. Each name spells the bits from 8 down to 1.
enum CCC_BAND_CHANGE_TYPE_e : uint8_t {
    BD_CHG_0000 = 0,
    BD_CHG_0001,
    BD_CHG_0010,
    BD_CHG_0011,
    BD_CHG_0100,
    BD_CHG_0101,
    BD_CHG_0110,
    BD_CHG_0111,
    BD_CHG_1000,
    BD_CHG_1001,
    BD_CHG_1010,
    BD_CHG_1011,
    BD_CHG_1100,
    BD_CHG_1101,
    BD_CHG_1110,
    BD_CHG_1111,
    BD_CHG_MAX,
};

// What is reconnected when a country-code change ends.
enum CCC_RECONNECT_TYPE_s : uint8_t {
    CCC_REC_NONE = 0,  // nothing
    CCC_REC_OLD = 1,   // the wireless session taken down at the start
    CCC_REC_ALL = 2,   // a reconnect pass over all known devices
};

// Display names: "(CCC_START)", "(BD_CHG_1010)", "(CCC_REC_OLD)"; out-of-range values give the
// name of the enumeration's maximum.
const char* getCccModeName(CCC_MODE_s mode);
const char* getBandChangeTypeName(CCC_BAND_CHANGE_TYPE_e type);
const char* getCccReconnectTypeName(CCC_RECONNECT_TYPE_s type);
