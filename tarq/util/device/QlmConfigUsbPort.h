#pragma once
// Helpers about the head unit's USB ports, beside the fixed paths of QlmConfig.

#include "common/MediumData.h"
#include "common/PortLocation.h"
#include "tarq/runtime/log/DltTypes.h"

// The helpers keep no state and may run on any thread.
namespace QlmConfig {

// Log context of QlmConfig ("CONF"); the communicator registers it when it is built.
extern DltContext QLM_CONFIG;

// The port location of a port number as the USB device service reports it: ports 1 and 2
// have their own location, every other number shares PORT_LOCATION_OTHER.
PORT_LOCATION_e getPortLocation(int _portNum);

// True when the medium sits on the highest-priority port.
bool checkHighestPriorityOnPort(const MEDIUM_DATA_s& _data);

} // namespace QlmConfig
