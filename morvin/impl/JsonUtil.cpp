// Builds and reads the engine's JSON documents.

#include "morvin/impl/JsonUtil.h"

#include "morvin/impl/MorvinLog.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>

namespace morvin {

namespace {

// The bytes of a byte field up to its length, cut at the first zero byte.
std::string fieldText(const std::uint8_t* bytes, std::uint32_t length, std::size_t size)
{
    // The stored length is capped at the array's size, so a record with too large a length cannot
    // make the search read past the field.
    const std::size_t valid = std::min<std::size_t>(length, size);
    // Without a zero byte the search ends at the cap and the whole valid part is used. The bytes
    // 'A', 'B', 0 with length 3 give "AB", which undoes the terminator that string2uint counts.
    const auto* end = std::find(bytes, bytes + valid, 0);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
}

// The result is released with delete[] by whoever receives it. c_str guarantees the terminating
// zero that the extra byte copies.
char* newText(const std::string& text)
{
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

bool isString(const rapidjson::Value& object, const char* key)
{
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsString();
}

// Requires that isString has already succeeded for this key: operator[] on a missing member and
// GetString on another type are rapidjson assertion failures, not errors that could be handled
// here.
std::string stringOf(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value& value = object[key];
    return std::string(value.GetString(), value.GetStringLength());
}

bool isInt(const rapidjson::Value& object, const char* key)
{
    const auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsInt();
}

// Checks presence and type of each member that parseDevicesInfo reads from an entry, so that the
// reads there need no checks of their own. A member newly read there has to be added here too.
bool isPhone(const rapidjson::Value& phone)
{
    if (!phone.IsObject()) {
        return false;
    }
    for (const char* key : {"id", "name", "brmac", "serialnum", "vendorid", "productid", "version"}) {
        if (!isString(phone, key)) {
            return false;
        }
    }
    // The connect time may need 64 bits, while the two states must fit an int. The member is
    // compared with MemberEnd first because its value may not be touched when it is missing.
    const auto time = phone.FindMember("lastconnecttime");
    return time != phone.MemberEnd() && time->value.IsInt64() && isInt(phone, "connectstatus") &&
           isInt(phone, "disconnectReason");
}

} // namespace

JsonUtil& JsonUtil::getInstance()
{
    static JsonUtil instance;
    return instance;
}

// Keeps zero bytes inside the length, unlike fieldText: 'A', 'B', 0 with length 3 gives a string
// of size 3. Null or zero length gives an empty string.
std::string JsonUtil::uint2string(const std::uint8_t* bytes, std::size_t length)
{
    if (bytes == nullptr || length == 0) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string JsonUtil::parseString(const std::uint8_t* bytes, std::size_t length)
{
    return uint2string(bytes, length);
}

// "AB" into 8 bytes stores 3, the terminator included, and zeroes the rest. A text of 8 or more
// characters fills the 8 bytes and leaves no room for a terminator, so readers must use the
// returned count and not search for a zero without a limit.
std::uint32_t JsonUtil::string2uint(const std::string& text, std::uint8_t* bytes, std::size_t size)
{
    const std::size_t stored = std::min(size, text.size() + 1);
    std::memset(bytes, 0, size);
    std::memcpy(bytes, text.data(), std::min(stored, text.size()));
    return static_cast<std::uint32_t>(stored);
}

// Writes the members that isPhone demands, under the same names and with the same types, so that
// parseDevicesInfo can read the result back. "factory" is the string "1" or "0", not a boolean,
// since the reader accepts only a string there.
int JsonUtil::generalDevicesContent(const TrustedList& list, char*& out, bool factory)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Passes the size explicitly, so the writer does not stop at a zero character inside a value.
    const auto text = [&](const std::string& value) {
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    };
    writer.StartObject();
    writer.Key("name");
    writer.String("devicelist");
    writer.Key("factory");
    writer.String(factory ? "1" : "0");
    writer.Key("devicelist");
    writer.StartArray();
    for (const HiCar_TrustPhoneInfo& phone : list) {
        writer.StartObject();
        writer.Key("id");
        text(fieldText(phone.phoneId, phone.phoneIdLen, sizeof phone.phoneId));
        writer.Key("name");
        text(fieldText(phone.deviceName, phone.deviceNameLen, sizeof phone.deviceName));
        writer.Key("brmac");
        text(fieldText(phone.btMac, phone.btMacLen, sizeof phone.btMac));
        writer.Key("serialnum");
        text(phone.serialNum);
        writer.Key("vendorid");
        text(phone.vendorId);
        writer.Key("productid");
        text(phone.productId);
        writer.Key("version");
        text(phone.version);
        writer.Key("lastconnecttime");
        writer.Int64(phone.lastConnectTime);
        writer.Key("connectstatus");
        writer.Int(0);  // a stored phone is never connected
        writer.Key("disconnectReason");
        writer.Int(phone.disconnectReason);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    out = newText(std::string(buffer.GetString(), buffer.GetSize()));
    return 0;
}

// `factory` is null after every failure and otherwise a new array that the caller releases. Phones
// are appended without looking for duplicates, so reading the same document twice into one list
// doubles its entries.
int JsonUtil::parseDevicesInfo(TrustedList& list, const char* text, char*& factory)
{
    factory = nullptr;
    if (text == nullptr) {
        MLOG(kLogFailure, "[%s]  json_str is null", __func__);
        return 1;
    }
    rapidjson::Document document;
    document.Parse(text);
    if (document.HasParseError() || !document.IsObject() || !isString(document, "factory")) {
        return -1;
    }
    const auto devices = document.FindMember("devicelist");
    if (devices == document.MemberEnd() || !devices->value.IsArray()) {
        return -1;
    }
    // Phones are gathered in a local list first. If the third entry is malformed, the two already
    // read are dropped with it and the caller's list is untouched.
    TrustedList phones;
    for (const rapidjson::Value& entry : devices->value.GetArray()) {
        if (!isPhone(entry)) {
            return -1;
        }
        HiCar_TrustPhoneInfo phone;
        // The returned length counts the terminator when it fits and is capped at the array's
        // size, so an overlong id is cut and its length still matches the stored bytes.
        phone.phoneIdLen = string2uint(stringOf(entry, "id"), phone.phoneId, sizeof phone.phoneId);
        phone.deviceNameLen = string2uint(stringOf(entry, "name"), phone.deviceName, sizeof phone.deviceName);
        phone.btMacLen = string2uint(stringOf(entry, "brmac"), phone.btMac, sizeof phone.btMac);
        phone.serialNum = stringOf(entry, "serialnum");
        phone.vendorId = stringOf(entry, "vendorid");
        phone.productId = stringOf(entry, "productid");
        phone.version = stringOf(entry, "version");
        phone.lastConnectTime = entry["lastconnecttime"].GetInt64();
        phone.connectStatus = entry["connectstatus"].GetInt();
        // Narrowed to one byte: 255 is kept, while 256 would become 0.
        phone.disconnectReason = static_cast<std::uint8_t>(entry["disconnectReason"].GetInt());
        phones.push_back(phone);
    }
    // Moves the nodes to the end of the caller's list without copying the records, and leaves
    // `phones` empty.
    list.splice(list.end(), phones);
    factory = newText(stringOf(document, "factory"));
    return 0;
}

} // namespace morvin
