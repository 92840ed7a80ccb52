#pragma once

// Status codes of the media plug-in's audio side that the support library does not name.

#include "platform/airplay/Status.h"

// Statuses of the audio side that the support library's status list does not name.
constexpr OSStatus kAudioRefusedErr = -6711;            // the sound manager refused the source
constexpr OSStatus kAudioAlreadyInitializedErr = -6719; // a context or device exists already
constexpr OSStatus kAudioStartErr = -6729;              // a converter or echo canceller did not start
constexpr OSStatus kAudioDeviceNotOpenedErr = -6755;    // the sound library opened no device
// What the framework is told when a stream's devices could not be set up.
constexpr OSStatus kAudioDeviceSetupFailed = -36865;
