#pragma once
// The types a core engine and its facade exchange.

#include <cstdint>

#include "common/ClientRequests.h"
#include "common/VoskResult.h"

// Values of the core-engine interface that the shared enumerations do not name yet.

// A capability as a core states it to its facade; the facade turns it into a success result
// with the capability as a flag before it reaches the daemon.
constexpr VOSK_RESULT_e VOSKRES_CAPA_ON = static_cast<VOSK_RESULT_e>(400);
constexpr VOSK_RESULT_e VOSKRES_CAPA_OFF = static_cast<VOSK_RESULT_e>(401);
// Sent with reports that carry no result.
constexpr VOSK_RESULT_e VOSKRES_NO_RESULT = VOSKRES_NONE;

// Notices to a core beyond the changed device id: the status of a device changed (to state 0
// or 1), and a notice that names a technology.
constexpr VOSK_NOTICE_e NOTICE_DEVICE_STATUS_INACTIVE = static_cast<VOSK_NOTICE_e>(13);
constexpr VOSK_NOTICE_e NOTICE_DEVICE_STATUS_ACTIVE = static_cast<VOSK_NOTICE_e>(14);
constexpr VOSK_NOTICE_e NOTICE_TECHNOLOGY = static_cast<VOSK_NOTICE_e>(22);

// The device status that the two status notices carry.
enum DEVICE_STATE_e : uint32_t {
    DEVICE_STATE_INACTIVE = 0,
    DEVICE_STATE_ACTIVE = 1
};
