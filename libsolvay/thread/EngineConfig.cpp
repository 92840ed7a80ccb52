// The iAP2 engine's configuration: plug-in and library paths, the coprocessor's address.
#include "libsolvay/thread/Iap2Work.h"
#include "libsolvay/util/LogModules.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kCinemoPluginDirectory = "/zorv/app_rw/lib64/cinemo";
constexpr const char* kCinemoLibraryPath = "/zorv/app_rw/lib64";
constexpr std::size_t kCpPathSize = 64;

// Hardware versions whose authentication coprocessor answers at I2C address 17.
constexpr const char* kCpAddress17Versions[] = {"A01", "A02", "M01", "M02", "G01"};

// The charsets the media library tries for metadata without a declared one, in order. The
// repeated entries are part of the list the engine expects.
std::string defaultCharsets()
{
    std::string names[] = {"utf-8", "utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be", "iso-646"};
    std::string list;
    const auto add = [&list](const std::string& name) { list += (list.empty() ? "" : ", ") + name; };
    for (const std::string& name : names) {
        add(name);
    }
    for (int i = 1; i <= 11; ++i) {
        add("iso-8859-" + std::to_string(i));
    }
    for (int i : {13, 14, 15, 16}) {
        add("iso-8859-" + std::to_string(i));
    }
    for (int i : {37, 437, 500, 720, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869, 874,
                  875, 1026}) {
        char name[16];
        std::snprintf(name, sizeof(name), "cp-%03d", i);
        add(name);
    }
    for (int i = 1250; i <= 1258; ++i) {
        add("cp-" + std::to_string(i));
    }
    for (const char* name : {"cp-932", "cp-936", "cp-949", "cp-950", "euc-jp", "euc-kr", "koi8-r", "koi8-u", "gb-18030",
                             "tis-620", "iso-2022-cn", "iso-2022-kr", "hkscs", "gb-2312", "gbk", "gb 18030", "euc-kr",
                             "windows-1251", "windows-1251"}) {
        add(name);
    }
    for (int i = 1252; i <= 1258; ++i) {
        add("windows-" + std::to_string(i));
    }
    return list;
}

// What a failing option does: nothing, a line of its own, or a line with the result's text.
enum class OptionFailure { Ignored, Line, ResultLine, AlwaysResult };

struct EngineOption {
    const char* name;
    const char* value;  // null: the option's value is computed
    OptionFailure failure;
    const char* line;
};

} // namespace

extern "C" void iap2work_get_cp_path(const char* hardwareVersion, char* out)
{
    if (hardwareVersion == nullptr) {
        return;
    }
    const char* path = "i2c:////dev/i2c-19:16:1020";
    for (const char* version : kCpAddress17Versions) {
        if (std::strncmp(hardwareVersion, version, 3) == 0) {
            path = "i2c:////dev/i2c-19:17:1020";
        }
    }
    std::snprintf(out, kCpPathSize, "%s", path);
    SPP_LOG("cp_path : %s", out);
}

