// Reads the plug-in's debug configuration file into a snapshot of values.

#include "libbramble/Sources/Sorrel2022/DebugUtils.h"

#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CFHolder.h"
#include "platform/airplay/CFTypes.h"
#include "platform/airplay/CFValues.h"

#include <cstdlib>
#include <system_error>

const char* const DebugUtils::kDebugConfigurationFilePath = "/data/zorv/tolvane/carplay/carplay.conf";
const char* const DebugUtils::kDefaultDumpFilePath = "/tmp/";
std::once_flag DebugUtils::_onceFlag;
std::shared_ptr<DebugUtils> DebugUtils::_instance;

namespace {

#define DEBUGLOG(...) ILogUtils::printULog(&gLogCategory_CarPlayMediaDebug, kLogLevelDebugConfig, __VA_ARGS__)

// A variable set to empty text counts as unset, so an empty BRAMBLE_DUMP_DIR still gives the
// default folder. The result is a copy, which later changes of the environment do not touch.
std::string environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

// The options of the file: the unnamed section first, then any other section.
class IniOptions {
public:
    // Keeps the bare pointer without retaining it, so the dictionary must outlive this object.
    // readConfig ensures that by declaring its holder first.
    explicit IniOptions(CFDictionaryRef sections) : mSections(sections) {}

    // The result is borrowed from the dictionary and must not be released by the caller; null
    // means that no section has the key. The first hit ends both loops, so the unnamed section
    // wins over a named one with the same key.
    CFTypeRef find(const char* key) const
    {
        const CFIndex count = CFDictionaryGetCount(mSections);
        std::unique_ptr<const void*[]> names(new const void*[count]);
        std::unique_ptr<const void*[]> tables(new const void*[count]);
        CFDictionaryGetKeysAndValues(mSections, names.get(), tables.get());
        const CFHolder<CFStringRef> name(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFTypeRef found = nullptr;
        for (int pass = 0; pass < 2 && found == nullptr; ++pass) {
            for (CFIndex i = 0; i < count && found == nullptr; ++i) {
                char section[8] = {};
                CFStringGetCString(static_cast<CFStringRef>(names[i]), section, sizeof section, kCFStringEncodingUTF8);
                // Pass 0 accepts an empty section name and pass 1 a non-empty one: for a section
                // "audio" the test reads true == false in pass 0 and false == false in pass 1.
                // Entries that are not tables are skipped, because the lookup below needs a
                // dictionary.
                if ((pass == 0) == (section[0] == '\0') &&
                    CFGetTypeID(static_cast<CFTypeRef>(tables[i])) == CFDictionaryGetTypeID()) {
                    found = static_cast<CFTypeRef>(
                        CFDictionaryGetValue(static_cast<CFDictionaryRef>(tables[i]), name.get()));
                }
            }
        }
        return found;
    }

    // The integer of `key`; 0 when missing or not a number.
    int64_t integer(const char* key) const
    {
        OSStatus error = kNoErr;
        CFTypeRef value = find(key);
        // A missing key leaves error at kNoErr and yields 0 here; a failed conversion is caught by
        // the next line.
        const int64_t number = value != nullptr ? CFGetInt64(value, &error) : 0;
        return error == kNoErr ? number : 0;
    }
    bool flag(const char* key) const { return integer(key) != 0; }
    // The integer of `key` when within [low, high]; 0 otherwise.
    int64_t ranged(const char* key, int64_t low, int64_t high) const
    {
        const int64_t number = integer(key);
        // Out-of-range numbers become 0 and are not clamped: 300 for a range of -128 to 127 gives
        // 0, not 127. This keeps the narrowing casts in readConfig free of wrap-around.
        return number >= low && number <= high ? number : 0;
    }
    // The text of `key`, cut to `capacity` - 1 bytes; `fallback` when missing.
    std::string text(const char* key, size_t capacity, const std::string& fallback) const
    {
        CFTypeRef value = find(key);
        // A value of another type, such as a number, is treated like a missing one.
        if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) {
            return fallback;
        }
        std::string buffer(capacity, '\0');
        CFStringGetCString(static_cast<CFStringRef>(value), &buffer[0], static_cast<CFIndex>(capacity),
                           kCFStringEncodingUTF8);
        // Drops the zero padding after the text. Without this the string would always be capacity
        // bytes long, and the empty() tests in readConfig would never hold.
        buffer.resize(buffer.find('\0'));
        return buffer;
    }

private:
    CFDictionaryRef mSections;
};

// A flag of the file: its key, the name its log line gives it, and its value.
struct DebugFlag {
    const char* key;
    const char* label;
    // A pointer to member, so that one loop can fill different fields of whichever DebugValues
    // object it is given.
    bool DebugValues::*value;
};

// The flags, in the order the file's values are read and logged.
const DebugFlag kDumpAndEngineFlags[] = {
    {"mediaSynchronization", "mediaSynchronization", &DebugValues::mediaSynchronization},
    {"printEstimateRate", "printEstimatedRate", &DebugValues::printEstimateRate},
    {"pcmDump", "pcmDump", &DebugValues::pcmDump},
    {"ecnrPcmDump", "ecnrPcmDump", &DebugValues::ecnrPcmDump},
    {"ecnrDisable", "ecnrDisable", &DebugValues::ecnrDisable},
    {"nuanceEcnrDebug", "nuanceEcnrDebug", &DebugValues::nuanceEcnrDebug},
    {"h264Dump", "h264Dump", &DebugValues::h264Dump},
    {"gstLogEnable", "gstLogEnable", &DebugValues::gstLogEnable},
};
// A table of its own because gstLogLevel is read between the flags above and this one, and the
// Cinemo log settings follow before the next table. Merging the tables would change the order of
// the log lines.
const DebugFlag kScreenFlags[] = {
    {"traceTouchNScreen", "traceTouchNScreen", &DebugValues::traceTouchNScreen},
};
const DebugFlag kMediaEngineFlags[] = {
    {"cinemoDump", "cinemoDump", &DebugValues::cinemoDump},
    {"cinemoSwDecode", "cinemoSwDecode", &DebugValues::cinemoSwDecode},
    {"cinemoResHD", "cinemoResHD", &DebugValues::cinemoResHD},
};

// The array is taken by reference so that its length N is deduced. A flag missing from the file is
// written as false, which also clears a true carried over from the previous snapshot.
template <size_t N>
void readFlags(const IniOptions& options, DebugValues& values, const DebugFlag (&flags)[N])
{
    for (const DebugFlag& flag : flags) {
        values.*flag.value = options.flag(flag.key);
        DEBUGLOG("DebugUtils::%s: %s : %s\n", "readConfig", flag.label, yesNo(values.*flag.value));
    }
}

} // namespace

