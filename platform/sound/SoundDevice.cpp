// The stand-in's ALSA devices: each an ALSA configuration of its own over a "null" PCM, a
// playback device appending to its id's file, a capture device reading its id's file.

#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundStandIn.h"

#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sound::standin {
namespace {

bool plainPath(const std::string& path)
{
    return path.find_first_of("\"\\\n") == std::string::npos;
}

bool fileExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// PLATFORM_SOUND_PLAYBACK: "null" makes the playback devices discard what they play, as a bare
// "null" PCM does, with no file behind them (benchmarks set against such a PCM); anything else
// keeps the file.
bool discardPlayback()
{
    const char* value = std::getenv("PLATFORM_SOUND_PLAYBACK");
    return value != nullptr && std::string(value) == "null";
}

// The device as an ALSA configuration of its own, so that nothing of the machine's ALSA set-up
// (sound cards, ~/.asoundrc) is involved. Playback goes to a descriptor opened for appending:
// the file then holds every frame played by every device of the id, in order, also across
// reopens (given a path, ALSA would truncate the file or pick a new name). Without a descriptor
// the device discards what it plays.
std::string deviceConfiguration(uint32_t appId, int mode, int playbackFile)
{
    if (mode == kSlModePlayback && playbackFile < 0) {
        return "pcm.standin { type null }";
    }
    if (mode == kSlModePlayback) {
        return "pcm.standin { type file slave.pcm { type null } format raw file " + std::to_string(playbackFile) +
               " }";
    }
    const std::string input = sound::testing::captureFile(appId);
    if (!fileExists(input)) {
        return "pcm.standin { type null }";
    }
    return "pcm.standin { type file slave.pcm { type null } format raw file \"/dev/null\" infile \"" + input +
           "\" }";
}

// The samples as the devices take them: bits ÷ 8 bytes each, so 24-bit samples packed in three
// (S24_LE would read and write four for each).
snd_pcm_format_t sampleFormat(uint32_t bits)
{
    switch (bits) {
    case 8:
        return SND_PCM_FORMAT_S8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

int log2IfPowerOfTwo(uint32_t value)
{
    if (value == 0 || (value & (value - 1)) != 0) {
        return -1;
    }
    int shift = 0;
    while ((value >> shift) != 1) {
        ++shift;
    }
    return shift;
}

bool realTime()
{
    const char* value = std::getenv("PLATFORM_SOUND_REALTIME");
    return value == nullptr || std::string(value) != "0";
}

void closeFile(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void closeDevice(Device& device)
{
    snd_pcm_close(device.pcm);
    closeFile(device.file);
}

snd_pcm_t* openDevice(uint32_t appId, const SlPcmParams& params, int mode, uint32_t bufferFrames,
                      uint32_t periodFrames, int& playbackFile)
{
    playbackFile = -1;
    const snd_pcm_format_t format = sampleFormat(params.bitsPerSample);
    if (format == SND_PCM_FORMAT_UNKNOWN || params.channels == 0 || params.sampleRate == 0 ||
        !plainPath(sound::testing::directory())) {
        return nullptr;
    }
    ::mkdir(sound::testing::directory().c_str(), 0755);
    if (mode == kSlModePlayback && !discardPlayback()) {
        playbackFile = ::open(sound::testing::playbackFile(appId).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                              0644);
        if (playbackFile < 0) {
            return nullptr;
        }
    }
    snd_config_t* top = nullptr;
    if (snd_config_top(&top) < 0) {
        closeFile(playbackFile);
        return nullptr;
    }
    snd_input_t* input = nullptr;
    const std::string text = deviceConfiguration(appId, mode, playbackFile);
    snd_pcm_t* pcm = nullptr;
    if (snd_input_buffer_open(&input, text.c_str(), static_cast<ssize_t>(text.size())) == 0) {
        const int loaded = snd_config_load(top, input);
        snd_input_close(input);
        if (loaded == 0 &&
            snd_pcm_open_lconf(&pcm, "standin",
                               mode == kSlModePlayback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, 0,
                               top) < 0) {
            pcm = nullptr;
        }
    }
    snd_config_delete(top);
    if (pcm == nullptr) {
        closeFile(playbackFile);
        return nullptr;
    }
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t buffer = bufferFrames;
    snd_pcm_uframes_t period = periodFrames;
    unsigned rate = params.sampleRate;
    const bool configured = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                            snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                            snd_pcm_hw_params_set_format(pcm, hw, format) >= 0 &&
                            snd_pcm_hw_params_set_channels(pcm, hw, params.channels) >= 0 &&
                            snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) >= 0 &&
                            snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 &&
                            snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0 &&
                            snd_pcm_hw_params(pcm, hw) >= 0;
    if (!configured) {
        snd_pcm_close(pcm);
        closeFile(playbackFile);
        return nullptr;
    }
    return pcm;
}

} // namespace sound::standin
