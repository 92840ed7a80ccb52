// The engine's functions that the HiCar SDK calls on its own threads.

#include "morvin/impl/SdkCallbacks.h"

#include "morvin/impl/DeviceManager.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EngineSettings.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/JsonUtil.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/SdkWrapper.h"
#include "morvin/impl/SessionMedia.h"
#include "morvin/impl/SystemRunState.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace morvin {

namespace {

constexpr unsigned kPromptDelayWhilePlayingMicros = 500000;
constexpr unsigned kPromptDelayMicros = 200000;

// The SDK's log buffer and its lock. Both outlive the static objects of the process: the SDK's
// threads may log while it ends, and its release at the process's end frees the buffer.
struct SdkLog {
    // Guards the buffer: taken by every SDK thread that logs and by open and close; a leaf.
    std::mutex mutex;
    std::unique_ptr<char[]> buffer;
};

SdkLog& sdkLogState()
{
    static auto* state = new SdkLog;
    return *state;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

void send(int dataType, const std::string& text)
{
    void* handle = HicarSdkWrapper::handle();
    if (handle == nullptr) {
        MLOG(kLogFailure, "hicar handle null");
        return;
    }
    HiCarSendData(handle, dataType, text.data(), static_cast<std::uint32_t>(text.size()));
}

void sendBuilt(int dataType, char* built)
{
    const std::unique_ptr<char[]> owned(built);
    if (built != nullptr) {
        send(dataType, built);
    }
}

// A name the SDK gives for one of its files: a plain name inside the secure-file folder.
bool safeName(const char* name)
{
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strstr(name, "..") == nullptr;
}

// The secure-file folder, opened as a directory; -1 on failure.
int openFolder()
{
    return ::open(secureFileFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Opens a secure file relative to the folder without following a symbolic link; -1 when the
// name is refused or the file cannot be opened. The caller logs the one line of a failure.
int openSecure(const char* name, int flags)
{
    if (!safeName(name)) {
        return -1;
    }
    const int folder = openFolder();
    if (folder < 0) {
        return -1;
    }
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folder);
    return fd;
}

void sdkLog(const char* level, int traceLevel, const char* tag, const char* subtag, const char* format,
            va_list arguments)
{
    std::lock_guard<std::mutex> lock(sdkLogState().mutex);
    char* buffer = sdkLogState().buffer.get();
    if (buffer == nullptr) {
        return;
    }
    std::memset(buffer, 0, kSdkLogBufferSize);
    const int head = std::snprintf(buffer, kSdkLogBufferSize, "[%s|%s|%s]", tag != nullptr ? tag : "",
                                   subtag != nullptr ? subtag : "", level);
    if (head < 0) {
        return;
    }
    const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(head), kSdkLogBufferSize - 1);
    if (format == nullptr || std::vsnprintf(buffer + used, kSdkLogBufferSize - used, format, arguments) < 0) {
        return;
    }
    MLOG(traceLevel, "%s", buffer);
}

void LogDebug(const char* tag, const char* subtag, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    sdkLog("Debug", kLogDetail, tag, subtag, format, arguments);
    va_end(arguments);
}

void LogInfo(const char* tag, const char* subtag, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    sdkLog("Info", kLogNormal, tag, subtag, format, arguments);
    va_end(arguments);
}

void LogWarning(const char* tag, const char* subtag, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    sdkLog("Warn", plumex::kTraceWarning, tag, subtag, format, arguments);
    va_end(arguments);
}

void LogError(const char* tag, const char* subtag, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    sdkLog("Error", kLogFailure, tag, subtag, format, arguments);
    va_end(arguments);
}

void sendCarLogo()
{
    const std::string path = hicarResourceDirectory() + kCarLogoFile;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        MLOG(kLogFailure, "car logo %s cannot be opened", path.c_str());
        return;
    }
    std::vector<char> logo(kCarLogoLimit);
    const std::size_t read = std::fread(logo.data(), 1, logo.size(), file);
    std::fclose(file);
    send(HICAR_DATA_CAR_LOGO, std::string(logo.data(), read));
}

void voicePrompt(const std::string& text)
{
    if (contains(text, "\"isVoicePromptSupport\":1")) {
        MLOG(kLogNormal, "Enter");
        send(HICAR_DATA_VOICE_PROMPT, "{\"isVoicePromptSupport\":2}");
    } else if (contains(text, "\"voicePrompt\":1")) {
        if (CEventManager* manager = CEventManager::getEventManager()) {
            const bool playing = HiCarSessionMedia::get()->channelStatus() == 5;
            manager->startTimer(playing ? kPromptDelayWhilePlayingMicros : kPromptDelayMicros,
                                HICAR_EV_AUDIO_PROMPT_STARTED);
        }
    } else if (contains(text, "\"voicePrompt\":0")) {
        CEventManager::post(HICAR_EV_AUDIO_PROMPT_STOPPED, 0, false);
    }
}

void callState(const std::string& text)
{
    const int state = JsonUtil::getInstance().phaseCallState(text.c_str());
    if (state == 2 || state == 3) {
        HiCarSessionMedia::get()->requestAudioFocus(0, 2, false);
    }
    if (state == 3) {
        CEventManager::post(HICAR_EV_CALL_STATE_NOTIFY, HICAR_CALL_VOIP, false);
    } else if (state >= 0 && state <= 2) {
        CEventManager::post(HICAR_EV_CALL_STATE_NOTIFY, static_cast<unsigned>(state), false);
    }
}

void voiceState(const std::string& text)
{
    unsigned voice = 0;
    if (contains(text, "\"voiceState\":1")) {
        voice = 1;
        if (HicarSystemRunState::getInstance().callState.get() == 0) {
            HiCarSessionMedia::get()->requestAudioFocus(1, 2, false);
        }
    } else {
        CEventManager::post(HICAR_EV_AUDIO_PROMPT_STOPPED, 0, false);
    }
    CEventManager::post(HICAR_EV_VOICE_STATE_NOTIFY, voice, false);
}

} // namespace