std::string DebugUtils::configurationFilePath()
{
    return environment("BRAMBLE_DEBUG_CONFIG", kDebugConfigurationFilePath);
}

std::string DebugUtils::defaultDumpFilePath()
{
    return environment("BRAMBLE_DUMP_DIR", kDefaultDumpFilePath);
}

std::shared_ptr<DebugUtils> DebugUtils::getInstance()
{
    // Threads that arrive together wait until the one construction is finished. The constructor is
    // private, which is why the object is made with new here and not through make_shared.
    std::call_once(_onceFlag, [] { _instance.reset(new DebugUtils()); });
    if (!_instance) {
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
    }
    return _instance;
}

// Starts with the default values and does not touch the file: until someone calls readConfig,
// values() reports debug as off.
DebugUtils::DebugUtils() : mValues(std::make_shared<DebugValues>())
{
    ILogUtils::printULog(&gLogCategory_CarPlayMediaDebug, kLogLevelInfo, "%s constructor\n", "DebugUtils");
}

DebugUtils::~DebugUtils()
{
    ILogUtils::printULog(&gLogCategory_CarPlayMediaDebug, kLogLevelInfo, "%s destructor\n", "~DebugUtils");
}

// The lock covers just the copy of the pointer. A caller that needs several matching values should
// keep one returned snapshot, since a second call may give a newer one.
std::shared_ptr<const DebugValues> DebugUtils::values() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mValues;
}

