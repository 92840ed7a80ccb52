// Helpers about the head unit's USB ports, beside the fixed paths of QlmConfig.
#include "tarq/util/device/QlmConfigUsbPort.h"

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

std::string configPrefix(const char* _method)
{
    return std::string("[CONF][") + _method + "] ";
}

} // namespace

namespace QlmConfig {

DltContext QLM_CONFIG = {};

PORT_LOCATION_e getPortLocation(int _portNum)
{
    vosk::log(&QLM_CONFIG, DLT_LOG_INFO, configPrefix(__func__), "_portNum:", _portNum);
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
        vosk::log(&QLM_CONFIG, DLT_LOG_ERROR, configPrefix(__func__), "@@@ ERR. ", "Unexpected port & hub!");
        break;
    }
    vosk::log(&QLM_CONFIG, DLT_LOG_INFO, configPrefix(__func__), "port location: ", static_cast<unsigned int>(location));
    return location;
}

bool checkHighestPriorityOnPort(const MEDIUM_DATA_s& _data)
{
    vosk::log(&QLM_CONFIG, DLT_LOG_INFO, configPrefix(__func__));
    return _data.portLocation == 0;
}

} // namespace QlmConfig
