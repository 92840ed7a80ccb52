#pragma once
// The small record types of the handler base.

#include <cstdint>

#include "common/ClientRequests.h"
#include "common/PeerServiceTypes.h"
#include "common/VoskResult.h"

// A timed-out disconnect of a technology that was connected when the disconnect was asked.
constexpr VOSK_RESULT_e kVoskResultTimeoutOnConnected = static_cast<VOSK_RESULT_e>(318);

// The port state that every mode change and port reset carries.
constexpr PORT_STATE_e kPortStateDefault = static_cast<PORT_STATE_e>(11);

// USB device type of a phone that the USB device service detected in MTP mode.
constexpr uint32_t kUsbDeviceTypeMtp = 6;
