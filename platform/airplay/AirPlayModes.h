#pragma once

#include <cstdint>

// Mode records of the AirPlay library: who owns the screen, main audio and the application
// states (entities: 0 none, 1 controller (the phone), 2 accessory (the head unit)), and a
// request to change them. Transfer types: 1 take, 2 untake, 3 borrow, 4 unborrow.

struct AirPlayModeState {
    int32_t screen;
    int32_t permScreen;
    int32_t mainAudio;
    int32_t permMainAudio;
    int32_t phoneCall;
    int32_t speech;       // entity
    int32_t speechMode;   // -1 none, 1 speaking, 2 recognizing
    int32_t turnByTurn;
};

struct AirPlayResourceChange {
    int32_t type;
    int32_t priority;
    int32_t takeConstraint;
    int32_t borrowOrUnborrowConstraint;
    const char* borrowID; // NUL-terminated, or null
};

struct AirPlayModeChanges {
    AirPlayResourceChange screen;
    AirPlayResourceChange mainAudio;
    int32_t speech;     // speech mode; 0 no change
    int32_t phoneCall;  // tri-state: 1 true, -1 false, 0 no change
    int32_t turnByTurn; // tri-state
};
