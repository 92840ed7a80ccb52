#pragma once

// The media plug-in's log categories and its log macros.

#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/OSStatusError.h"

// The media plug-in's log categories, exported like the framework's.
extern LogCategory gLogCategory_SorrelAudio;       // "SorrelAudio": the audio side
extern LogCategory gLogCategory_SorrelScreen;      // "SorrelScreen": the screen stream and video
extern LogCategory gLogCategory_CarPlayMediaDebug; // "CarPlayMediaDebug": the debug configuration
extern LogCategory gLogCategory_PCMDumpUtils;      // "PCMDumpUtils": dump files

// The level at which the debug configuration is reported: always written once the category is.
constexpr int kLogLevelDebugConfig = 254;

#define AUDIOLOG(level, ...) ILogUtils::printULog(&gLogCategory_SorrelAudio, (level), __VA_ARGS__)
#define SCREENLOG(level, ...) ILogUtils::printULog(&gLogCategory_SorrelScreen, (level), __VA_ARGS__)
