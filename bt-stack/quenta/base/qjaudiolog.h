#pragma once

// Log module ids of the audio path and its one log call: every line carries the module's id, the
// source place and the function.

#include <quenta/qjlog.h>

namespace quenta::audio {

enum AudioModuleId : uint8_t {
    kModPcmUtils = 86,
    kModWav = 88,
    kModPcmQ = 96,
    kModAvaal = 112,
    kModPcm = 113,
    kModPcmBuf = 114,
    kModPcmBufToHw = 118,
    kModPcmBufToBt = 119,
    kModCodecs = 124,
    kModSbc = 125,
};

} // namespace quenta::audio

#define QJA_LOG(level, module, ...) QJLOG_Log((level), (module), __FILE__, __func__, __LINE__, __VA_ARGS__)
