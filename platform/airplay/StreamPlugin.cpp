#include "platform/airplay/StreamPlugin.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <optional>

namespace airplay {
namespace {

struct StreamFunctionOverrides {
    std::mutex mutex;
    std::optional<AudioStreamFunctions> audio;
    std::optional<ScreenStreamFunctions> screen;
};

StreamFunctionOverrides& overrides()
{
    static auto* state = new StreamFunctionOverrides();
    return *state;
}

// The handle to look the plug-in's names up in: the plug-in as loaded already, else loaded
// now (never unloaded, as the framework loads it), else the global symbols.
void* pluginHandle()
{
    const std::string name = streamPluginName();
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    }
    return handle != nullptr ? handle : RTLD_DEFAULT;
}

template <typename Function>
bool lookUp(void* handle, const char* name, Function& out)
{
    out = reinterpret_cast<Function>(::dlsym(handle, name));
    return out != nullptr;
}

void closeHandle(void* handle)
{
    if (handle != RTLD_DEFAULT) {
        ::dlclose(handle); // the plug-in stays: it is never unloaded
    }
}

} // namespace

std::string streamPluginName()
{
    const char* name = std::getenv("AIRPLAY_STREAM_PLUGIN");
    return name != nullptr && *name != '\0' ? name : "libbramble.so";
}

OSStatus findAudioStreamFunctions(AudioStreamFunctions& out)
{
    {
        std::lock_guard<std::mutex> lock(overrides().mutex);
        if (overrides().audio) {
            out = *overrides().audio;
            return kNoErr;
        }
    }
    void* handle = pluginHandle();
    AudioStreamFunctions found{};
    const bool complete = lookUp(handle, "AudioStreamInitialize", found.initialize) &&
                          lookUp(handle, "AudioStreamFinalize", found.finalize) &&
                          lookUp(handle, "AudioStreamSetInputCallback", found.setInputCallback) &&
                          lookUp(handle, "AudioStreamSetOutputCallback", found.setOutputCallback) &&
                          lookUp(handle, "AudioStreamSetFormat", found.setFormat) &&
                          lookUp(handle, "AudioStreamSetDelegateContext", found.setDelegateContext) &&
                          lookUp(handle, "_AudioStreamCopyProperty", found.copyProperty) &&
                          lookUp(handle, "_AudioStreamSetProperty", found.setProperty) &&
                          lookUp(handle, "AudioStreamPrepare", found.prepare) &&
                          lookUp(handle, "AudioStreamStart", found.start) &&
                          lookUp(handle, "AudioStreamStop", found.stop);
    closeHandle(handle);
    if (!complete) {
        return kNotFoundErr;
    }
    out = found;
    return kNoErr;
}

OSStatus findScreenStreamFunctions(ScreenStreamFunctions& out)
{
    {
        std::lock_guard<std::mutex> lock(overrides().mutex);
        if (overrides().screen) {
            out = *overrides().screen;
            return kNoErr;
        }
    }
    void* handle = pluginHandle();
    ScreenStreamFunctions found{};
    const bool complete = lookUp(handle, "ScreenStreamInitialize", found.initialize) &&
                          lookUp(handle, "ScreenStreamFinalize", found.finalize) &&
                          lookUp(handle, "ScreenStreamSetDelegateContext", found.setDelegateContext) &&
                          lookUp(handle, "ScreenStreamSetWidthHeight", found.setWidthHeight) &&
                          lookUp(handle, "ScreenStreamSetAVCC", found.setAVCC) &&
                          lookUp(handle, "ScreenStreamStart", found.start) &&
                          lookUp(handle, "ScreenStreamStop", found.stop) &&
                          lookUp(handle, "ScreenStreamProcessData", found.processData);
    closeHandle(handle);
    if (!complete) {
        return kNotFoundErr;
    }
    out = found;
    return kNoErr;
}

OSStatus findAudioConverterFunctions(AudioConverterFunctions& out)
{
    void* handle = pluginHandle();
    AudioConverterFunctions found{};
    const bool complete = lookUp(handle, "AudioConverterNew", found.create) &&
                          lookUp(handle, "AudioConverterDispose", found.dispose) &&
                          lookUp(handle, "AudioConverterReset", found.reset) &&
                          lookUp(handle, "AudioConverterSetProperty", found.setProperty) &&
                          lookUp(handle, "AudioConverterFillComplexBuffer", found.fillComplexBuffer);
    closeHandle(handle);
    if (!complete) {
        return kNotFoundErr;
    }
    out = found;
    return kNoErr;
}

} // namespace airplay

namespace airplay::testing {

void setAudioStreamFunctions(const AudioStreamFunctions* functions)
{
    std::lock_guard<std::mutex> lock(overrides().mutex);
    overrides().audio = functions != nullptr ? std::optional<AudioStreamFunctions>(*functions) : std::nullopt;
}

void setScreenStreamFunctions(const ScreenStreamFunctions* functions)
{
    std::lock_guard<std::mutex> lock(overrides().mutex);
    overrides().screen = functions != nullptr ? std::optional<ScreenStreamFunctions>(*functions) : std::nullopt;
}

} // namespace airplay::testing