std::string secureFileFolder()
{
    return hicarDataDirectory() + "chain";
}

void createSdkFolders()
{
    const std::string base = hicarDataDirectory();
    for (const std::string& folder : {base, base + "hicarlog", secureFileFolder()}) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            MLOG(kLogFailure, "Failed to create the folder %s", folder.c_str());
        }
    }
}

void openSdkLog()
{
    std::lock_guard<std::mutex> lock(sdkLogState().mutex);
    sdkLogState().buffer = std::make_unique<char[]>(kSdkLogBufferSize);
}

void closeSdkLog()
{
    std::lock_guard<std::mutex> lock(sdkLogState().mutex);
    sdkLogState().buffer.reset();
}

const HiCarLogTable& sdkLogTable()
{
    static const HiCarLogTable table = {LogDebug, LogInfo, LogWarning, LogError};
    return table;
}

const HiCarListener& sdkListenerTable()
{
    static const HiCarListener table = {
        GetHiCarHandleCallback,    DeviceChangeCallback,    DeviceServiceChangeCallback, DataReceiveCallback,
        GetSecureFileSizeCallback, ReadSecureFileCallback,  WriteSecureFileCallback,     RemoveSecureFileCallback,
        GetVideoDataCallback,      ShowStartPageCallback,
    };
    return table;
}

int resetHiCarTrustDeviceList()
{
    const int capacity = CHiCarDeviceManager::getInstance().getDeviceNum();
    std::vector<TrustPhoneInfo> list(static_cast<std::size_t>(capacity));
    const int count = capacity > 0 ? HiCarGetTrustDeviceList(list.data(), static_cast<std::uint32_t>(capacity)) : 0;
    MLOG(kLogNormal, "resetHiCarTrustDeviceList listlen = %d, num = %d ", capacity, count);
    for (int i = 0; i < std::min(count, capacity); ++i) {
        HiCarDeleteTrustDevice(list[i].id, std::min<std::uint32_t>(list[i].idLength, sizeof list[i].id));
    }
    return 0;
}

void projectionStateChangedNotify(int state)
{
    HicarSystemRunState::getInstance().projectionState.set(state);
    CEventManager::post(HICAR_EV_PROJECTION_STATE_CHANGED, 1, true);
}

void GetHiCarHandleCallback(void* handle)
{
    HicarSdkWrapper::setHandle(handle);
}

void ShowStartPageCallback()
{
    MLOG(kLogNormal, "Enter");
}

void DeviceChangeCallback(const char* deviceId, std::uint32_t idLength, int state, int errorCode)
{
    MLOG(kLogNormal, "Enter, deviceId:%.*s,state:%d, eroroCode:%d", deviceId != nullptr ? static_cast<int>(idLength) : 0,
         deviceId != nullptr ? deviceId : "", state, errorCode);
    if (state == 101) {
        CEventManager::post(HICAR_EV_CONNECTED, 0, false);
        HicarSdkWrapper::getInstance().enableReconnectFlag();
    } else if (state == 106) {
        HicarSdkWrapper::getInstance().setDisconnectReason(6);
        projectionStateChangedNotify(HICAR_PROJECTION_STOP);
        CEventManager::post(HICAR_EV_HICAR_DISCONNECTED, 0, false);
    }
}

