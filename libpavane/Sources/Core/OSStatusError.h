#pragma once

// The framework's status convention: an operation keeps a local status that starts at
// kUnknownErr, raises an OSStatusError for each check that fails, catches it itself and
// reports it once with report(); the error never leaves the framework.

#include "platform/airplay/Logger.h"
#include "platform/airplay/Status.h"

#include <cstdint>
#include <exception>
#include <string>

class OSStatusError : public std::exception {
public:
    OSStatusError(int32_t line, OSStatus status, const char* message);
    // `format` is printf-style; the message keeps at most 127 characters.
    OSStatusError(int32_t line, OSStatus status, int32_t silent, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    const char* what() const noexcept override { return mMessage.c_str(); }
    int32_t line() const { return mLine; }
    OSStatus status() const { return mStatus; }
    const std::string& message() const { return mMessage; }
    bool isSilent() const { return mSilent != 0; }
    // The report line, filled by report().
    const std::string& formatted() const { return mFormatted; }

    // Stores the status in `status` and, unless the error is silent, logs at level 90 in
    // `category`: ### <file name>:<line> "<function>", "<message>" (err=<status>/<text>)
    void report(LogCategory* category, const char* sourcePath, const char* function, OSStatus& status);

private:
    int32_t mLine;
    OSStatus mStatus;
    std::string mMessage;
    std::string mFormatted;
    int32_t mSilent;
};

// Raises an OSStatusError at the current line.
#define PAVANE_RAISE(status, message) throw OSStatusError(__LINE__, (status), (message))
#define PAVANE_RAISE_SILENT(status, message) throw OSStatusError(__LINE__, (status), 1, "%s", (message))
#define PAVANE_RAISE_FORMAT(status, ...) throw OSStatusError(__LINE__, (status), 0, __VA_ARGS__)
