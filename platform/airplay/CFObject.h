#pragma once

#include "platform/airplay/CFTypes.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// The object model behind the container handles; also the base of the stand-in's server,
// session, control-client and controller objects.
struct CFObject {
    explicit CFObject(CFTypeID typeID) : mTypeID(typeID) {}
    virtual ~CFObject() = default;
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;

    virtual bool equals(const CFObject& other) const { return this == &other; }

    const CFTypeID mTypeID;
    mutable std::atomic<CFIndex> mRetainCount{1};
    // Constant objects ignore retain and release.
    bool mConstant = false;
};

struct CFStringObject final : CFObject {
    explicit CFStringObject(std::string text);
    bool equals(const CFObject& other) const override;
    const std::string mText;
};

struct CFNumberObject final : CFObject {
    CFNumberObject(bool isDouble, int64_t integer, double real);
    bool equals(const CFObject& other) const override;
    const bool mIsDouble;
    const int64_t mInteger;
    const double mReal;
};

struct CFDataObject final : CFObject {
    explicit CFDataObject(std::vector<uint8_t> bytes);
    bool equals(const CFObject& other) const override;
    const std::vector<uint8_t> mBytes;
};

struct CFBooleanObject final : CFObject {
    explicit CFBooleanObject(bool value);
    bool equals(const CFObject& other) const override;
    const bool mValue;
};

struct CFArrayObject final : CFObject {
    CFArrayObject();
    ~CFArrayObject() override;
    bool equals(const CFObject& other) const override;
    std::vector<CFTypeRef> mItems;
};

struct CFDictionaryObject final : CFObject {
    CFDictionaryObject();
    ~CFDictionaryObject() override;
    bool equals(const CFObject& other) const override;
    std::vector<std::pair<CFTypeRef, CFTypeRef>> mEntries;
};

namespace airplay {

// The object behind a handle (null for null).
inline const CFObject* objectOf(CFTypeRef handle)
{
    return static_cast<const CFObject*>(handle);
}

// Type ids of the stand-in's own object kinds.
enum : CFTypeID {
    kTypeString = 1,
    kTypeNumber,
    kTypeData,
    kTypeBoolean,
    kTypeArray,
    kTypeDictionary,
    kTypeRunLoop,
    kTypeServer,
    kTypeSession,
    kTypeControlClient,
    kTypeController,
};

// The text of a string object, or "" for null or another type.
std::string stringOf(CFTypeRef object);
// The handle of an object of the library.
inline CFTypeRef handleOf(const CFObject* object)
{
    return object;
}
// A new string object holding `text`.
CFStringRef makeString(const std::string& text);

} // namespace airplay
