#pragma once

// What the session life cycle reads of the phone-connection service's service elements: a
// service's connection states, technology, type and phone. Runs on the manager thread, the
// only thread that changes those elements.

#include "common/VynTechnologyPackets.h"

#include <cstdint>
#include <string>

namespace vyn::phoneservice {

// Entry `index` of the service's state history (0 current, 1 before); 3 (disconnected) for
// an unknown service.
uint8_t connectionState(const std::string& serviceId, unsigned index);
// The state of the service's technology on its phone: the entry of the last service of the
// same phone and technology whose entry is not disconnected; 3 when there is none.
uint8_t connStateOnSameTech(const std::string& serviceId, unsigned index);
eTechnology technologyOf(const std::string& serviceId);
// The service type; 15 for an unknown service.
uint8_t connectionType(const std::string& serviceId);
// The id of the phone's device element; empty for an unknown service.
std::string deviceOf(const std::string& serviceId);

} // namespace vyn::phoneservice
