#pragma once

#include <cstdint>

// The function item of a control mode: which head-unit function a control mode or its
// result is about.
enum VOSK_FUNC_ITEM_e : uint32_t {
    FUNC_SYSTEM_BOOT = 0,
    FUNC_EMEGENCY_CALL = 1,
    FUNC_FACTORY_RESET = 2,
    FUNC_DIAG = 3,
    FUNC_DOOR = 5,
    FUNC_KLS_OFF = 6,
    FUNC_ITEM_MAX = 7
};

// Display name for the log, e.g. "(FUNC_DIAG)"; "" for a value without a name.
const char* getFuncItemName(uint32_t _item);
