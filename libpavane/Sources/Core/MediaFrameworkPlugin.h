#pragma once

// The media plug-in as the framework loads it: its exported factories.

#include "libpavane/Sources/Core/PlatformAudioControl.h"
#include "libpavane/Sources/Core/PlatformScreenControl.h"

#include <memory>
#include <string>

// The factories that the media plug-in exports. They return C++ objects yet are looked up by
// their plain names, so the declarations carry those names as their symbols. A plug-in defines
// them after including this header.
std::shared_ptr<PlatformAudioControl> platformAudioConstruct() __asm__("platformAudioConstruct");
std::shared_ptr<PlatformScreenControl> platformScreenConstruct() __asm__("platformScreenConstruct");

// Loads the media plug-in "libbramble.so" (by the loader's search path, never unloaded from
// memory, so the objects it made outlive the handle; PAVANE_MEDIA_PLUGIN names another file) and
// asks it for the two controls.
class MediaFrameworkPlugin {
public:
    MediaFrameworkPlugin();
    ~MediaFrameworkPlugin();
    MediaFrameworkPlugin(const MediaFrameworkPlugin&) = delete;
    MediaFrameworkPlugin& operator=(const MediaFrameworkPlugin&) = delete;

    // Fill `out` with the plug-in's control: kNoErr; with a base control when the plug-in is
    // not loaded (kNotPreparedErr) or has no factory for it (kNotHandledErr).
    OSStatus initAudioControl(std::shared_ptr<PlatformAudioControl>& out);
    OSStatus initScreenControl(std::shared_ptr<PlatformScreenControl>& out);

    bool isLoaded() const { return mLibraryHandle != nullptr; }

private:
    typedef std::shared_ptr<PlatformAudioControl> (*AudioFactory)();
    typedef std::shared_ptr<PlatformScreenControl> (*ScreenFactory)();

    std::string mLibraryPath;
    void* mLibraryHandle = nullptr;
    AudioFactory mAudioFactory = nullptr;
    ScreenFactory mScreenFactory = nullptr;
};
