// Helpers about the head unit's USB ports, beside the fixed paths of QlmConfig.
#include "tarq/util/device/QlmConfigUsbPort.h"

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

namespace QlmConfig {

namespace {

// "[CONF][<function>] ", the start of the port helpers' lines.
std::string tag(const char* _method)
{
    return std::string("[CONF][") + _method + "] ";
}

} // namespace

DltContext QLM_CONFIG = {};

PORT_LOCATION_e getPortLocation(int _portNum)
{
    TARQ_LOG(QLM_CONFIG, DLT_LOG_DEBUG, "_portNum:", _portNum);
    PORT_LOCATION_e location = PORT_LOCATION_OTHER;
    switch (_portNum) {
    case 1:
        location = PORT_LOCATION_1;
        break;
    case 2:
        location = PORT_LOCATION_2;
        break;
    default:
        // Not refused: a device behind a hub or on an unknown port still gets a location.
        TARQ_LOG(QLM_CONFIG, DLT_LOG_ERROR, "@@@ ERR. ", "Unexpected port & hub!");
        break;
    }
    TARQ_LOG(QLM_CONFIG, DLT_LOG_DEBUG, "port location: ", static_cast<unsigned int>(location));
    return location;
}

bool checkHighestPriorityOnPort(const MEDIUM_DATA_s& _data)
{
    TARQ_LOG(QLM_CONFIG, DLT_LOG_DEBUG);
    return _data.portLocation == 0;
}

} // namespace QlmConfig
