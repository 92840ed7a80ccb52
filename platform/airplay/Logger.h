#pragma once

#include "platform/airplay/Status.h"

#include <cstdarg>
#include <cstddef>

// The category logger of the AirPlay support library.
//
// A category has a name and a level; a message passes when its level (the low 8 bits of the
// level argument) is at least the category's level. A category whose level is not set yet
// takes it, on first use, from the control rules given so far (LogControl), else from its
// default. Passing messages go to the output: standard error ("console"), or the output
// callback once one is registered.
//
// Control texts: comma-separated rules "<category pattern>:<setting>=<value>", the pattern a
// POSIX extended regular expression matched against the whole category name (".*" is every
// category). Settings: "level" (a number or one of trace, verbose, info, notice, warning,
// error), "flags" ("prefix": each message starts with "[<category>] "; "none"), "output"
// ("console"). The environment variable AIRPLAY_LOG_CONTROL holds rules applied before any
// other control text.

constexpr int kLogLevelUninitialized = -1;
constexpr int kLogLevelTrace = 20;
constexpr int kLogLevelVerbose = 30;
constexpr int kLogLevelInfo = 50;
constexpr int kLogLevelWarning = 60;
constexpr int kLogLevelError = 90;

struct LogCategory {
    const char* name;
    int defaultLevel;
    int level; // kLogLevelUninitialized until first use
    bool registered;
};

// A category with its default level, its level not set yet.
#define AIRPLAY_LOG_CATEGORY_INIT(NAME, DEFAULT_LEVEL) {NAME, DEFAULT_LEVEL, kLogLevelUninitialized, false}

// What the output callback learns of the message besides its text.
struct LogPrintContext {
    const LogCategory* category;
    int level;
    const char* function;
};

typedef void (*LogOutputCallback)(LogPrintContext* context, const char* data, size_t length, void* object);

OSStatus LogControl(const char* control);
// Output 0 is the one output of the stand-in; `enable` non-zero registers `callback` with its
// object, zero goes back to the console.
OSStatus LogSetOutputCallback(int output, int enable, LogOutputCallback callback, void* object);
// Sets the category's level from the rules (or its default) when it is not set yet; answers
// whether a message of `level` passes.
bool _LogCategory_Initialize(LogCategory* category, int level);
bool LogCategory_IsEnabled(LogCategory* category, int level);
// Formats printf-style, except that "%#m" and "%m" take an OSStatus and print it with its
// text. Checks the category's level first.
OSStatus LogPrintF(LogCategory* category, const char* function, int level, const char* format, ...);
OSStatus LogPrintV(LogCategory* category, const char* function, int level, const char* format, va_list args);
