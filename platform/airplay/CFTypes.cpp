#include "platform/airplay/CFObject.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

struct CFArrayCallBacks {
    int unused;
};
struct CFDictionaryKeyCallBacks {
    int unused;
};
struct CFDictionaryValueCallBacks {
    int unused;
};
const CFArrayCallBacks kCFTypeArrayCallBacks{0};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};

namespace {

CFBooleanObject* constantBoolean(bool value)
{
    auto* object = new CFBooleanObject(value);
    object->mConstant = true;
    return object;
}

} // namespace

const CFBooleanRef kCFBooleanTrue = constantBoolean(true);
const CFBooleanRef kCFBooleanFalse = constantBoolean(false);

CFStringObject::CFStringObject(std::string text) : CFObject(airplay::kTypeString), mText(std::move(text)) {}
bool CFStringObject::equals(const CFObject& other) const
{
    return other.mTypeID == mTypeID && static_cast<const CFStringObject&>(other).mText == mText;
}

CFNumberObject::CFNumberObject(bool isDouble, int64_t integer, double real)
    : CFObject(airplay::kTypeNumber), mIsDouble(isDouble), mInteger(integer), mReal(real)
{
}
bool CFNumberObject::equals(const CFObject& other) const
{
    if (other.mTypeID != mTypeID) {
        return false;
    }
    const auto& number = static_cast<const CFNumberObject&>(other);
    if (mIsDouble || number.mIsDouble) {
        const double a = mIsDouble ? mReal : static_cast<double>(mInteger);
        const double b = number.mIsDouble ? number.mReal : static_cast<double>(number.mInteger);
        return a == b;
    }
    return mInteger == number.mInteger;
}

CFDataObject::CFDataObject(std::vector<uint8_t> bytes) : CFObject(airplay::kTypeData), mBytes(std::move(bytes)) {}
bool CFDataObject::equals(const CFObject& other) const
{
    return other.mTypeID == mTypeID && static_cast<const CFDataObject&>(other).mBytes == mBytes;
}

CFBooleanObject::CFBooleanObject(bool value) : CFObject(airplay::kTypeBoolean), mValue(value) {}
bool CFBooleanObject::equals(const CFObject& other) const
{
    return other.mTypeID == mTypeID && static_cast<const CFBooleanObject&>(other).mValue == mValue;
}

CFArrayObject::CFArrayObject() : CFObject(airplay::kTypeArray) {}
CFArrayObject::~CFArrayObject()
{
    for (CFTypeRef item : mItems) {
        CFRelease(item);
    }
}
bool CFArrayObject::equals(const CFObject& other) const
{
    if (other.mTypeID != mTypeID) {
        return false;
    }
    const auto& array = static_cast<const CFArrayObject&>(other);
    if (array.mItems.size() != mItems.size()) {
        return false;
    }
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (!CFEqual(mItems[i], array.mItems[i])) {
            return false;
        }
    }
    return true;
}

CFDictionaryObject::CFDictionaryObject() : CFObject(airplay::kTypeDictionary) {}
CFDictionaryObject::~CFDictionaryObject()
{
    for (auto& entry : mEntries) {
        CFRelease(entry.first);
        CFRelease(entry.second);
    }
}
bool CFDictionaryObject::equals(const CFObject& other) const
{
    if (other.mTypeID != mTypeID) {
        return false;
    }
    const auto& dictionary = static_cast<const CFDictionaryObject&>(other);
    if (dictionary.mEntries.size() != mEntries.size()) {
        return false;
    }
    for (const auto& entry : mEntries) {
        const void* value = CFDictionaryGetValue(&dictionary, entry.first);
        if (value == nullptr || !CFEqual(entry.second, value)) {
            return false;
        }
    }
    return true;
}

namespace airplay {

std::string stringOf(CFTypeRef handle)
{
    const CFObject* object = objectOf(handle);
    if (object == nullptr || object->mTypeID != kTypeString) {
        return std::string();
    }
    return static_cast<const CFStringObject*>(object)->mText;
}

CFStringRef makeString(const std::string& text)
{
    return new CFStringObject(text);
}

} // namespace airplay

CFTypeRef CFRetain(CFTypeRef handle)
{
    const CFObject* object = airplay::objectOf(handle);
    if (object != nullptr && !object->mConstant) {
        object->mRetainCount.fetch_add(1, std::memory_order_relaxed);
    }
    return handle;
}

