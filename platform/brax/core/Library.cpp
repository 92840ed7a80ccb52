/*
 * Keeps the process-wide log settings and passes formatted messages on to zq_log_print. brax_init
 * takes the level from the program arguments and brax_log_id sets the channel pair; logLine reads
 * these settings on every call. They are atomic because they may be changed while other threads
 * log.
 */
#include "platform/brax/brax.h"

#include "platform/brax/core/Log.h"
#include "platform/plumex/plumex.h"

#include <Poco/String.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace kelp::detail {

namespace {

std::atomic<int> gChannel{0};
std::atomic<int> gSubchannel{0};
std::atomic<int> gLowestLevel{plumex::kTraceInfo};

int levelOfName(const std::string& name, int fallback)
{
    const std::string word = Poco::toUpper(name);
    if (word == "ERROR") return plumex::kTraceError;
    if (word == "WARNING") return plumex::kTraceWarning;
    if (word == "INFO") return plumex::kTraceInfo;
    if (word == "DEBUG") return plumex::kTraceDebug;
    if (word == "VERBOSE") return plumex::kTraceVerbose;
    return fallback;
}

} // namespace

void logLine(int level, const char* function, const char* format, ...)
{
    // Tested before formatting, so a suppressed line costs no more than a load and a comparison.
    if (level < gLowestLevel.load()) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    // Bounded by the buffer: a message longer than 1023 characters is cut, not overrun.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    zq_log_print("brax", function, 0, level, gChannel.load(), gSubchannel.load(), "[BRAX][%s] %s", function, text);
}

std::map<std::string, std::string> braxOptions(int argc, const char* const* argv)
{
    static const std::string kPrefix = "-brax-";
    std::map<std::string, std::string> options;
    for (int i = 0; argv != nullptr && i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (argument.compare(0, kPrefix.size(), kPrefix) != 0) {
            continue;
        }
        const std::string option = argument.substr(kPrefix.size());
        const std::string::size_type equals = option.find('=');
        // "-brax-log_level=debug" gives "log_level" the value "debug"; without "=" the whole rest
        // is the key and the value is "true". Later arguments replace earlier ones with the same
        // key, and a second "=" stays in the value.
        options[option.substr(0, equals)] = equals == std::string::npos ? "true" : option.substr(equals + 1);
    }
    return options;
}

} // namespace kelp::detail

void brax_init(int argc, const char* const* argv)
{
    const auto options = kelp::detail::braxOptions(argc, argv);
    const auto level = options.find("log_level");
    if (level != options.end()) {
        // An unrecognised word leaves the current level in place.
        kelp::detail::gLowestLevel = kelp::detail::levelOfName(level->second, kelp::detail::gLowestLevel.load());
    }
    // Logged after the level is set, so the option already decides whether this line appears.
    BRAX_LOG(plumex::kTraceDebug, "service library started");
}

void brax_done(int code)
{
    BRAX_LOG(plumex::kTraceDebug, "service library ended (%d)", code);
}

void brax_log_id(int channel, int subchannel)
{
    kelp::detail::gChannel = channel;
    kelp::detail::gSubchannel = subchannel;
}
