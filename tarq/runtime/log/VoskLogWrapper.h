#pragma once
// The process-wide log sink.

#include "tarq/runtime/log/DltTypes.h"

#include <atomic>
#include <list>
#include <mutex>
#include <pthread.h>
#include <string>

namespace vosk {

// A line is assembled from values under one line mutex and handed to the trace library as a
// whole. A line whose level the trace library would drop is not assembled at all. The
// wrapper is created on first use (during load) and never destroyed, so threads that still
// log while the process exits never meet a dead object.
class VoskLogWrapper {
public:
    static VoskLogWrapper* instance(bool trace);
    virtual ~VoskLogWrapper();

    void registerApp(const char* appId, const char* description);
    void registerContext(DltContext& context, const char* contextId, const char* description);
    void unregisterContext(DltContext& context);

    void init(DltLogLevelType level, DltContext* context);
    void append(signed char value);
    void append(unsigned char value);
    void append(short value);
    void append(unsigned short value);
    void append(int value);
    void append(unsigned int value);
    void append(long value);
    void append(unsigned long value);
    void append(bool value);
    void append(const char*& value);
    void append(const std::string& value);
    void send();
    void send_trc();

    // Whether a line of this level would reach the trace library's output.
    bool isWritten(DltLogLevelType level) const;

    void placeMarker(const char* marker);

    VoskLogWrapper(const VoskLogWrapper&) = delete;
    VoskLogWrapper& operator=(const VoskLogWrapper&) = delete;

private:
    explicit VoskLogWrapper(bool trace);
    void registerContext_l(DltContext& context, const char* contextId);
    // Appends the decimal number unless the line was cut.
    template <typename Number>
    void appendNumber_l(Number value);

    static VoskLogWrapper* mpDLTWrapper;
    // The line mutex: held from init() to send() of one line, so it guards mLine, mLineCut, mLevel
    // and mContext; taken by every thread that writes a line, always last (after any mutex of the
    // caller).
    static pthread_mutex_t mMutex;
    // Guards the registrations (mAppRegistered, mAppIds, mContexts): taken by the threads that
    // register or unregister an application or context, never with the line mutex.
    static std::mutex mMutexReg;

    // Set by every instance(true) on any thread while lines are being written.
    std::atomic<bool> mTrace;
    DltContext mContext;
    // The line under assembly; it keeps its room from line to line. A null text cuts the
    // line: every later value of it is dropped.
    std::string mLine;
    bool mLineCut;
    DltLogLevelType mLevel;
    bool mAppRegistered;
    std::list<std::string> mAppIds;
    std::list<DltContext*> mContexts;
};

// The markers that begin the text of error and warning lines; log readers search for them.
inline constexpr char kErr[] = "@@@ ERR. ";
inline constexpr char kWarn[] = "@@@ WARN. ";

// Whether a line of this level would be written; callers that build a prefix of their own ask
// first, so that a dropped line costs nothing.
inline bool isWritten(DltLogLevelType level)
{
    return VoskLogWrapper::instance(true)->isWritten(level);
}

// Writes one complete line: the values one after another, with nothing between them.
template <typename First, typename... Rest>
void log(DltContext* context, DltLogLevelType level, First first, Rest... rest)
{
    if (!isWritten(level)) {
        return;
    }
    VoskLogWrapper* wrapper = VoskLogWrapper::instance(true);
    wrapper->init(level, context);
    wrapper->append(first);
    (wrapper->append(rest), ...);
    wrapper->send();
}

} // namespace vosk

// The daemon's one call form for a line of the calling function: its context and level, then
// the values; a warning or error passes kWarn or kErr as its first value. The line begins with
// the tag that the `tag` function seen from the caller's scope makes of the function's name
// (each component's "[NAME][function] ").
#define TARQ_LOG(context, level, ...) TARQ_LOG_AS(context, level, __func__, ##__VA_ARGS__)

// The same for a line written on behalf of another operation: a helper that reports for its
// caller (the caller's name comes as an argument), a lambda or a step that keeps the name its
// lines have always carried. A line the level leaves out costs one level check: the tag and the
// values are made only for a line that is written (the tag is a string built per call, on paths
// such as the event hand-off).
#define TARQ_LOG_AS(context, level, operation, ...)                                           \
    do {                                                                                      \
        const DltLogLevelType tarqLineLevel = (level);                                        \
        if (::vosk::isWritten(tarqLineLevel)) {                                               \
            ::vosk::log(&(context), tarqLineLevel, tag(operation), ##__VA_ARGS__);            \
        }                                                                                     \
    } while (false)

// The same for a line whose start no `tag` in the caller's scope makes: a start that stays the
// same whichever class or function writes the line (a base class's lines in every subclass, the
// adapters' "[ADTX] " lines that name their call in the text), or one the caller is handed (a
// helper that writes for the handler calling it with that handler's start). The start is the
// line's first value and, like the others, is made only for a line that is written.
#define TARQ_LOG_START(context, level, start, ...)                                            \
    do {                                                                                      \
        const DltLogLevelType tarqLineLevel = (level);                                        \
        if (::vosk::isWritten(tarqLineLevel)) {                                               \
            ::vosk::log(&(context), tarqLineLevel, start, ##__VA_ARGS__);                     \
        }                                                                                     \
    } while (false)
