// The JSON documents exchanged with the phone.

#include "morvin/impl/JsonUtil.h"

#include "morvin/impl/MorvinLog.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <limits>

namespace morvin {

namespace {

using PhoneWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Copies the finished JSON out of the writer's buffer, because the buffer is a local of the
// calling builder and dies with it. The caller owns the returned array and releases it with
// delete[].
char* phoneText(const rapidjson::StringBuffer& buffer)
{
    char* out = new char[buffer.GetSize() + 1];
    // GetSize leaves out the terminating zero that GetString puts behind the text, so the extra
    // byte copies that zero as well. An empty buffer would give a one-byte array holding just the
    // zero.
    std::memcpy(out, buffer.GetString(), buffer.GetSize() + 1);
    return out;
}

// Writes one complete object whose values are JSON strings, in the order given, so a number such
// as "30" reaches the phone in quotes. Inside another object the caller must write the key first,
// since this produces only the value.
void writeStrings(PhoneWriter& writer, std::initializer_list<std::pair<const char*, const char*>> members)
{
    writer.StartObject();
    for (const auto& member : members) {
        writer.Key(member.first);
        writer.String(member.second);
    }
    writer.EndObject();
}

// A missing key or a value of another type leaves the field as it was, so the caller decides what
// absence means: a default after resetMedia, or the previous value in phaseCallData. The explicit
// length keeps zero characters that lie inside the string.
void readText(const rapidjson::Value& object, const char* key, std::string& field)
{
    const auto member = object.FindMember(key);
    if (member != object.MemberEnd() && member->value.IsString()) {
        field.assign(member->value.GetString(), member->value.GetStringLength());
    }
}

// IsInt accepts only whole numbers that fit 32 signed bits. For 3000000000, 12.0 or the string "5"
// the field keeps its earlier value, just as for a missing key.
void readInt(const rapidjson::Value& object, const char* key, std::int32_t& field)
{
    const auto member = object.FindMember(key);
    if (member != object.MemberEnd() && member->value.IsInt()) {
        field = member->value.GetInt();
    }
}

// Shared by both forms of "MediaData", the nested text and the plain object. It overwrites only
// the fields whose key is present with the right type, and relies on resetMedia having run first
// so that nothing of the previous track remains.
void readMediaKeys(const rapidjson::Value& media, HiCar_MediaData& data)
{
    readText(media, "Name", data.name);
    readText(media, "Artist", data.artist);
    readInt(media, "TotalTime", data.totalTime);
    readInt(media, "ElapsedTime", data.elapsedTime);
    readText(media, "AlbumName", data.albumName);
    readInt(media, "Status", data.status);
    readText(media, "AppName", data.appName);
    readText(media, "AppPackageName", data.appPackageName);
    const auto fromCar = media.FindMember("IsAudioFromCar");
    if (fromCar != media.MemberEnd() && fromCar->value.IsBool()) {
        data.isAudioFromCar = fromCar->value.GetBool();
    }
    readText(media, "AlbumArtURL", data.albumArtUrl);
}

// An icon array into a new buffer of `capacity` bytes: one byte (the low 8 bits) per integer
// element. An array that does not fit, or holds an element that is no integer, gives no bytes.
void readIcon(const rapidjson::Value& media, const char* key, std::size_t capacity, std::uint8_t*& icon,
              std::int32_t& iconLength)
{
    const auto member = media.FindMember(key);
    if (member == media.MemberEnd() || !member->value.IsArray()) {
        return;
    }
    // The zero-filled buffer is created before the elements are checked, so a refused array still
    // leaves a non-null icon. Readers must therefore go by the length, not the pointer. The buffer
    // belongs to the record until resetMedia releases it.
    icon = new std::uint8_t[capacity]();
    const rapidjson::Value& elements = member->value;
    // The comparison keeps at least one byte of the buffer unused: with a capacity of 10, nine
    // elements are accepted and ten are refused.
    if (elements.Size() >= capacity) {
        return;
    }
    // The elements are checked in a pass of their own before any is stored, so a bad element late
    // in the array cannot leave a half-written icon.
    for (const rapidjson::Value& element : elements.GetArray()) {
        if (!element.IsInt64() && !element.IsUint64()) {
            return;
        }
    }
    for (rapidjson::SizeType i = 0; i < elements.Size(); ++i) {
        const rapidjson::Value& element = elements[i];
        // IsInt64 fails here only for values above the signed 64-bit range, which are read
        // unsigned instead. The cast then keeps the low 8 bits: 255 stays 255, 256 becomes 0 and
        // -1 becomes 255.
        icon[i] = static_cast<std::uint8_t>(element.IsInt64() ? element.GetInt64() : static_cast<std::int64_t>(element.GetUint64()));
    }
    iconLength = static_cast<std::int32_t>(elements.Size());
}

// The icon buffers are raw arrays owned by the record, so they must be released before the
// assignment overwrites their pointers; the other way round they would leak. delete[] accepts
// null, so a record without icons needs no check.
void resetMedia(HiCar_MediaData& data)
{
    delete[] data.appIcon;
    delete[] data.albumArtIcon;
    data = HiCar_MediaData();
}

} // namespace

// Only "intent" and "wakeType" depend on the arguments; the rest of the "frontEndInfo" object is
// fixed. The StartObject and EndObject calls must stay balanced, because the writer produces a
// complete document only when the outermost object is closed.
int JsonUtil::generalVRContent(bool start, HiCar_WakeType wakeType, char*& out)
{
    rapidjson::StringBuffer buffer;
    PhoneWriter writer(buffer);
    writer.StartObject();
    writer.Key("frontEndInfo");
    writer.StartObject();
    writer.Key("car");
    writer.StartObject();
    writer.Key("micNumber");
    writer.Int(2);
    writer.Key("speakerNumber");
    writer.Int(2);
    writer.EndObject();
    writer.Key("centralControl");
    writeStrings(writer, {{"vendorName", "zorv"}, {"version", "10.0.0.1"}});
    writer.Key("intent");
    writer.String(start ? "startVoiceRecognize" : "stopVoiceRecognize");
    writer.Key("voice");
    writeStrings(writer, {{"vendorName", "xunfei"}, {"version", "10.0.0.1"}});
    writer.Key("wakeType");
    // Any wake type other than HICAR_WAKE_BUTTON is reported as "voice", including values added to
    // the enumeration later.
    writer.String(wakeType == HICAR_WAKE_BUTTON ? "buttonPress" : "voice");
    writer.EndObject();
    writer.EndObject();
    out = phoneText(buffer);
    return 0;
}

// A fixed answer that declares volume, air conditioner, sky light and windows unsupported. Flags
// and numbers are sent as strings ("false", "30"), because writeStrings produces nothing else.
void JsonUtil::generalControlCapabilityContent(char*& out)
{
    rapidjson::StringBuffer buffer;
    PhoneWriter writer(buffer);
    writer.StartObject();
    writer.Key("VehicleControlCapabilityResp");
    writer.StartObject();
    writer.Key("volume");
    writeStrings(writer, {{"support", "false"}, {"status", "unmute"}, {"maxVolume", "0"}, {"minVolume", "0"},
                          {"currentVolume", "0"}});
    writer.Key("airConditioner");
    writeStrings(writer, {{"support", "false"}, {"maxTemperature", "30"}, {"minTemperature", "15"},
                          {"status", "off"}, {"currentTemperature", "25"}});
    writer.Key("skyLight");
    writeStrings(writer, {{"support", "false"}, {"status", "close"}});
    writer.Key("vehicleWindow");
    writeStrings(writer, {{"leftFrontSupport", "false"}, {"leftFrontStatus", "close"},
                          {"rightFrontSupport", "false"}, {"rightFrontStatus", "close"},
                          {"leftBackSupport", "false"}, {"leftBackStatus", "close"},
                          {"rightBackSupport", "false"}, {"rightBackStatus", "close"},
                          {"isPercentSupport", "false"}});
    writer.EndObject();
    writer.EndObject();
    out = phoneText(buffer);
}

// A fixed message without input. Unlike the capability answer, its "command" and "errorCode" are
// JSON numbers, so they are written with Int and not through writeStrings.
void JsonUtil::generalVirtualModem(char*& out)
{
    rapidjson::StringBuffer buffer;
    PhoneWriter writer(buffer);
    writer.StartObject();
    writer.Key("service");
    writer.String("virtualModem");
    writer.Key("subService");
    writer.String("capability");
    writer.Key("command");
    writer.Int(1);
    writer.Key("errorCode");
    writer.Int(100000);
    writer.EndObject();
    out = phoneText(buffer);
}

// Builds an envelope with the caller's timestamp and puts the readings in a nested object under
// kSensorValuesKey. The timestamp is passed through unchanged, so its unit is the caller's choice.
int JsonUtil::generalSensorContent(const HicarSystemRunState::SensorData& data, std::int64_t timestamp, char*& out)
{
    rapidjson::StringBuffer buffer;
    PhoneWriter writer(buffer);
    writer.StartObject();
    writer.Key("service");
    writer.String("sensorData");
    writer.Key("subService");
    writer.String("transmission");
    writer.Key("command");
    writer.Int(1);
    writer.Key("timestamp");
    writer.Int64(timestamp);
    writer.Key(kSensorValuesKey);
    writer.StartObject();
    writer.Key("illumination");
    // Illumination is a constant pair of zeros; nothing in SensorData feeds it.
    writer.StartArray();
    writer.Int(0);
    writer.Int(0);
    writer.EndArray();
    writer.Key("speed");
    writer.Int(data.speed);
    writer.Key("acc");
    writer.StartArray();
    // The position in the array is the only thing that tells the axes apart, so the order x, y, z
    // must be kept, here and for "gry". Widening to double shows the float's real value: 0.1f is
    // written as 0.10000000149011612.
    for (float value : {data.accelerationX, data.accelerationY, data.accelerationZ}) {
        writer.Double(static_cast<double>(value));
    }
    writer.EndArray();
    writer.Key("gry");
    writer.StartArray();
    for (float value : {data.gyroscopeX, data.gyroscopeY, data.gyroscopeZ}) {
        writer.Double(static_cast<double>(value));
    }
    writer.EndArray();
    writer.EndObject();
    writer.EndObject();
    out = phoneText(buffer);
    return 0;
}

// Handles two kinds of message: one with "MediaData", which replaces the whole record, and one
// with only a top-level "ElapsedTime", which moves the playing position and keeps the rest. The
// text is parsed up to its terminating zero; `length` serves only as the capacity of each icon
// buffer. The result is 0 even for text that cannot be read, so callers cannot detect a failure
// from it.
int JsonUtil::phaseMediaData(const char* text, std::size_t length)
{
    rapidjson::Document document;
    if (text == nullptr || document.Parse(text).HasParseError() || !document.IsObject()) {
        return 0;
    }
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    const auto media = document.FindMember("MediaData");
    if (media == document.MemberEnd()) {
        const auto elapsed = document.FindMember("ElapsedTime");
        if (elapsed != document.MemberEnd() && elapsed->value.IsInt()) {
            const std::int32_t value = elapsed->value.GetInt();
            run.updateMediaData([value](HiCar_MediaData& data) { data.elapsedTime = value; });
        }
        return 0;
    }
    // The record is cleared before the value is looked at, so a "MediaData" of an unusable type or
    // with unreadable nested text leaves an empty record, not the previous track. The lambda
    // refers to the local document and therefore has to run before this function returns.
    run.updateMediaData([&](HiCar_MediaData& data) {
        resetMedia(data);
        const rapidjson::Value& value = media->value;
        if (value.IsString()) {
            // "MediaData" may itself be a string that contains JSON, which needs a second parse.
            // This form carries no icons. The nested document may go away afterwards because
            // readText copies the characters.
            rapidjson::Document nested;
            if (!nested.Parse(value.GetString(), value.GetStringLength()).HasParseError() && nested.IsObject()) {
                readMediaKeys(nested, data);
            }
        } else if (value.IsObject()) {
            readIcon(value, "AppIcon", length, data.appIcon, data.appIconLength);
            readIcon(value, "AlbumArtIcon", length, data.albumArtIcon, data.albumArtIconLength);
            readMediaKeys(value, data);
        } else {
            MLOG(kLogFailure, "Error Type[%d]", static_cast<int>(value.GetType()));
        }
    });
    return 0;
}

// Merges into the existing call record without clearing it, unlike phaseMediaData: a key missing
// from this message keeps the value of an earlier one. Returns 0 whether or not anything was read.
int JsonUtil::phaseCallData(const char* text)
{
    rapidjson::Document document;
    if (text == nullptr || document.Parse(text).HasParseError() || !document.IsObject()) {
        return 0;
    }
    const auto call = document.FindMember("CallData");
    if (call == document.MemberEnd() || !call->value.IsObject()) {
        return 0;
    }
    const rapidjson::Value& value = call->value;
    HicarSystemRunState::getInstance().updateCallData([&](HiCar_CallData& data) {
        readText(value, "ContactName", data.contactName);
        readText(value, "RemoteNumber", data.remoteNumber);
        readInt(value, "Direction", data.direction);
        readInt(value, "Status", data.status);
        // Read as 64 bits, since a timestamp may exceed the 32-bit range that readInt accepts.
        const auto start = value.FindMember("CallStartTimestamp");
        if (start != value.MemberEnd() && start->value.IsInt64()) {
            data.callStartTimestamp = start->value.GetInt64();
        }
        readText(value, "CallID", data.callId);
        readInt(value, "CallApp", data.callApp);
        readText(value, "NumberMarktype", data.numberMarktype);
        readInt(value, "ReleaseCause", data.releaseCause);
    });
    return 0;
}

// Touches no shared state and only extracts the number. A result of -1 covers null text, broken
// JSON and a missing or non-integer member, and cannot be told apart from a document that really
// says -1.
int JsonUtil::phaseCallState(const char* text)
{
    rapidjson::Document document;
    if (text == nullptr || document.Parse(text).HasParseError() || !document.IsObject()) {
        return -1;
    }
    const auto state = document.FindMember("callState");
    return state != document.MemberEnd() && state->value.IsInt() ? state->value.GetInt() : -1;
}

} // namespace morvin
