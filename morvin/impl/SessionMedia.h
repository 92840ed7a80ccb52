#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace morvin {

// The display geometry handed to the video player: nine values, of which the engine fills the
// surface id (1) and the video width (4, 8) and height (5, 9).
struct screenProperty {
    std::uint32_t values[9];
};

// What the connection states, the API and the SDK wrapper ask of a session's audio focus,
// audio handler and video player. Those parts are not in the engine yet: until they are, the
// base class answers every request with a log line, so the connection runs without audio and
// video. A test installs its own to see the requests.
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
    // The session ends: its audio sources and its video player are released.
    virtual void releaseAudioSource();
    virtual void releaseVideo();

    // The oldest audio-focus request of the phone waiting for the listener; false when none waits.
    virtual bool popFocusRequest(std::string& requestId, int& streamType, int& focusType);

    // Video projection.
    virtual void configVideo(const screenProperty& property);
    virtual void startProjection();
    virtual void pauseProjection();
    // A frame from the phone; the player owns the bytes from here on.
    virtual void writeVideoFrame(std::unique_ptr<std::uint8_t[]> frame, std::uint32_t size, std::uint64_t timestamp);
    // 5 while the audio handler plays a prompt channel.
    virtual int channelStatus();

    // The one in use (the base class unless one was set).
    static std::shared_ptr<HiCarSessionMedia> get();
    // Null restores the base class.
    static void set(std::shared_ptr<HiCarSessionMedia> media);
};

} // namespace morvin