void DeviceServiceChangeCallback(const char*, std::uint32_t, int state)
{
    MLOG(kLogNormal, "Enter,state:%d", state);
    void* handle = HicarSdkWrapper::handle();
    switch (state) {
    case 202:
    case 203:
    case 206:
        if (handle != nullptr) {
            projectionStateChangedNotify(state == 202 ? HICAR_PROJECTION_PAUSE
                                                     : state == 203 ? HICAR_PROJECTION_START : HICAR_PROJECTION_STOP);
        }
        break;
    case 207:
        if (handle != nullptr) {
            MLOG(kLogNormal, "HiCarStartProjection");
            projectionStateChangedNotify(HICAR_PROJECTION_START);
            if (HicarSystemRunState::getInstance().isScreenProjectionAvailable()) {
                HiCarStartProjection(handle);
                HiCarSessionMedia::get()->startProjection();
            }
        }
        break;
    case 307:
        CEventManager::post(HICAR_EV_CALL_STATE_NOTIFY, HICAR_CALL_VIRTUAL_MODEM, false);
        break;
    default:
        break;
    }
}

void DataReceiveCallback(const char*, std::uint32_t, int dataType, const char* data, std::uint32_t dataLength)
{
    if (data == nullptr) {
        MLOG(kLogFailure, "Data Receive Error");
        return;
    }
    const std::string text(data, dataLength);
    MLOG(kLogNormal, "Enter,dataType:%d ,data:%s", dataType, text.c_str());
    JsonUtil& json = JsonUtil::getInstance();
    HicarSdkWrapper& wrapper = HicarSdkWrapper::getInstance();
    char* built = nullptr;
    switch (dataType) {
    case HICAR_DATA_VEHICLE_CONTROL:
        if (contains(text, "VehicleControlCapability")) {
            json.generalControlCapabilityContent(built);
            sendBuilt(HICAR_DATA_VEHICLE_CONTROL, built);
        }
        wrapper.requestMediaData();
        break;
    case HICAR_DATA_CAR_LOGO:
        sendCarLogo();
        break;
    case HICAR_DATA_NAV_FOCUS:
        HicarSystemRunState::getInstance().setNaviStatus(contains(text, "HICAR_STOP") ? 1 : 0);
        break;
    case HICAR_DATA_CALL_STATE:
        callState(text);
        break;
    case HICAR_DATA_VOICE_STATE:
        voiceState(text);
        break;
    case HICAR_DATA_DRIVING_MODE:
        if (contains(text, "\"errorCode\":100000")) {
            HicarSdkWrapper::mSensorExit = false;
        }
        break;
    case HICAR_DATA_SENSOR:
        HicarSdkWrapper::mSensorExit = false;
        break;
    case HICAR_DATA_MEDIA_REQUEST:
        if (!contains(text, "\"MEDIA\":true")) {
            MLOG(kLogNormal, "Audio metadata does not support");
        }
        break;
    case HICAR_DATA_MEDIA_DATA:
        send(HICAR_DATA_MEDIA_DATA, "{\"MediaDataResp\":{\"RespCode\" : 100000}}");
        json.phaseMediaData(text.c_str(), dataLength);
        CEventManager::post(HICAR_EV_MEDIA_DATA_CHANGED, 1, true);
        break;
    case HICAR_DATA_CALL_DATA:
        send(HICAR_DATA_CALL_DATA, "{\"CallDataResp\":{\"RespCode\" : 100000}}");
        json.phaseCallData(text.c_str());
        CEventManager::post(HICAR_EV_CALL_DATA_CHANGED, 1, true);
        break;
    case HICAR_DATA_USER_DISCONNECT:
        send(HICAR_DATA_USER_DISCONNECT, "{\"isUserDisconnect\":1}");
        wrapper.setDisconnectReason(7);
        break;
    case HICAR_DATA_VOICE_PROMPT:
        voicePrompt(text);
        break;
    case HICAR_DATA_SUPPORT_ABILITY:
        send(HICAR_DATA_SUPPORT_ABILITY, "{\"isSupportAbility\":-1}");
        break;
    case HICAR_DATA_PHOTO:
        send(HICAR_DATA_PHOTO,
             "{\"service\":\"photo\",\"subService\":\"capability\",\"command\":0,\"errorCode\":100004}");
        break;
    case HICAR_DATA_SUPPORT_VIRTUAL_MODEM:
        json.generalVirtualModem(built);
        if (built == nullptr) {
            MLOG(kLogFailure, "HICAR_DATA_SUPPORT_VIRTUAL_MODEM failed");
        }
        sendBuilt(HICAR_DATA_SUPPORT_VIRTUAL_MODEM, built);
        break;
    default:
        break;
    }
}

