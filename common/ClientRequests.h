#pragma once

// The daemon's notices to its clients, and the condition and reason of a session action.

#include <cstdint>

#include "common/VoskRequest.h"

// Notices of the daemon to its clients, and the condition and reason that go with a session
// action to a projection core. The values are fixed by the client interface.

// What the daemon tells its application clients. Only the two list notices carry a device
// list and are confirmed by the clients.
enum VOSK_NOTICE_e : uint32_t {
    UPDATED_KNOWN_LIST = 0,
    UPDATED_DISCOVERED_LIST = 1,
    CHANGED_DEVICE_ID = 6,
    // To one application client only: it left three list notices unconfirmed and is no longer
    // registered; it hears nothing more until it registers again (the first text is its name).
    UNREGISTERED_CLIENT = 30
};

// The condition that goes with a session action to a core. 0 is a plain connect or
// disconnect; 1 to 4 qualify a wireless Android Auto connect; 9 is its retry during a user
// switch.
enum CONNECT_CONDITION_e : uint32_t {
    CONNCOND_NONE = 0,
    CONNCOND_AAWL_NORMAL = 1,
    CONNCOND_AAWL_HFP_CONNECTED = 2,
    CONNCOND_AAWL_HFP_NOT_CONNECTED = 3,
    CONNCOND_AAWL_USER_SWITCH = 4,
    CONNCOND_AAWL_USER_SWITCH_RETRY = 9
};

// The reason that goes with a session action; 6 also marks, when stored, a technology the
// phone does not support.
enum VOSK_DISCONN_REASON_e : uint32_t {
    VOSK_DISCONN_REASON_NONE = 0,
    VOSK_DISCONN_REASON_NOT_SUPPORTED = 6
};

inline bool isListNotice(uint32_t _notice)
{
    return _notice == UPDATED_KNOWN_LIST || _notice == UPDATED_DISCOVERED_LIST;
}
