// The two moments of a Wi-Fi country-code change at which the access point's band is recorded.
#include "tarq/handlers/wlan/CountryCodeChangeTypes.h"

namespace {

const char* const kCccModeNames[] = {"(CCC_START)", "(CCC_END)", "(CCC_MODE_MAX)"};

const char* const kBandChangeTypeNames[] = {
    "(BD_CHG_0000)", "(BD_CHG_0001)", "(BD_CHG_0010)", "(BD_CHG_0011)", "(BD_CHG_0100)", "(BD_CHG_0101)",
    "(BD_CHG_0110)", "(BD_CHG_0111)", "(BD_CHG_1000)", "(BD_CHG_1001)", "(BD_CHG_1010)", "(BD_CHG_1011)",
    "(BD_CHG_1100)", "(BD_CHG_1101)", "(BD_CHG_1110)", "(BD_CHG_1111)", "(BD_CHG_MAX)"};

const char* const kCccReconnectTypeNames[] = {"(CCC_REC_NONE)", "(CCC_REC_OLD)", "(CCC_REC_ALL)"};

} // namespace

const char* getCccModeName(CCC_MODE_s mode)
{
    return kCccModeNames[mode < CCC_MODE_MAX ? mode : CCC_MODE_MAX];
}

const char* getBandChangeTypeName(CCC_BAND_CHANGE_TYPE_e type)
{
    return kBandChangeTypeNames[type < BD_CHG_MAX ? type : BD_CHG_MAX];
}

const char* getCccReconnectTypeName(CCC_RECONNECT_TYPE_s type)
{
    // The reconnect types have no maximum; anything else reads as "nothing".
    return kCccReconnectTypeNames[type <= CCC_REC_ALL ? type : CCC_REC_NONE];
}