void DebugUtils::readConfig()
{
    // Works on a copy, because readers may still hold the current snapshot. Fields that are not
    // read below keep their earlier values.
    auto next = std::make_shared<DebugValues>(*values());
    // The mutex is held for the pointer swap alone, so readers never wait for file access or
    // parsing. Once this has run, next is shared and must not be written again.
    auto publish = [this, &next] {
        std::lock_guard<std::mutex> lock(mMutex);
        mValues = next;
    };
    const std::string path = configurationFilePath();
    OSStatus error = kNoErr;
    CFHolder<CFDataRef> data(CFDataCreateWithFilePath(path.c_str(), &error));
    // Every failure to read the file ends here, not just a missing one. Only debug is changed; the
    // other values stay as they were.
    if (!data) {
        next->debug = false;
        publish();
        return;
    }
    DEBUGLOG("DebugUtils::%s: Debug Configuration file path: %s\n", "readConfig", path.c_str());
    const CFHolder<CFDictionaryRef> sections(CFDictionaryCreateWithINIBytes(
        CFDataGetBytePtr(data.get()), static_cast<size_t>(CFDataGetLength(data.get())), &error));
    data.reset();
    if (!sections) {
        return;
    }
    if (CFGetTypeID(sections.get()) != CFDictionaryGetTypeID()) {
        DEBUGLOG("DebugUtils::%s: Bad type for config file: %s", "readConfig", path.c_str());
        return;
    }
    const IniOptions options(sections.get());
    DebugValues& v = *next;
    v.debug = options.flag("debug");
    DEBUGLOG("DebugUtils::%s: debug : %s\n", "readConfig", yesNo(v.debug));
    // With debug off the older option values remain in the published snapshot, so a reader must
    // test debug together with its option, as NuanceECNR::setEnable does.
    if (v.debug) {
        const char* f = "readConfig";
        readFlags(options, v, kDumpAndEngineFlags);
        v.gstLogLevel = options.text("gstLogLevel", 100, "");
        if (v.gstLogLevel.empty()) {
            v.gstLogLevel = "*:4";
        }
        DEBUGLOG("DebugUtils::%s: gstLogLevel : %s (NONE = 0, ERROR, WARNING, FIXME, INFO, DEBUG, LOG, TRACE, "
                 "MEMDUMP, GST_LEVEL_COUNT)\n",
                 f, v.gstLogLevel.c_str());
        readFlags(options, v, kScreenFlags);
        v.cinemoLogTarget = static_cast<int8_t>(options.ranged("cinemoLogTarget", -128, 127));
        DEBUGLOG("DebugUtils::%s: cinemoLogTarget : %d (NONE = 0, FILE = 1, FILEDESCRIPTOR, PIPE, STDOUT, STDERR, "
                 "CALLBACK = 6, OUTPUT_DEBUG_STR, SYSLOG)\n",
                 f, v.cinemoLogTarget);
        // A missing or out-of-range value gives 0, which replaces the 7 that the struct starts
        // with.
        v.cinemoLogLevel = static_cast<int8_t>(options.ranged("cinemoLogLevel", -128, 127));
        DEBUGLOG("DebugUtils::%s: cinemoLogLevel : %d (Verbose = -1, Trace, Debug, Info, Warn, Error, Fatal, Off, "
                 "Unset = 7)\n",
                 f, v.cinemoLogLevel);
        v.cinemoLogLayout = static_cast<uint8_t>(options.ranged("cinemoLogLayout", 0, 255));
        DEBUGLOG("DebugUtils::%s: cinemoLogLayout : %u (Classic = 0, Minimal, Normal, Full, CSV, Invalid = 5)\n", f,
                 v.cinemoLogLayout);
        // The fallback "/" applies when the key is missing or not text; a text that is present but
        // empty stays empty.
        v.cinemoLogSubset = options.text("cinemoLogSubset", 256, "/");
        DEBUGLOG("DebugUtils::%s: cinemoLogSubset : %s\n", f, v.cinemoLogSubset.c_str());
        readFlags(options, v, kMediaEngineFlags);
        v.cinemoVideoDevice = options.text("cinemoVideoDevice", 64, "");
        if (!v.cinemoVideoDevice.empty()) {
            DEBUGLOG("DebugUtils::%s: cinemoVideoDevice : %s\n", f, v.cinemoVideoDevice.c_str());
        }
        v.decoderBufferingTest = static_cast<uint8_t>(options.ranged("decoderBufferingTest", 0, 255));
        DEBUGLOG("DebugUtils::%s: decoderBufferingTest : %d (0 = No test, n = N-th frame send to decoder, other "
                 "frames is dropped\n",
                 f, v.decoderBufferingTest);
        v.dumpFileLocation = options.text("dumpFileLocation", 4097, "");
        // The default folder is looked up at each read, so a changed environment takes effect with
        // the next readConfig.
        if (v.dumpFileLocation.empty()) {
            v.dumpFileLocation = defaultDumpFilePath();
        }
        DEBUGLOG("DebugUtils::%s: dumpFileLocation : %s\n", f, v.dumpFileLocation.c_str());
    }
    // Comes last, so that readers get either the former snapshot or the completely filled new one.
    publish();
}
