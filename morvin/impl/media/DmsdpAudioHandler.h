#pragma once

// The functions that the SDK's DMSDP audio handler library calls on its own threads.

#include "platform/hicarsdk/DmsdpAudio.h"

#include <atomic>
#include <cstdint>

namespace morvin {

// The thirteen functions that the SDK's DMSDP audio handler library calls, on its own threads,
// for the car's audio capabilities, microphone records, the phone's audio for the speakers,
// stream parameters and audio focus. They decide each frame's playback channel and hand the work
// to the audio handler engine, the captures and the audio-focus part.
const AudioHandler& audioHandlerTable();

int getAudioCapability(DMSDPAudioCapabilities** caps, std::uint32_t* count);
int getSpeakerCapability(DMSDPAudioCapabilities* caps, std::uint32_t index, int device);
int getMicCapability(DMSDPAudioCapabilities* caps, std::uint32_t index, int device);
int audioMakeID(const char* name, char** out, std::uint32_t* length);
void audioRelease(int kind, void* record, std::uint32_t count);
void AudioReleaseAudioAbility(DMSDPAudioCapabilities* caps, std::uint32_t count);
int setAudioParameter(const char* speakerId, std::uint32_t idLength, int sessionId, std::uint32_t streamType,
                      const DMSDPProfiles* profiles);
int writeStreamBuffer(AudioFrame* frame);
int closeAudioTrack(const char* id, std::uint32_t idLength, int sessionId);
int openAudioRecord(const char* id, std::uint32_t idLength, int sessionId, int inputSource,
                    const DMSDPProfiles* profiles);
int readStreamBuffer(const char* id, std::uint32_t idLength, int sessionId, DMSDPVirtualStreamData* data);
int closeAudioRecord(const char* id, std::uint32_t idLength, int sessionId);
int audioRegisterListener(const DMSDPListener* listener);
int audioBusinessControl(std::uint32_t, void*, std::uint32_t, void*, std::uint32_t);
int requestAudioFocus(int streamType, int focusType);
int abandonAudioFocus();

// Sends the car's focus for the phone through the library's listener (notice kind 7).
void sendFocusChangeNotice(int focus);

// The process-wide state of the callbacks.
extern std::atomic<bool> mRingToneRequest;  // a ring-tone focus request is still to be made
extern std::atomic<bool> mSMSFlag;          // the last focus request was taken as a message notice
extern std::atomic<std::int32_t> mPhoneSessionId;  // the accepted call stream's session; 0: none

} // namespace morvin