void CFRelease(CFTypeRef handle)
{
    const CFObject* object = airplay::objectOf(handle);
    if (object == nullptr || object->mConstant) {
        return;
    }
    if (object->mRetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete object;
    }
}

void CFReleaseNullSafe(CFTypeRef object)
{
    CFRelease(object);
}

CFIndex CFGetRetainCount(CFTypeRef handle)
{
    const CFObject* object = airplay::objectOf(handle);
    if (object == nullptr) {
        return 0;
    }
    return object->mRetainCount.load(std::memory_order_acquire);
}

bool CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return airplay::objectOf(a)->equals(*airplay::objectOf(b));
}

CFTypeID CFGetTypeID(CFTypeRef object)
{
    return object == nullptr ? 0 : airplay::objectOf(object)->mTypeID;
}
CFTypeID CFStringGetTypeID() { return airplay::kTypeString; }
CFTypeID CFNumberGetTypeID() { return airplay::kTypeNumber; }
CFTypeID CFDataGetTypeID() { return airplay::kTypeData; }
CFTypeID CFBooleanGetTypeID() { return airplay::kTypeBoolean; }
CFTypeID CFArrayGetTypeID() { return airplay::kTypeArray; }
CFTypeID CFDictionaryGetTypeID() { return airplay::kTypeDictionary; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding)
{
    if (text == nullptr) {
        return nullptr;
    }
    return new CFStringObject(text);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const void* bytes, CFIndex length, CFStringEncoding, bool)
{
    if (bytes == nullptr && length != 0) {
        return nullptr;
    }
    return new CFStringObject(std::string(static_cast<const char*>(bytes), static_cast<size_t>(length)));
}

CFIndex CFStringGetLength(CFStringRef string)
{
    return string == nullptr ? 0 : static_cast<CFIndex>(string->mText.size());
}

bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding)
{
    if (string == nullptr || buffer == nullptr || size <= 0 ||
        string->mText.size() + 1 > static_cast<size_t>(size)) {
        return false;
    }
    std::memcpy(buffer, string->mText.c_str(), string->mText.size() + 1);
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding)
{
    return string == nullptr ? nullptr : string->mText.c_str();
}

CFStringRef CFSTR(const char* text)
{
    static auto* mutex = new std::mutex();
    // Looked up by the caller's text itself: a real CFSTR costs nothing at run time, and a key
    // made for each look-up would cost the framework's code an allocation per constant it names.
    static auto* constants = new std::map<std::string, CFStringObject*, std::less<>>();
    std::lock_guard<std::mutex> lock(*mutex);
    auto found = constants->find(std::string_view(text));
    if (found == constants->end()) {
        auto* object = new CFStringObject(text);
        object->mConstant = true;
        found = constants->emplace(text, object).first;
    }
    return found->second;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    if (value == nullptr) {
        return nullptr;
    }
    switch (type) {
    case kCFNumberSInt32Type: {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        return new CFNumberObject(false, v, 0);
    }
    case kCFNumberSInt64Type: {
        int64_t v;
        std::memcpy(&v, value, sizeof v);
        return new CFNumberObject(false, v, 0);
    }
    case kCFNumberDoubleType: {
        double v;
        std::memcpy(&v, value, sizeof v);
        return new CFNumberObject(true, 0, v);
    }
    }
    return nullptr;
}

CFNumberRef CFNumberCreateInt64(int64_t value)
{
    return new CFNumberObject(false, value, 0);
}

bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
    if (number == nullptr || value == nullptr) {
        return false;
    }
    const int64_t integer = number->mIsDouble ? static_cast<int64_t>(number->mReal) : number->mInteger;
    const bool exact = !number->mIsDouble || std::trunc(number->mReal) == number->mReal;
    switch (type) {
    case kCFNumberSInt32Type: {
        const auto v = static_cast<int32_t>(integer);
        std::memcpy(value, &v, sizeof v);
        return exact && v == integer;
    }
    case kCFNumberSInt64Type:
        std::memcpy(value, &integer, sizeof integer);
        return exact;
    case kCFNumberDoubleType: {
        const double v = number->mIsDouble ? number->mReal : static_cast<double>(number->mInteger);
        std::memcpy(value, &v, sizeof v);
        return true;
    }
    }
    return false;
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length)
{
    if ((bytes == nullptr && length != 0) || length < 0) {
        return nullptr;
    }
    return new CFDataObject(std::vector<uint8_t>(bytes, bytes + length));
}

