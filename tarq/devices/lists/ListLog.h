#pragma once
// The log context of one device list and the start of its lines.

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

// The log context of one device list, registered for the list's lifetime. The lists write
// their lines with TARQ_LOG into context().
class ListLog {
public:
    ListLog(const char* contextId, const char* description);
    ~ListLog();
    ListLog(const ListLog&) = delete;
    ListLog& operator=(const ListLog&) = delete;

    DltContext& context() { return mContext; }

private:
    DltContext mContext;
};

// The start of a device list's lines: the list's tag, then the operation in square brackets and
// one blank (each list's tag() makes it, so that TARQ_LOG finds it in the list's scope).
std::string listLineStart(const char* listTag, const char* operation);
