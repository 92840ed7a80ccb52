// A medium of the head unit whose operation mode the daemon follows.
#include "tarq/util/VoskMedium.h"

const char* getMediumName(VOSK_MEDIUM_e medium)
{
    static const char* const kNames[] = {"(M_BT)", "(M_WLAN)", "(M_USB)", "(M_MAX)"};
    return static_cast<unsigned>(medium) <= M_MAX ? kNames[medium] : "";
}

const char* getMediumFuncItemName(VOSK_MEDIUM_FUNC_ITEM_e item)
{
    static const char* const kNames[] = {"(MF_BOOT)", "(MF_SWITCH)", "(MF_AP_MODE)", "(MF_AP_BAND)", "(MF_MAX)"};
    return static_cast<unsigned>(item) <= MF_MAX ? kNames[item] : "";
}

const char* getFuncModeName(VOSK_FUNC_MODE_e mode)
{
    static const char* const kNames[] = {"(FM_OFF)", "(FM_ON)", "(FM_ON_USER)", "(FM_UNKNOWN)", "(FM_MAX)"};
    return static_cast<unsigned>(mode) <= FM_MAX ? kNames[mode] : "";
}