std::int32_t GetSecureFileSizeCallback(const char* name)
{
    if (name == nullptr) {
        MLOG(kLogFailure, "GetSecureFileSize param null");
        return -1;
    }
    MLOG(kLogNormal, "Enter filename:%s", name);
    const int fd = openSecure(name, O_RDONLY);
    if (fd < 0) {
        MLOG(kLogFailure, safeName(name) ? "fopen fail" : "fopen fail: name refused");
        return 0;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    if (end < 0) {
        MLOG(kLogFailure, "fseek error");
        return -1;
    }
    MLOG(kLogNormal, "Leave, size:%d", static_cast<int>(end));
    return static_cast<std::int32_t>(end);
}

std::int32_t ReadSecureFileCallback(const char* name, std::uint32_t, std::uint8_t* buffer, std::uint32_t length)
{
    if (name == nullptr || buffer == nullptr) {
        MLOG(kLogFailure, "ReadSecureFile param null");
        return -1;
    }
    MLOG(kLogNormal, "Enter filename:%s, len:%u", name, length);
    const int fd = openSecure(name, O_RDONLY);
    if (fd < 0) {
        MLOG(kLogFailure, safeName(name) ? "fopen fail" : "fopen fail: name refused");
        return 0;
    }
    std::uint32_t total = 0;
    while (total < length) {
        const ssize_t got = ::read(fd, buffer + total, length - total);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        total += static_cast<std::uint32_t>(got);
    }
    ::close(fd);
    MLOG(kLogNormal, "Leave, size:%u", total);
    return static_cast<std::int32_t>(total);
}

std::int32_t WriteSecureFileCallback(const char* name, std::uint32_t, const std::uint8_t* data, std::uint32_t length)
{
    if (name == nullptr || data == nullptr) {
        MLOG(kLogFailure, "WriteSecureFile fail");
        return -1;
    }
    MLOG(kLogNormal, "Enter filename:%s, len:%u", name, length);
    // Every failure answers -1: the SDK keeps its keys and trust data here, and a write it
    // believes done while nothing was stored loses the pairing at the next start.
    if (!safeName(name)) {
        MLOG(kLogFailure, "WriteSecureFile error: name refused");
        return -1;
    }
    // The new content goes to a file beside the old one and replaces it only once it is
    // complete on disk, so a crash leaves the old or the new file.
    const std::string temporary = std::string(name) + "~tmp";
    const int fd = openSecure(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) {
        MLOG(kLogFailure, "fopen null");
        return -1;
    }
    std::uint32_t written = 0;
    while (written < length) {
        const ssize_t put = ::write(fd, data + written, length - written);
        if (put <= 0) {
            if (put < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        written += static_cast<std::uint32_t>(put);
    }
    const bool complete = written == length && ::fsync(fd) == 0;
    ::close(fd);
    const int folder = openFolder();
    const bool replaced = complete && folder >= 0 && ::renameat(folder, temporary.c_str(), folder, name) == 0;
    if (!replaced && folder >= 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
    }
    if (folder >= 0) {
        ::close(folder);
    }
    if (!replaced) {
        MLOG(kLogFailure, "WriteSecureFile error");
        return -1;
    }
    return 0;
}

std::int32_t RemoveSecureFileCallback(const char* name)
{
    if (name == nullptr || !safeName(name)) {
        MLOG(kLogFailure, "RemoveSecureFile fail");
        return -1;
    }
    MLOG(kLogNormal, "Enter filename:%s", name);
    const int folder = openFolder();
    const bool removed = folder >= 0 && ::unlinkat(folder, name, 0) == 0;
    if (folder >= 0) {
        ::close(folder);
    }
    if (!removed) {
        MLOG(kLogFailure, "remove file error");
        return -1;
    }
    MLOG(kLogNormal, "RemoveSecureFile success");
    return 0;
}

std::int32_t GetVideoDataCallback(const std::uint8_t* data, std::uint32_t size, std::uint64_t timestamp,
                                  std::uint64_t, const void*)
{
    if (data == nullptr) {
        return 0;
    }
    auto frame = std::make_unique<std::uint8_t[]>(size);
    std::memcpy(frame.get(), data, size);
    HiCarSessionMedia::get()->writeVideoFrame(std::move(frame), size, timestamp);
    return 0;
}

} // namespace morvin
