#pragma once

// Controls of the test plug-ins that the plug-in loading tests load.

#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"

// Controls of the test plug-ins: they answer 0 where the base controls answer -6735, so that a
// probe tells a plug-in's control from a base one.
class TestAudioControl : public PlatformAudioControl {
public:
    OSStatus getECNRTuningInfo(CarPlayECNRTuningInfo*) override { return kNoErr; }
};

class TestScreenControl : public PlatformScreenControl {
public:
    OSStatus setSurface(void*, uint32_t) override { return kNoErr; }
};
