/*
 * Filters log messages by category level, formats them and passes them to standard error or to one
 * registered callback. Control texts become an ordered rule list in one shared state, whose mutex
 * guards the rules, the registered categories and the output. A category joins that state on first
 * use and takes its level from the rules; later level rules are pushed into the categories already
 * registered. Printing checks the level, formats without the lock, then copies the output settings
 * under it and writes after letting go.
 */
#include "platform/airplay/Logger.h"

#include "platform/airplay/Utilities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex.h>
#include <string>
#include <vector>

namespace {

// One parsed control item: "Audio.*:level=info" gives pattern "Audio.*", setting "level" and value
// "info".
struct Rule {
    std::string pattern;
    std::string setting;
    std::string value;
};

struct LoggerState {
    std::mutex mutex;
    std::vector<Rule> rules;
    // Pointers to the callers' own records, kept from registration on, so a registered category
    // has to outlive its use by the logger.
    std::vector<LogCategory*> categories;
    LogOutputCallback callback = nullptr;
    void* object = nullptr;
    bool environmentRead = false;
};

// Never destroyed: messages may come from threads that still run during exit.
LoggerState& state()
{
    static auto* instance = new LoggerState();
    return *instance;
}

bool matches(const std::string& pattern, const char* name)
{
    regex_t expression;
    // The anchors and the group make the pattern cover the whole name, even with alternatives:
    // "a|b" becomes "^(a|b)$". A pattern that does not compile matches nothing.
    if (::regcomp(&expression, ("^(" + pattern + ")$").c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
        return false;
    }
    const bool result = ::regexec(&expression, name, 0, nullptr, 0) == 0;
    ::regfree(&expression);
    return result;
}

int parseLevel(const std::string& value)
{
    static const struct {
        const char* name;
        int level;
    } kNames[] = {{"trace", 20}, {"verbose", 30}, {"info", 50}, {"notice", 50}, {"warning", 60}, {"error", 90}};
    for (const auto& named : kNames) {
        if (value == named.name) {
            return named.level;
        }
    }
    char* end = nullptr;
    const long level = std::strtol(value.c_str(), &end, 10);
    // Text with no digits, or with something after the number, such as "50x", counts as no level.
    return (end == value.c_str() || *end != '\0') ? kLogLevelUninitialized : static_cast<int>(level);
}

// Called with the state's mutex held.
void applyLevelRules(LogCategory* category)
{
    int level = category->defaultLevel;
    // Later rules override earlier ones. With ".*:level=error,Audio:level=trace" a category named
    // Audio goes from its default to 90 and ends at 20.
    for (const Rule& rule : state().rules) {
        if (rule.setting == "level" && matches(rule.pattern, category->name)) {
            const int parsed = parseLevel(rule.value);
            if (parsed != kLogLevelUninitialized) {
                level = parsed;
            }
        }
    }
    category->level = level;
}

bool prefixed(const LogCategory* category)
{
    bool result = false;
    for (const Rule& rule : state().rules) {
        if (rule.setting == "flags" && matches(rule.pattern, category->name)) {
            // The last matching flags rule decides, and a value other than "prefix" switches the
            // prefix off again.
            result = rule.value == "prefix";
        }
    }
    return result;
}

// Needs the state's mutex held. Items take effect one by one, so those ahead of a rejected item
// stay in force.
OSStatus applyControl(const char* control)
{
    LoggerState& logger = state();
    std::string text(control == nullptr ? "" : control);
    size_t start = 0;
    // `start` ends up one past the text's length, which ends the loop; an empty text gives one
    // empty item, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty()) {
            continue;
        }
        // The last colon separates the pattern, so patterns may hold colons themselves:
        // "a:b:level=info" splits into "a:b", "level" and "info". The '=' is looked for only after
        // that colon, so one inside the pattern does no harm.
        const auto colon = item.rfind(':');
        const auto equals = item.find('=', colon == std::string::npos ? 0 : colon);
        if (colon == std::string::npos || equals == std::string::npos) {
            return kParamErr;
        }
        Rule rule{item.substr(0, colon), item.substr(colon + 1, equals - colon - 1), item.substr(equals + 1)};
        if (rule.setting == "output") {
            if (rule.value != "console") {
                return kUnsupportedErr;
            }
            // Console output is simply the absence of a callback. Such an item acts at once and is
            // not kept as a rule.
            logger.callback = nullptr;
            logger.object = nullptr;
            continue;
        }
        if (rule.setting != "level" && rule.setting != "flags") {
            return kUnsupportedErr;
        }
        if (rule.setting == "level" && parseLevel(rule.value) == kLogLevelUninitialized) {
            return kParamErr;
        }
        logger.rules.push_back(rule);
        if (rule.setting == "level") {
            // Registered categories get the new level right away. Others find the rule in the list
            // when they are first used.
            for (LogCategory* category : logger.categories) {
                if (matches(rule.pattern, category->name)) {
                    category->level = parseLevel(rule.value);
                }
            }
        }
    }
    return kNoErr;
}

