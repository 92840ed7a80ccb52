#pragma once

// What the engine wrapper needs of the session core that owns it.

#include "platform/mediasdk/carlife/CinemoCarLife.h"

#include <string>

class CarLifeEngineOwner {
public:
    virtual ~CarLifeEngineOwner() = default;
    // The engine address of the session's phone.
    virtual std::string getMntPath() const = 0;
    // 0 the vehicle microphone serves the phone, 1 the phone uses its own.
    virtual int getMicState() const = 0;
    // The record the engine reports through, and the context it passes back.
    virtual const CinemoCarLifeCallbacks* engineCallbacks() const = 0;
    virtual void* engineCallbackContext() = 0;
};
