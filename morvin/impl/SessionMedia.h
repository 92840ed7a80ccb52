#pragma once

// What the engine asks of a session's audio focus, audio handler and media manager.

#include "morvin/impl/media/HiCarVideoPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace morvin {

// What the connection states, the API and the SDK wrapper ask of a session's audio focus
// (HiCarAudioImpl), audio handler (CAudioHandlerEngine) and media manager (HiCarMediaManager).
// The base class hands each request to those parts; a test of the states installs its own to see
// the requests alone.
class HiCarSessionMedia {
public:
    virtual ~HiCarSessionMedia() = default;

    // Audio focus and channels.
    virtual void audioFocusChange(int focus);
    virtual void audioFocusResponse(const std::string& requestId, bool granted, int streamId);
    virtual void onMicStateChanged(int channel, bool on);
    virtual void onAudioChannelChanged(int streamId, bool open);
    virtual void onAudioPromptOpen();
    virtual void onAudioPromptClose();
    virtual void setMuteState();
    virtual void setAudioFocus(int focus);
    virtual void requestAudioFocus(int streamType, int focusType, bool delayed);
    // The session ends: its audio sources and the media SDK chain are released.
    virtual void releaseAudioSource();
    virtual void releaseVideo();

    // The oldest audio-focus request of the phone waiting for the listener; false when none waits.
    virtual bool popFocusRequest(std::string& requestId, int& streamType, int& focusType);

    // Video projection: the display geometry, after which the media SDK chain is built.
    virtual void configVideo(const screenProperty& property);
    virtual void startProjection();
    virtual void pauseProjection();
    // A frame from the phone; the player owns the bytes from here on.
    virtual void writeVideoFrame(std::unique_ptr<std::uint8_t[]> frame, std::uint32_t size, std::uint64_t timestamp);
    // The audio handler's open playback channels, bit n-1 for channel n.
    virtual int channelStatus();

    // The one in use (the base class unless one was set).
    static std::shared_ptr<HiCarSessionMedia> get();
    // Null restores the base class.
    static void set(std::shared_ptr<HiCarSessionMedia> media);
};

} // namespace morvin
