// Log appenders: the stand-in's objects write their own lines (stream formats, decoded
// pictures) through sdkLog, and each open appender writes those its subsets and levels take
// to its target.
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/cinemo/CinemoLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <syslog.h>

namespace {

using mediasdk::StandIn;

// Levels start at -1, hence the shift by one: -1 gives names[0], "verbose", and 5 gives names[6],
// "fatal". Level 6 (off) is a threshold and not the level of a line, so it has no name.
const char* levelName(int32_t level)
{
    static const char* const names[] = {"verbose", "trace", "debug", "info", "warn", "error", "fatal"};
    return level >= -1 && level <= 5 ? names[level + 1] : "?";
}

class LogAppender;

// The open appenders, which are the ones sdkLog writes to. The mutex guards the set; `count`
// repeats its size so that sdkLogOpen can look without locking, and must be updated with each
// change of the set. Where both locks are needed, this mutex is taken before an appender's own, or
// two threads could block each other.
struct AppenderRegistry {
    std::mutex mutex;
    std::set<LogAppender*> open;
    std::atomic<size_t> count{0};
};

// The registry is never deleted, so appenders that close while the program exits still find it.
AppenderRegistry& appenders()
{
    static auto* registry = new AppenderRegistry();
    return *registry;
}

class LogAppender : public CinemoRefCounted<ICinemoLogAppender> {
public:
    explicit LogAppender(int32_t target) : mTarget(target) {}
    // The registry holds plain pointers, so the appender must leave it before its memory goes.
    // close() waits for the registry's lock, and with it for a sdkLog that is still writing.
    ~LogAppender() override { close(); }

    CinemoError Open(const char* path) override
    {
        const CinemoError result = StandIn::instance().record(
            "LogAppender.Open", "target=" + std::to_string(mTarget) + " path=" + (path != nullptr ? path : "<null>"));
        if (result != CinemoNoError) {
            return result;
        }
        // The registry's lock before the appender's, as sdkLog takes them.
        std::lock_guard<std::mutex> registered(appenders().mutex);
        std::lock_guard<std::mutex> hold(mMutex);
        if (mTarget == kCinemoLogTargetFile || mTarget == kCinemoLogTargetPipe) {
            if (path == nullptr) {
                return CinemoErrorInvalidArgument;
            }
            // Cuts the options off: "/tmp/sdk.log?size=5" opens "/tmp/sdk.log". Without a '?' the
            // search ends at the terminator and the whole path is used.
            const std::string file(path, std::find(path, path + std::char_traits<char>::length(path), '?'));
            // A file is appended to, so lines of earlier runs stay.
            mFile = std::fopen(file.c_str(), mTarget == kCinemoLogTargetPipe ? "w" : "a");
            if (mFile == nullptr) {
                return CinemoErrorNotFound;
            }
        }
        // An appender that is already open is not registered again. Registration comes last, after
        // the target has opened, so write() finds a usable mFile for the file and pipe targets.
        if (!mOpen) {
            mOpen = true;
            appenders().open.insert(this);
            appenders().count = appenders().open.size();
        }
        return CinemoNoError;
    }

    CinemoError SetCallback(CinemoLogCallback callback, void* context) override
    {
        const CinemoError result = StandIn::instance().record("LogAppender.SetCallback", "");
        if (result == CinemoNoError) {
            std::lock_guard<std::mutex> hold(mMutex);
            mCallback = callback;
            mContext = context;
        }
        return result;
    }

    CinemoError SetLayout(int32_t layout) override
    {
        const CinemoError result = StandIn::instance().record("LogAppender.SetLayout", std::to_string(layout));
        if (result != CinemoNoError) {
            return result;
        }
        if (layout < 0 || layout > 4) {
            return CinemoErrorInvalidArgument;
        }
        std::lock_guard<std::mutex> hold(mMutex);
        mLayout = layout;
        return CinemoNoError;
    }

    CinemoError SetLevel(const char* subset, int32_t level) override
    {
        const std::string name = subset != nullptr ? subset : "";
        const CinemoError result = StandIn::instance().record(
            "LogAppender.SetLevel", "subset=" + (subset != nullptr ? name : "<all>") + " level=" + std::to_string(level));
        if (result != CinemoNoError) {
            return result;
        }
        std::lock_guard<std::mutex> hold(mMutex);
        // A null subset sets the level for everything and drops the levels of single subsets.
        // "/Cinemo/video" at 1 followed by null at 4 leaves video at 4 too, so the general level
        // has to be set before the special ones.
        if (subset == nullptr) {
            mAllLevel = level;
            mLevels.clear();
        } else {
            mLevels[name] = level;
        }
        return CinemoNoError;
    }

    CinemoError Close() override
    {
        const CinemoError result = StandIn::instance().record("LogAppender.Close", "");
        // Closes whatever the recorded answer is, so a failure asked for here still leaves the
        // appender closed.
        close();
        return result;
    }

