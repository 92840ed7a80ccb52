#pragma once

#include <cstdint>

// Result of a request as the daemon answers it.
enum VOSK_RESULT_e : uint32_t {
    VOSKRES_SUCCESS = 0,
    VOSKRES_FAIL = 100
};
