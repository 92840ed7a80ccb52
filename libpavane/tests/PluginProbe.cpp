// Loads the media plug-in as the framework does, in a fresh process whose loader search path
// the test chooses, and prints what came of it:
//   pavane_plugin_probe loader   the loader alone: "<side> status=<status> control=<kind>"
//   pavane_plugin_probe manager  the context manager's controls: "<side> control=<kind>"
// where kind is "plugin", "base" or "empty".
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"

#include <cstdio>
#include <cstring>

namespace {

const char* kindOf(const std::shared_ptr<PlatformAudioControl>& control)
{
    return control == nullptr ? "empty" : control->getECNRTuningInfo(nullptr) == kNoErr ? "plugin" : "base";
}

const char* kindOf(const std::shared_ptr<PlatformScreenControl>& control)
{
    return control == nullptr ? "empty" : control->setSurface(nullptr, 0) == kNoErr ? "plugin" : "base";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "loader") == 0) {
        MediaFrameworkPlugin plugin;
        std::shared_ptr<PlatformAudioControl> audio;
        std::shared_ptr<PlatformScreenControl> screen;
        const OSStatus audioStatus = plugin.initAudioControl(audio);
        const OSStatus screenStatus = plugin.initScreenControl(screen);
        std::printf("audio status=%d control=%s\n", static_cast<int>(audioStatus), kindOf(audio));
        std::printf("screen status=%d control=%s\n", static_cast<int>(screenStatus), kindOf(screen));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "manager") == 0) {
        auto manager = CarPlayContextManager::getInstance();
        std::printf("audio control=%s\n", kindOf(manager->getAudioControl()));
        std::printf("screen control=%s\n", kindOf(manager->getScreenControl()));
        return 0;
    }
    std::fprintf(stderr, "usage: pavane_plugin_probe loader|manager\n");
    return 2;
}
