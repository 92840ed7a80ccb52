#pragma once

#include "platform/airplay/AudioConverter.h"
#include "platform/airplay/Streams.h"

#include <string>

namespace airplay {

// The media plug-in's stream functions as the library calls them.
struct AudioStreamFunctions {
    decltype(&::AudioStreamInitialize) initialize;
    decltype(&::AudioStreamFinalize) finalize;
    decltype(&::AudioStreamSetInputCallback) setInputCallback;
    decltype(&::AudioStreamSetOutputCallback) setOutputCallback;
    decltype(&::AudioStreamSetFormat) setFormat;
    decltype(&::AudioStreamSetDelegateContext) setDelegateContext;
    decltype(&::_AudioStreamCopyProperty) copyProperty;
    decltype(&::_AudioStreamSetProperty) setProperty;
    decltype(&::AudioStreamPrepare) prepare;
    decltype(&::AudioStreamStart) start;
    decltype(&::AudioStreamStop) stop;
};

struct ScreenStreamFunctions {
    decltype(&::ScreenStreamInitialize) initialize;
    decltype(&::ScreenStreamFinalize) finalize;
    decltype(&::ScreenStreamSetDelegateContext) setDelegateContext;
    decltype(&::ScreenStreamSetWidthHeight) setWidthHeight;
    decltype(&::ScreenStreamSetAVCC) setAVCC;
    decltype(&::ScreenStreamStart) start;
    decltype(&::ScreenStreamStop) stop;
    decltype(&::ScreenStreamProcessData) processData;
};

struct AudioConverterFunctions {
    decltype(&::AudioConverterNew) create;
    decltype(&::AudioConverterDispose) dispose;
    decltype(&::AudioConverterReset) reset;
    decltype(&::AudioConverterSetProperty) setProperty;
    decltype(&::AudioConverterFillComplexBuffer) fillComplexBuffer;
};

// The plug-in's file name, from AIRPLAY_STREAM_PLUGIN (default "libbramble.so").
std::string streamPluginName();

// The functions of the media plug-in, looked up by name: in the plug-in as the process loaded
// it (the framework loads it privately), else by loading the plug-in from the library search
// path, else among the process's global symbols. kNotFoundErr (with the functions left alone)
// when any one of the set is missing.
OSStatus findAudioStreamFunctions(AudioStreamFunctions& out);
OSStatus findScreenStreamFunctions(ScreenStreamFunctions& out);
OSStatus findAudioConverterFunctions(AudioConverterFunctions& out);

} // namespace airplay

namespace airplay::testing {

// Puts a set of stream functions in place of the plug-in's (null: look them up again).
void setAudioStreamFunctions(const AudioStreamFunctions* functions);
void setScreenStreamFunctions(const ScreenStreamFunctions* functions);

} // namespace airplay::testing
