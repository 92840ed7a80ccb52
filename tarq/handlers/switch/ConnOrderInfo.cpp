// One step of a device switch: connect or disconnect a technology on a device.
#include "tarq/handlers/switch/ConnOrderInfo.h"

const char* getConnTypeName(CONN_TYPE_e _type)
{
    switch (_type) {
    case SW_CONNECT:
        return "(SW.CONNECT)";
    case SW_DISCONNECT:
        return "(SW.DISCONNECT)";
    default:
        return "(SW.MAX)";
    }
}
