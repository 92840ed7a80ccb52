#include "tarq/util/VoskMedium.h"

const char* getMediumName(VOSK_MEDIUM_e medium)
{
    static const char* const kNames[] = {"(M_BT)", "(M_WLAN)", "(M_USB)", "(M_MAX)"};
    return static_cast<unsigned>(medium) <= M_MAX ? kNames[medium] : "";
}
