// Loads the media plug-in and makes its controls, or base controls without it.

#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"

#include "libpavane/Sources/Core/LogUtils.h"
#include "platform/airplay/Utilities.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

constexpr char kPluginLibrary[] = "libbramble.so";

// Fills `out` with the control made by the plug-in's factory `symbol`, or with a base control
// when the plug-in or the factory is missing. `factory` keeps the resolved factory.
template <typename Control>
OSStatus initControl(void* library, const char* symbol, const char* operation,
                     std::shared_ptr<Control> (*&factory)(), std::shared_ptr<Control>& out)
{
    if (library == nullptr) {
        CPLOG(kLogLevelWarning, "%s: DLL is not loaded. Base class will be constructed.\n", operation);
        out = std::make_shared<Control>();
        return kNotPreparedErr;
    }
    factory = reinterpret_cast<std::shared_ptr<Control> (*)()>(::dlsym(library, symbol));
    if (factory == nullptr) {
        CPLOG(kLogLevelWarning, "%s: No derived class in MediaFramework. Base class will be constructed.\n",
              operation);
        out = std::make_shared<Control>();
        return kNotHandledErr;
    }
    out = factory();
    return kNoErr;
}

// PAVANE_MEDIA_PLUGIN names another file of the plug-in, e.g. a build's own copy for a test
// process that links it.
std::string pluginLibrary()
{
    const char* setting = std::getenv("PAVANE_MEDIA_PLUGIN");
    return setting != nullptr && *setting != '\0' ? setting : kPluginLibrary;
}

} // namespace

MediaFrameworkPlugin::MediaFrameworkPlugin() : mLibraryPath(pluginLibrary())
{
    CPLOG(kLogLevelInfo, "MediaFrameworkPlugin DLL Path is \"%s\".\n", mLibraryPath.c_str());
    mLibraryHandle = ::dlopen(mLibraryPath.c_str(), RTLD_LAZY | RTLD_NODELETE);
    if (mLibraryHandle == nullptr) {
        DebugPrintAssert(0, kNoErr, "_dllHandle != nullptr", "MediaFrameworkPlugin", 43,
                         "MediaFrameworkPlugin::MediaFrameworkPlugin()", "%s", "Dll handle is null.\n");
    }
}

MediaFrameworkPlugin::~MediaFrameworkPlugin()
{
    if (mLibraryHandle != nullptr) {
        ::dlclose(mLibraryHandle);
    }
}

OSStatus MediaFrameworkPlugin::initAudioControl(std::shared_ptr<PlatformAudioControl>& out)
{
    return initControl(mLibraryHandle, "platformAudioConstruct", "initAudioControl", mAudioFactory, out);
}

OSStatus MediaFrameworkPlugin::initScreenControl(std::shared_ptr<PlatformScreenControl>& out)
{
    return initControl(mLibraryHandle, "platformScreenConstruct", "initScreenControl", mScreenFactory, out);
}