    // Called by sdkLog with the registry's lock held, which keeps this object alive during the
    // write. The callback target therefore runs under both locks, and its function must not log
    // through sdkLog or open, close or configure appenders.
    void write(int32_t level, const char* subset, const std::string& text)
    {
        std::lock_guard<std::mutex> hold(mMutex);
        if (!mOpen || level < levelFor(subset)) {
            return;
        }
        const std::string line = layout(level, subset, text);
        switch (mTarget) {
        case kCinemoLogTargetFile:
        case kCinemoLogTargetPipe:
            std::fprintf(mFile, "%s\n", line.c_str());
            std::fflush(mFile);
            break;
        case kCinemoLogTargetFileDescriptor:
        case kCinemoLogTargetStdout:
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
            break;
        case kCinemoLogTargetStderr:
        case kCinemoLogTargetDebugger:
            std::fprintf(stderr, "%s\n", line.c_str());
            break;
        case kCinemoLogTargetCallback:
            // The item points into `line` and at the caller's subset, so a callback that wants to
            // keep the text must copy it before it returns.
            if (mCallback != nullptr) {
                CinemoLogItem item{};
                item.level = level;
                item.module = subset;
                item.text = line.c_str();
                mCallback(mContext, item);
            }
            break;
        // Lines go out as LOG_DEBUG whatever their own level; the level can still be read in the
        // text of the layouts that print it.
        case kCinemoLogTargetSyslog:
            ::syslog(LOG_DEBUG, "%s", line.c_str());
            break;
        default:
            break;
        }
    }

private:
    // The level of the longest configured subset that the line's subset lies in.
    int32_t levelFor(const std::string& subset) const
    {
        int32_t level = mAllLevel;
        size_t matched = 0;
        for (const auto& [name, value] : mLevels) {
            // A name takes itself and what lies below it, split at '/': "/Cinemo/video" takes
            // "/Cinemo/video/h264" but not "/Cinemo/videos". When the subset is shorter than the
            // name, compare() already fails, so the index after it stays in range.
            const bool inside = subset.compare(0, name.size(), name) == 0 &&
                                (subset.size() == name.size() || name.back() == '/' || subset[name.size()] == '/');
            if (inside && name.size() >= matched) {
                matched = name.size();
                level = value;
            }
        }
        return level;
    }

    // Layouts 0, 2 and 3 share the default form, such as "[info] /Cinemo/audio/aac: text".
    std::string layout(int32_t level, const char* subset, const std::string& text) const
    {
        switch (mLayout) {
        case 1:
            return text;
        case 4:
            return std::string(levelName(level)) + "," + subset + ",\"" + text + "\"";
        default:
            return "[" + std::string(levelName(level)) + "] " + subset + ": " + text;
        }
    }

    // Can be called again, or on an appender that was never opened: both steps check first. Close
    // and the destructor rely on this.
    void close()
    {
        std::lock_guard<std::mutex> registered(appenders().mutex);
        std::lock_guard<std::mutex> hold(mMutex);
        if (mOpen) {
            mOpen = false;
            appenders().open.erase(this);
            appenders().count = appenders().open.size();
        }
        if (mFile != nullptr) {
            std::fclose(mFile);
            mFile = nullptr;
        }
    }

    const int32_t mTarget;
    std::mutex mMutex;
    bool mOpen = false;
    FILE* mFile = nullptr;
    CinemoLogCallback mCallback = nullptr;
    void* mContext = nullptr;
    int32_t mLayout = 0;
    // Lines have levels up to 5, so at 6 none passes.
    int32_t mAllLevel = 6; // off until a level is set
    std::map<std::string, int32_t> mLevels;
};

} // namespace

namespace mediasdk {

bool sdkLogOpen()
{
    return appenders().count.load() != 0;
}

void sdkLog(int32_t level, const char* subset, const std::string& text)
{
    // Leaves before taking the lock when nothing is open. An appender that closes just after this
    // check does no harm, as the loop then finds it gone.
    if (!sdkLogOpen()) {
        return;
    }
    // Each appender writes under its own lock; the registry's lock only keeps them alive.
    std::lock_guard<std::mutex> hold(appenders().mutex);
    for (LogAppender* appender : appenders().open) {
        appender->write(level, subset, text);
    }
}

} // namespace mediasdk

CinemoError CinemoCreateLogAppender(ICinemoLogAppender** out, int32_t target)
{
    // The target is not checked: an appender for kCinemoLogTargetNone or an unknown number can be
    // opened and drops its lines in write(). The caller receives the object's first reference.
    const CinemoError result = StandIn::instance().record("CinemoCreateLogAppender", "target=" + std::to_string(target));
    *out = result == CinemoNoError ? new LogAppender(target) : nullptr;
    return result;
}