CFDataRef CFDataCreateWithFilePath(const char* path, OSStatus* error)
{
    // Plain system calls: the callers read small settings files, often absent, at every session,
    // and a file stream's set-up (its buffer, its locale) cost more than the read.
    const int fd = path == nullptr ? -1 : ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr) {
            *error = kNotFoundErr;
        }
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // The end, or a file that cannot be read (a folder): what was read is the data.
            break;
        }
    }
    ::close(fd);
    if (error != nullptr) {
        *error = kNoErr;
    }
    return new CFDataObject(std::move(bytes));
}

const uint8_t* CFDataGetBytePtr(CFDataRef data)
{
    return data == nullptr ? nullptr : data->mBytes.data();
}

CFIndex CFDataGetLength(CFDataRef data)
{
    return data == nullptr ? 0 : static_cast<CFIndex>(data->mBytes.size());
}

bool CFBooleanGetValue(CFBooleanRef boolean)
{
    return boolean != nullptr && boolean->mValue;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*)
{
    return new CFArrayObject();
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    if (array == nullptr || value == nullptr) {
        return;
    }
    array->mItems.push_back(CFRetain(value));
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    return array == nullptr ? 0 : static_cast<CFIndex>(array->mItems.size());
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    if (array == nullptr || index < 0 || static_cast<size_t>(index) >= array->mItems.size()) {
        return nullptr;
    }
    return array->mItems[static_cast<size_t>(index)];
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*)
{
    return new CFDictionaryObject();
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (dictionary == nullptr || key == nullptr || value == nullptr) {
        return;
    }
    CFRetain(value);
    for (auto& entry : dictionary->mEntries) {
        if (CFEqual(entry.first, key)) {
            CFRelease(entry.second);
            entry.second = value;
            return;
        }
    }
    dictionary->mEntries.emplace_back(CFRetain(key), value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    if (dictionary == nullptr || key == nullptr) {
        return;
    }
    for (auto it = dictionary->mEntries.begin(); it != dictionary->mEntries.end(); ++it) {
        if (CFEqual(it->first, key)) {
            CFRelease(it->first);
            CFRelease(it->second);
            dictionary->mEntries.erase(it);
            return;
        }
    }
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    if (dictionary == nullptr || key == nullptr) {
        return nullptr;
    }
    for (const auto& entry : dictionary->mEntries) {
        if (CFEqual(entry.first, key)) {
            return entry.second;
        }
    }
    return nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    return dictionary == nullptr ? 0 : static_cast<CFIndex>(dictionary->mEntries.size());
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
    if (dictionary == nullptr) {
        return;
    }
    for (size_t i = 0; i < dictionary->mEntries.size(); ++i) {
        if (keys != nullptr) {
            keys[i] = dictionary->mEntries[i].first;
        }
        if (values != nullptr) {
            values[i] = dictionary->mEntries[i].second;
        }
    }
}

uint8_t* CFDictionaryCopyData(CFDictionaryRef dictionary, const void* key, size_t* outLength, OSStatus* outErr)
{
    OSStatus ignored;
    OSStatus& err = outErr == nullptr ? ignored : *outErr;
    if (outLength != nullptr) {
        *outLength = 0;
    }
    const void* value = CFDictionaryGetValue(dictionary, key);
    if (value == nullptr) {
        err = kNotFoundErr;
        return nullptr;
    }
    if (CFGetTypeID(value) != CFDataGetTypeID()) {
        err = kUnsupportedDataErr;
        return nullptr;
    }
    const auto* data = static_cast<CFDataRef>(value);
    auto* copy = static_cast<uint8_t*>(std::malloc(data->mBytes.empty() ? 1 : data->mBytes.size()));
    if (copy == nullptr) {
        err = kNoMemoryErr;
        return nullptr;
    }
    std::memcpy(copy, data->mBytes.data(), data->mBytes.size());
    if (outLength != nullptr) {
        *outLength = data->mBytes.size();
    }
    err = kNoErr;
    return copy;
}
