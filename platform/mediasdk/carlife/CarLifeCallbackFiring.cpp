#include "platform/mediasdk/carlife/CarLifeCallbackFiring.h"

#include "platform/mediasdk/StandIn.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <rapidjson/document.h>
#include <vector>

namespace mediasdk {
namespace {

using Json = rapidjson::Value;

// The storage behind the pointers of one record: texts and byte blocks live until the
// callback has returned.
struct RecordStorage {
    std::deque<std::string> texts;
    std::deque<std::vector<CinemoCarLifeNavModule>> navEntries;
    std::deque<std::vector<CinemoCarLifeSensorEntry>> sensorEntries;

    const char* text(const Json& object, const char* key)
    {
        if (!object.IsObject() || !object.HasMember(key) || !object[key].IsString()) {
            return nullptr;
        }
        texts.emplace_back(object[key].GetString(), object[key].GetStringLength());
        return texts.back().c_str();
    }
};

int64_t number(const Json& object, const char* key)
{
    if (!object.IsObject() || !object.HasMember(key) || !object[key].IsInt64()) {
        return 0;
    }
    return object[key].GetInt64();
}

int32_t int32(const Json& object, const char* key)
{
    return static_cast<int32_t>(number(object, key));
}

CinemoCarLifeDeviceInfo deviceInfoOf(const Json& json, RecordStorage& storage)
{
    CinemoCarLifeDeviceInfo info{};
    const char** texts[] = {&info.os,       &info.board,       &info.bootloader,  &info.brand,   &info.cpu_abi,
                            &info.cpu_abi2, &info.device,      &info.display,     &info.fingerprint,
                            &info.hardware, &info.host,        &info.cid,         &info.manufacturer,
                            &info.model,    &info.product,     &info.serial,      &info.codename,
                            &info.incremental, &info.release, &info.sdk,         &info.token,
                            &info.bt_address,  &info.bt_name};
    const char* names[] = {"os",       "board",    "bootloader", "brand",       "cpu_abi", "cpu_abi2",
                           "device",   "display",  "fingerprint", "hardware",   "host",    "cid",
                           "manufacturer", "model", "product",   "serial",      "codename", "incremental",
                           "release",  "sdk",      "token",      "bt_address",  "bt_name"};
    static_assert(sizeof(texts) / sizeof(texts[0]) == sizeof(names) / sizeof(names[0]));
    for (std::size_t index = 0; index < sizeof(names) / sizeof(names[0]); ++index) {
        *texts[index] = storage.text(json, names[index]);
    }
    info.sdk_int = int32(json, "sdk_int");
    return info;
}

// A module is present when the object names it; its value is its state.
CinemoCarLifeModuleStatus moduleStatusOf(const Json& json)
{
    CinemoCarLifeModuleStatus status{};
    const std::pair<const char*, CinemoCarLifeModuleState*> modules[] = {
        {"phone", &status.phone}, {"navi", &status.navi}, {"music", &status.music},
        {"vr", &status.vr},       {"connect", &status.connect}, {"mic", &status.mic},
        {"pcm", &status.pcm},     {"edog", &status.edog},       {"cruise", &status.cruise},
    };
    for (const auto& [name, module] : modules) {
        if (json.IsObject() && json.HasMember(name)) {
            module->present = 1;
            module->state = int32(json, name);
        }
    }
    return status;
}

CinemoCarLifeBTPairInfo pairInfoOf(const Json& json, RecordStorage& storage)
{
    CinemoCarLifeBTPairInfo info{};
    info.address = storage.text(json, "address");
    info.passKey = storage.text(json, "passKey");
    info.hash = storage.text(json, "hash");
    info.randomizer = storage.text(json, "randomizer");
    info.uuid = storage.text(json, "uuid");
    info.name = storage.text(json, "name");
    info.status = int32(json, "status");
    return info;
}

CinemoCarLifeMediaInfo mediaInfoOf(const Json& json, RecordStorage& storage)
{
    CinemoCarLifeMediaInfo info{};
    info.source = storage.text(json, "source");
    info.song = storage.text(json, "song");
    info.artist = storage.text(json, "artist");
    info.album = storage.text(json, "album");
    // The album art's bytes are given as a text.
    const char* art = storage.text(json, "albumArt");
    info.albumArt = art;
    info.albumArtSize = art == nullptr ? 0U : storage.texts.back().size();
    info.duration = int32(json, "duration");
    info.playlistNumber = int32(json, "playlistNumber");
    info.songId = storage.text(json, "songId");
    info.mode = int32(json, "mode");
    return info;
}

// "entries": [{"module": .., "supported": ..}]; "length" (bytes) when the record should say
// another length than that of its entries.
CinemoCarLifeNavDataSubscription navSubscriptionOf(const Json& json, RecordStorage& storage)
{
    std::vector<CinemoCarLifeNavModule> entries;
    if (json.IsObject() && json.HasMember("entries") && json["entries"].IsArray()) {
        for (const Json& entry : json["entries"].GetArray()) {
            entries.push_back(CinemoCarLifeNavModule{int32(entry, "module"),
                                                     static_cast<uint8_t>(number(entry, "supported"))});
        }
    }
    storage.navEntries.push_back(std::move(entries));
    const auto& kept = storage.navEntries.back();
    CinemoCarLifeNavDataSubscription subscription{};
    subscription.entries = kept.empty() ? nullptr : kept.data();
    subscription.length = json.IsObject() && json.HasMember("length")
                              ? static_cast<uint32_t>(number(json, "length"))
                              : static_cast<uint32_t>(kept.size() * sizeof(CinemoCarLifeNavModule));
    return subscription;
}

CinemoCarLifeSensorSubscription sensorSubscriptionOf(const Json& json, RecordStorage& storage)
{
    std::vector<CinemoCarLifeSensorEntry> entries;
    if (json.IsObject() && json.HasMember("entries") && json["entries"].IsArray()) {
        for (const Json& entry : json["entries"].GetArray()) {
            entries.push_back(
                CinemoCarLifeSensorEntry{int32(entry, "module"), int32(entry, "supported"), int32(entry, "frequency")});
        }
    }
    storage.sensorEntries.push_back(std::move(entries));
    const auto& kept = storage.sensorEntries.back();
    return CinemoCarLifeSensorSubscription{kept.empty() ? nullptr : kept.data(), static_cast<uint32_t>(kept.size())};
}

int32_t plain(const Json& json)
{
    return json.IsInt64() ? static_cast<int32_t>(json.GetInt64()) : 0;
}

using Firing = std::function<int32_t(const CinemoCarLifeCallbacks&, void*, const Json&, RecordStorage&)>;

// Each entry of the callback record by its name, with the way its argument is built.
const std::map<std::string, Firing>& firings()
{
    using C = const CinemoCarLifeCallbacks&;
    using S = RecordStorage&;
    static const std::map<std::string, Firing> table = {
        {"onConnectStatus", [](C c, void* x, const Json& j, S) { return c.onConnectStatus(x, plain(j)); }},
        {"onBeginSession", [](C c, void* x, const Json&, S) { return c.onBeginSession(x); }},
        {"onEndSession", [](C c, void* x, const Json&, S) { return c.onEndSession(x); }},
        {"onDeviceInfo", [](C c, void* x, const Json& j, S s) { return c.onDeviceInfo(x, deviceInfoOf(j, s)); }},
        {"onVideoEncoderEvent",
         [](C c, void* x, const Json& j, S) {
             uint32_t values[4] = {};
             for (rapidjson::SizeType index = 0; j.IsArray() && index < j.Size() && index < 4; ++index) {
                 values[index] = j[index].IsInt64() ? static_cast<uint32_t>(j[index].GetInt64()) : 0U;
             }
             return c.onVideoEncoderEvent(x, static_cast<int32_t>(values[0]), values[1], values[2], values[3]);
         }},
        {"onScreenEvent", [](C c, void* x, const Json& j, S) { return c.onScreenEvent(x, plain(j)); }},
        {"onFocusEvent", [](C c, void* x, const Json& j, S) { return c.onFocusEvent(x, plain(j)); }},
        {"onNotification", [](C c, void* x, const Json& j, S) { return c.onNotification(x, plain(j)); }},
        {"onTelephoneStateChanged",
         [](C c, void* x, const Json& j, S) { return c.onTelephoneStateChanged(x, plain(j)); }},
        {"onGoToDesktop", [](C c, void* x, const Json&, S) { return c.onGoToDesktop(x); }},
        {"onGoToForegroundResponse", [](C c, void* x, const Json&, S) { return c.onGoToForegroundResponse(x); }},
        {"onRequestGoToForeground", [](C c, void* x, const Json&, S) { return c.onRequestGoToForeground(x); }},
        {"onModuleStatus", [](C c, void* x, const Json& j, S) { return c.onModuleStatus(x, moduleStatusOf(j)); }},
        {"OnFocusAreaStatus",
         [](C c, void* x, const Json& j, S) { return c.OnFocusAreaStatus(x, static_cast<uint32_t>(plain(j))); }},
        {"onAudioUIActionSound", [](C c, void* x, const Json&, S) { return c.onAudioUIActionSound(x); }},
        {"onAudioPlaybackStart", [](C c, void* x, const Json& j, S) { return c.onAudioPlaybackStart(x, plain(j)); }},
        {"onAudioPlaybackStop", [](C c, void* x, const Json& j, S) { return c.onAudioPlaybackStop(x, plain(j)); }},
        {"onAudioVoiceSessionStatus",
         [](C c, void* x, const Json& j, S) { return c.onAudioVoiceSessionStatus(x, plain(j)); }},
        {"onBTHFPRequest",
         [](C c, void* x, const Json& j, S s) {
             return c.onBTHFPRequest(
                 x, CinemoCarlifeBTHFPRequest{int32(j, "command"), s.text(j, "phoneNumber"), int32(j, "dtmfCode")});
         }},
        {"onBTStartAutopair",
         [](C c, void* x, const Json& j, S s) {
             return c.onBTStartAutopair(x, CinemoCarLifeBTAutoPair{s.text(j, "address"), int32(j, "osType")});
         }},
        {"onBTHFPStatusRequest", [](C c, void* x, const Json& j, S) { return c.onBTHFPStatusRequest(x, plain(j)); }},
        {"onBTIdentifyResult",
         [](C c, void* x, const Json& j, S s) {
             return c.onBTIdentifyResult(x, CinemoCarLifeBTIdentifyResult{int32(j, "status"), s.text(j, "address")});
         }},
        {"onBTHFPCallStatusCover",
         [](C c, void* x, const Json& j, S) {
             return c.onBTHFPCallStatusCover(x, CinemoCarLifeBTHFPCallStatusCover{int32(j, "status")});
         }},
        {"onBTOOBInfo", [](C c, void* x, const Json& j, S s) { return c.onBTOOBInfo(x, pairInfoOf(j, s)); }},
        {"onMediaInfo", [](C c, void* x, const Json& j, S s) { return c.onMediaInfo(x, mediaInfoOf(j, s)); }},
        {"onMediaProgress", [](C c, void* x, const Json& j, S) { return c.onMediaProgress(x, plain(j)); }},
        {"onNavSubscribeDone",
         [](C c, void* x, const Json& j, S s) { return c.onNavSubscribeDone(x, navSubscriptionOf(j, s)); }},
        {"onNavNextTurnInfo",
         [](C c, void* x, const Json& j, S s) {
             CinemoCarLifeNextTurnInfo info{};
             info.action = int32(j, "action");
             info.turnKind = int32(j, "turnKind");
             info.roadName = s.text(j, "roadName");
             info.totalDistance = int32(j, "totalDistance");
             info.remainDistance = int32(j, "remainDistance");
             info.icon = s.text(j, "icon");
             info.iconSize = info.icon == nullptr ? 0U : s.texts.back().size();
             return c.onNavNextTurnInfo(x, info);
         }},
        {"onNavGuideInfo",
         [](C c, void* x, const Json& j, S) {
             return c.onNavGuideInfo(x, CinemoCarLifeGuideInfo{int32(j, "action"), int32(j, "assistantType"),
                                                               int32(j, "trafficSignType"), int32(j, "totalDistance"),
                                                               int32(j, "remainDistance"), int32(j, "cameraSpeed")});
         }},
        {"onSensorSubscribe",
         [](C c, void* x, const Json& j, S s) { return c.onSensorSubscribe(x, sensorSubscriptionOf(j, s)); }},
        {"onSensorStart",
         [](C c, void* x, const Json& j, S s) { return c.onSensorStart(x, sensorSubscriptionOf(j, s)); }},
        {"onSensorStop", [](C c, void* x, const Json& j, S s) { return c.onSensorStop(x, sensorSubscriptionOf(j, s)); }},
    };
    return table;
}

// The entry of that name in the registered record, null when the service left it empty.
bool registered(const CinemoCarLifeCallbacks& callbacks, const std::string& name)
{
    // The record is an array of function pointers in the order of its declaration.
    static const std::map<std::string, std::size_t> index = [] {
        const char* names[] = {"onConnectStatus",        "onBeginSession",         "onEndSession",
                               "onDeviceInfo",           "onVideoEncoderEvent",    "onScreenEvent",
                               "onFocusEvent",           "onNotification",         "onTelephoneStateChanged",
                               "onGoToDesktop",          "onGoToForegroundResponse", "onRequestGoToForeground",
                               "onModuleStatus",         "OnFocusAreaStatus",      "reserved14",
                               "onAudioUIActionSound",   "onAudioPlaybackStart",   "onAudioPlaybackStop",
                               "onAudioVoiceSessionStatus", "onBTHFPRequest",      "onBTStartAutopair",
                               "onBTHFPStatusRequest",   "onBTIdentifyResult",     "onBTHFPCallStatusCover",
                               "onBTOOBInfo",            "onMediaInfo",            "onMediaProgress",
                               "onNavSubscribeDone",     "onNavNextTurnInfo",      "onNavGuideInfo",
                               "onSensorSubscribe",      "onSensorStart",          "onSensorStop"};
        static_assert(sizeof(names) / sizeof(names[0]) * sizeof(void*) == sizeof(CinemoCarLifeCallbacks));
        std::map<std::string, std::size_t> made;
        for (std::size_t at = 0; at < sizeof(names) / sizeof(names[0]); ++at) {
            made[names[at]] = at;
        }
        return made;
    }();
    void* entries[sizeof(CinemoCarLifeCallbacks) / sizeof(void*)];
    static_assert(sizeof(entries) == sizeof(CinemoCarLifeCallbacks));
    std::memcpy(entries, &callbacks, sizeof(entries));
    return entries[index.at(name)] != nullptr;
}

} // namespace

bool fireCarLifeCallback(const std::string& name, const std::string& json, int32_t* answer, std::string* error)
{
    const auto firing = firings().find(name);
    if (firing == firings().end()) {
        *error = "unknown callback: " + name;
        return false;
    }
    rapidjson::Document argument;
    if (json.find_first_not_of(" \t\r") != std::string::npos) {
        argument.Parse(json.c_str());
        if (argument.HasParseError()) {
            *error = "not JSON: " + json;
            return false;
        }
    }
    // A copy of the record, so that a reset while the callback runs leaves it intact.
    const CinemoCarLifeCallbacks* callbacks = StandIn::instance().callbacks();
    if (callbacks == nullptr) {
        *error = "no callbacks registered";
        return false;
    }
    const CinemoCarLifeCallbacks record = *callbacks;
    if (!registered(record, name)) {
        *error = "callback not registered: " + name;
        return false;
    }
    RecordStorage storage;
    *answer = firing->second(record, StandIn::instance().callbackContext(), argument, storage);
    return true;
}

} // namespace mediasdk
