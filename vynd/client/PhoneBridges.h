#pragma once

// The bridge to the phone of a projection technology, for the clients that tell the phone what
// the head unit's services report.

#include "common/VynTechnologyPackets.h"

namespace vyn {
class CIpcService;
}

namespace vyn::client {

// The bridge of Android Auto, CarPlay, CarLife or HiCar (made on first use); null for
// MirrorLink, none and any other value: those have no phone to tell.
CIpcService* phoneBridgeOf(eTechnology technology);

} // namespace vyn::client
