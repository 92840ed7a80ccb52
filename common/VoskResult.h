#pragma once

// The results with which the daemon answers a request.

#include <cstdint>

// Result of a request as the daemon answers it. Only the values that have a name in the
// interface are listed; others (2, 3, 4, 101 to 106, 200, 201) travel as plain numbers.
enum VOSK_RESULT_e : uint32_t {
    VOSKRES_SUCCESS = 0,
    VOSKRES_FAIL = 100,
    VOSKRES_INVALID_DEVICE_ID = 301,
    VOSKRES_DUPLICATED_REQUEST = 304,
    VOSKRES_CONNECTION_LIMIT_EXCEEDED = 311,
    VOSKRES_TIMEOUT = 316,
    VOSKRES_NONE = 900
};