// Called with the state's mutex held.
void readEnvironment()
{
    if (!state().environmentRead) {
        // Set before the rules are applied, so the variable is read once per process, whatever
        // applyControl answers.
        state().environmentRead = true;
        applyControl(std::getenv("AIRPLAY_LOG_CONTROL"));
    }
}

// Appends one conversion `spec` (from '%' to its conversion letter) with its argument taken
// from `args` in the type the length modifier names.
void appendConversion(std::string& out, const std::string& spec, va_list& args)
{
    const char conversion = spec.back();
    const std::string length = [&] {
        std::string modifier;
        // Walks back from the conversion letter and stops before the '%' at index 0: "%-8llu"
        // yields "ll".
        for (size_t i = spec.size() - 1; i > 1 && std::strchr("hljztL", spec[i - 1]) != nullptr; --i) {
            modifier.insert(modifier.begin(), spec[i - 1]);
        }
        return modifier;
    }();
    char buffer[512];
    int written = 0;
    if (std::strchr("diouxXc", conversion) != nullptr) {
        if (length == "ll" || length == "j") {
            written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long long));
        } else if (length == "l" || length == "z" || length == "t") {
            written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long));
        } else {
            // Types shorter than int arrive promoted to int in a variable argument list, so "h"
            // and "hh" are read as int too.
            written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, int));
        }
    } else if (std::strchr("feEgGaA", conversion) != nullptr) {
        if (length == "L") {
            written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, long double));
        } else {
            written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, double));
        }
    } else if (conversion == 's') {
        const char* text = va_arg(args, const char*);
        // Measures first, so a string longer than `buffer` is not cut. The extra character holds
        // snprintf's terminator and is dropped again by pop_back.
        const int size = std::snprintf(nullptr, 0, spec.c_str(), text == nullptr ? "(null)" : text);
        std::string whole(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
        std::snprintf(&whole[0], whole.size(), spec.c_str(), text == nullptr ? "(null)" : text);
        whole.pop_back();
        out += whole;
        return;
    } else if (conversion == 'p') {
        written = std::snprintf(buffer, sizeof buffer, spec.c_str(), va_arg(args, void*));
    } else if (conversion == 'm') {
        const OSStatus status = va_arg(args, int);
        char text[128];
        written = std::snprintf(buffer, sizeof buffer, "%d/%s", static_cast<int>(status),
                                DebugGetErrorString(status, text, sizeof text));
    } else {
        out += spec;
        return;
    }
    if (written > 0) {
        // snprintf answers the full length even when it had to cut the text, so the count is
        // capped at the 511 characters that `buffer` can hold.
        out.append(buffer, std::min(static_cast<size_t>(written), sizeof buffer - 1));
    }
}