extern "C" void iap2work_create_config(st_iap2work* w)
{
    char cpPath[kCpPathSize] = {};
    iap2work_get_cp_path(w->param.hardwareVersion, cpPath);
    setenv("CINEMO_PLUGIN_INIT", kCinemoPluginDirectory, 1);
    setenv("LD_LIBRARY_PATH", kCinemoLibraryPath, 1);

    if (w->config != nullptr) {
        w->config->Release();
        w->config = nullptr;
    }
    CinemoError result = CinemoCreateConfig(&w->config);
    if (result != CinemoNoError || w->config == nullptr) {
        SPP_LOG("id=%d,CinemoCreateConfig() returned %s", w->serviceId, CinemoErrorToString(result));
        if (w->config == nullptr) {
            return;
        }
    }
    ICinemoConfig* config = w->config;
    result = config->SetLog(1, -1, "./cinemo_log.txt", nullptr, nullptr);
    if (result != CinemoNoError) {
        SPP_LOG("id=%d,ICinemoConfig::SetLog() returned %s", w->serviceId, CinemoErrorToString(result));
    }
    result = config->SetPluginDirectory(kCinemoPluginDirectory);
    if (result != CinemoNoError) {
        SPP_LOG("id=%d,ICinemoConfig::SetPluginDirectory() returned %s", w->serviceId, CinemoErrorToString(result));
    }

    const std::string charsets = defaultCharsets();
    const EngineOption options[] = {
        {CINEMO_OPTION_IAP_TRANSPORT_LIBRARIES, "solvay:CreateIAPBluetoothTransport", OptionFailure::Line,
         "id=%d,iap transport lib set fail!"},
        {CINEMO_OPTION_APPLEAUTH_URL, cpPath, OptionFailure::Line,
         "id=%d,No Apple Authentication URL provided on command line and cinemo options!"},
        {CINEMO_OPTION_MM_SERVER_URL, "@:20182", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_DDP_SERVER_URL, "@:20777", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_QUOTA_FOLDER_DEPTH, "15", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_VIDEO_ENABLE, "FALSE", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_PLAYLIST_SKIP_UNPAUSE, "TRUE", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_PLAYLIST_PREVIOUS_TRACK_FROMBEGINNING_MS, "3000", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_AUDIO_DEVICE_SAMPLERATE, "48000", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_AUDIO_TRANSITION_FADE, "50", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_IAP_TRACK_BY_TRACK_TIMEOUT, "3000", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_IAP_NOW_PLAYING_TIMEOUT, "5000", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_ICU_MODE, "Disable", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_METADATA_DEFAULT_CHARSET, charsets.c_str(), OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_CONFIG_XML, "/zorv/app_ro/media/cinemo_mm.xml", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_LOCALES_CONFIG_XML, "/zorv/app_ro/media/cinemo_locales.xml", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_AUDIO_DEVICE_PERIOD_MS, "120", OptionFailure::AlwaysResult,
         "[CM] CINEMO_OPTION_AUDIO_DEVICE_PERIOD_MS : %s"},
        {CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS, "960", OptionFailure::AlwaysResult,
         "[CM] CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS : %s"},
        {CINEMO_OPTION_AUDIO_RENDERER_BUFFER_MS, "1200", OptionFailure::AlwaysResult,
         "[CM] CINEMO_OPTION_AUDIO_RENDERER_BUFFER_MS : %s"},
        {CINEMO_OPTION_MM_LOCALES_COLLATION_FALLBACK, "TRUE", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_LOCALES_DEFAULT, "en_US", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_LOCALES_AVAILABLE, "en_US", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_ENABLE_JOURNALING, "TRUE", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_SERVER_UUID, "12345678-90AB-CDEF-1234-567890ABCDEF", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_FILENAME_COVER_IMAGES, "^(?i)folder\\.(?:jpg|jpeg|png|bmp|gif)$", OptionFailure::Ignored,
         nullptr},
        {CINEMO_OPTION_AUDIO_ENABLE, "TRUE", OptionFailure::Ignored, nullptr},
        {CINEMO_OPTION_MM_INDEXER_SKIP_DOT_FILES, "TRUE", OptionFailure::ResultLine,
         "id=%d,SetOption INDEXER_SKIP_DOT_FILES Result : %s"},
        {CINEMO_OPTION_MM_INDEXER_SKIP_DOT_FOLDERS, "TRUE", OptionFailure::ResultLine,
         "id=%d,SetOption INDEXER_SKIP_DOT_FOLDERS Result : %s"},
        {CINEMO_OPTION_MM_INDEXER_SKIP_HIDDEN_FILES, "TRUE", OptionFailure::ResultLine,
         "id=%d,SetOption INDEXER_SKIP_HIDDEN_FILES Result : %s"},
        {CINEMO_OPTION_MM_INDEXER_SKIP_HIDDEN_FOLDERS, "TRUE", OptionFailure::ResultLine,
         "id=%d,SetOption INDEXER_SKIP_HIDDEN_FOLDERS Result : %s"},
        {CINEMO_OPTION_IAP_TRACK_BY_TRACK_HEURISTIC_FLAGS, "1", OptionFailure::ResultLine,
         "id=%d,SetOption IAP_TRACK_BY_TRACK_HEURISTIC_FLAGS Result : %s"},
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    for (const EngineOption& option : options) {
        result = config->SetOption(option.name, option.value);
        switch (option.failure) {
        case OptionFailure::Ignored:
            break;
        case OptionFailure::Line:
            if (result != CinemoNoError) {
                SPP_LOG(option.line, w->serviceId);
            }
            break;
        case OptionFailure::ResultLine:
            if (result != CinemoNoError) {
                SPP_LOG(option.line, w->serviceId, CinemoErrorToString(result));
            }
            break;
        case OptionFailure::AlwaysResult:
            SPP_LOG(option.line, CinemoErrorToString(result));
            break;
        }
    }
#pragma GCC diagnostic pop
}
