#pragma once
// Log lines of one class.

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

// Log lines of one class: "[ID][function] " followed by the items; warnings and errors carry
// their "@@@ WARN. " / "@@@ ERR. " prefix.
class PrefixedLog {
public:
    PrefixedLog(DltContext& _context, const char* _id) : mContext(_context), mId(_id) {}

    std::string tag(const char* _function) const { return "[" + mId + "][" + _function + "] "; }

    template <typename... Values>
    void info(const char* _function, const Values&... _values) const
    {
        vosk::log(&mContext, DLT_LOG_INFO, tag(_function), _values...);
    }

    template <typename... Values>
    void debug(const char* _function, const Values&... _values) const
    {
        vosk::log(&mContext, DLT_LOG_DEBUG, tag(_function), _values...);
    }

    template <typename... Values>
    void warn(const char* _function, const Values&... _values) const
    {
        vosk::log(&mContext, DLT_LOG_WARN, tag(_function), "@@@ WARN. ", _values...);
    }

    template <typename... Values>
    void error(const char* _function, const Values&... _values) const
    {
        vosk::log(&mContext, DLT_LOG_ERROR, tag(_function), "@@@ ERR. ", _values...);
    }

private:
    DltContext& mContext;
    const std::string mId;
};
