#pragma once
// Values the core-engine handler hands to the controller and the media client.

#include "common/VoskRequest.h"

namespace core_engine {

// The controller's step that connects a technology, and the technology masks it connects.
constexpr unsigned int kControlModeConnect = 0x8000;
constexpr unsigned int kControlTechCarplayWired = 0x10004;
constexpr unsigned int kControlTechHfp = 0x12000;
constexpr unsigned int kControlTechA2dp = 0x14000;
constexpr unsigned int kControlTechNone = 0x10000;

// The session state told to the media client.
constexpr CONNECTION_e kSessionConnected = static_cast<CONNECTION_e>(2);
constexpr CONNECTION_e kSessionDisconnected = static_cast<CONNECTION_e>(4);

} // namespace core_engine