// printf-style formatting that also knows the library's status conversions "%m" and "%#m".
std::string formatMessage(const char* format, va_list arguments)
{
    va_list args;
    // Works on a copy, which leaves the caller's list where it was.
    va_copy(args, arguments);
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string spec = "%";
        const char* q = p + 1;
        while (*q != '\0' && std::strchr("diouxXcfeEgGaAspm", *q) == nullptr) {
            if (*q == '*') {
                // Replaces '*' by the argument's digits, so appendConversion has just one argument
                // left to fetch: "%*d" with 6 and 42 becomes "%6d" with 42.
                spec += std::to_string(va_arg(args, int));
            } else {
                spec += *q;
            }
            ++q;
        }
        if (*q == '\0') {
            // A format that ends inside a conversion prints that unfinished piece as plain text.
            out += spec;
            break;
        }
        spec += *q;
        appendConversion(out, spec, args);
        // Leaves `p` on the conversion letter; the loop's own increment steps past it.
        p = q;
    }
    va_end(args);
    return out;
}

} // namespace

OSStatus LogControl(const char* control)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // The environment's rules have to enter the list first, because later rules win and explicit
    // control texts are meant to override them.
    readEnvironment();
    return applyControl(control);
}

OSStatus LogSetOutputCallback(int output, int enable, LogOutputCallback callback, void* object)
{
    if (output != 0) {
        return kParamErr;
    }
    std::lock_guard<std::mutex> lock(state().mutex);
    if (enable != 0 && callback == nullptr) {
        return kParamErr;
    }
    // Callback and object change together under the lock, so LogPrintV cannot pair a callback with
    // another one's object.
    state().callback = enable != 0 ? callback : nullptr;
    state().object = enable != 0 ? object : nullptr;
    return kNoErr;
}

bool _LogCategory_Initialize(LogCategory* category, int level)
{
    if (category == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(state().mutex);
    readEnvironment();
    // `registered` keeps a category from entering the list twice when several threads make its
    // first use together.
    if (!category->registered) {
        category->registered = true;
        state().categories.push_back(category);
    }
    if (category->level == kLogLevelUninitialized) {
        applyLevelRules(category);
    }
    // Only the low 8 bits count: 0x132 is compared as 0x32, that is 50, and passes a category at
    // level 50.
    return (level & 0xFF) >= category->level;
}

bool LogCategory_IsEnabled(LogCategory* category, int level)
{
    if (category == nullptr) {
        return false;
    }
    int current;
    {
        // The lock ends with this block because _LogCategory_Initialize takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(state().mutex);
        current = category->level;
    }
    if (current == kLogLevelUninitialized) {
        return _LogCategory_Initialize(category, level);
    }
    return (level & 0xFF) >= current;
}

OSStatus LogPrintF(LogCategory* category, const char* function, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const OSStatus status = LogPrintV(category, function, level, format, args);
    va_end(args);
    return status;
}

OSStatus LogPrintV(LogCategory* category, const char* function, int level, const char* format, va_list args)
{
    if (category == nullptr || format == nullptr) {
        return kParamErr;
    }
    if (!LogCategory_IsEnabled(category, level)) {
        return kNoErr;
    }
    // Formatting comes after the level check, so a message that is filtered out costs no
    // formatting.
    std::string text = formatMessage(format, args);
    LogOutputCallback callback;
    void* object;
    bool prefix;
    {
        // Copies the settings and lets go before the output runs, so a callback may itself log or
        // call LogControl without deadlock. A callback just replaced can therefore still get a
        // message already under way.
        std::lock_guard<std::mutex> lock(state().mutex);
        callback = state().callback;
        object = state().object;
        prefix = prefixed(category);
    }
    if (prefix) {
        text = std::string("[") + category->name + "] " + text;
    }
    LogPrintContext context{category, level & 0xFF, function};
    if (callback != nullptr) {
        // The context and the text live on this stack frame; a callback that wants them later has
        // to copy them.
        callback(&context, text.data(), text.size(), object);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    return kNoErr;
}
