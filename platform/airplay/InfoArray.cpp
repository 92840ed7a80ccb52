#include "platform/airplay/InfoArray.h"

#include "platform/airplay/CFObject.h"

namespace {

class Entry {
public:
    Entry()
        : mValues(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks))
    {
    }
    ~Entry() { CFRelease(mValues); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    Entry& number(const char* key, int64_t value)
    {
        CFNumberRef number = CFNumberCreateInt64(value);
        CFDictionarySetValue(mValues, CFSTR(key), number);
        CFRelease(number);
        return *this;
    }
    Entry& object(const char* key, CFTypeRef value)
    {
        if (value != nullptr) {
            CFDictionarySetValue(mValues, CFSTR(key), value);
        }
        return *this;
    }
    OSStatus appendTo(CFMutableArrayRef array)
    {
        CFArrayAppendValue(array, mValues);
        return kNoErr;
    }

private:
    CFMutableDictionaryRef mValues;
};

} // namespace

OSStatus AirPlayInfoArrayAddAudioFormat(CFMutableArrayRef array, int32_t streamType, CFStringRef audioType,
                                        uint64_t inputFormats, uint64_t outputFormats)
{
    if (array == nullptr || audioType == nullptr) {
        return kParamErr;
    }
    return Entry()
        .number("type", streamType)
        .object("audioType", audioType)
        .number("inputFormats", static_cast<int64_t>(inputFormats))
        .number("outputFormats", static_cast<int64_t>(outputFormats))
        .appendTo(array);
}

OSStatus AirPlayInfoArrayAddAudioLatency(CFMutableArrayRef array, int32_t streamType, CFStringRef audioType,
                                         uint32_t sampleRate, uint32_t sampleSize, uint32_t channels,
                                         uint32_t inputLatency, uint32_t outputLatency)
{
    if (array == nullptr || audioType == nullptr) {
        return kParamErr;
    }
    return Entry()
        .number("type", streamType)
        .object("audioType", audioType)
        .number("sampleRate", sampleRate)
        .number("sampleSize", sampleSize)
        .number("channels", channels)
        .number("inputLatencyMicros", inputLatency)
        .number("outputLatencyMicros", outputLatency)
        .appendTo(array);
}

OSStatus AirPlayInfoArrayAddScreenDisplay(CFMutableArrayRef array, CFStringRef displayID, uint32_t features,
                                          uint32_t primaryInputDevice, uint32_t maxFPS, uint32_t widthPixels,
                                          uint32_t heightPixels, uint32_t widthPhysical, uint32_t heightPhysical)
{
    if (array == nullptr || displayID == nullptr) {
        return kParamErr;
    }
    return Entry()
        .object("uuid", displayID)
        .number("features", features)
        .number("primaryInputDevice", primaryInputDevice)
        .number("maxFPS", maxFPS)
        .number("widthPixels", widthPixels)
        .number("heightPixels", heightPixels)
        .number("widthPhysical", widthPhysical)
        .number("heightPhysical", heightPhysical)
        .appendTo(array);
}

OSStatus AirPlayInfoArrayAddHIDDevice(CFMutableArrayRef array, uint32_t deviceUID, const char* name,
                                      uint16_t vendorID, uint16_t productID, uint16_t countryCode,
                                      const uint8_t* descriptor, size_t descriptorLength, CFStringRef displayID)
{
    if (array == nullptr || name == nullptr || (descriptor == nullptr && descriptorLength != 0)) {
        return kParamErr;
    }
    CFStringRef nameString = airplay::makeString(name);
    CFDataRef descriptorData = CFDataCreate(nullptr, descriptor, static_cast<CFIndex>(descriptorLength));
    Entry entry;
    entry.number("uuid", deviceUID)
        .object("name", nameString)
        .number("hidVendorID", vendorID)
        .number("hidProductID", productID)
        .number("hidCountryCode", countryCode)
        .object("hidDescriptor", descriptorData)
        .object("displayUUID", displayID);
    CFRelease(nameString);
    CFRelease(descriptorData);
    return entry.appendTo(array);
}
