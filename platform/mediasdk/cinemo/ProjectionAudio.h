#pragma once

#include "platform/mediasdk/cinemo/CinemoProjectionAudio.h"
#include "platform/mediasdk/cinemo/CinemoBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace mediasdk {

// The audio side of one projection source: each stream takes PCM once its format is written;
// what it takes goes to the process's audio record (AudioRecord.h).
class ProjectionAudio {
public:
    CinemoError setParams(uint32_t stream, const CinemoAudioParams& params);
    CinemoError writeFormat(uint32_t stream, const CinemoMediaType& type);
    CinemoError write(uint32_t stream, const uint8_t* data, size_t size, uint64_t timestamp, uint32_t flags);
    CinemoError flush(uint32_t stream);
    CinemoError drain(uint32_t stream);

private:
    std::mutex mMutex;
    std::array<bool, kCinemoAudioStreams + 1> mFormatted{};
};

} // namespace mediasdk
