#pragma once

// Test helper: a compact text of a property value for comparisons.

#include "platform/airplay/CFTypes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pavanetest {

// A compact text of a property value for comparisons: strings quoted, numbers, true/false,
// data as hex, [a,b] arrays and {k:v} dictionaries in insertion order, "null" for none.
inline std::string describe(CFTypeRef value)
{
    if (value == nullptr) {
        return "null";
    }
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        return std::string("\"") + CFStringGetCStringPtr(static_cast<CFStringRef>(value), kCFStringEncodingUTF8) + "\"";
    }
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    }
    if (type == CFNumberGetTypeID()) {
        int64_t integer = 0;
        if (CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &integer)) {
            return std::to_string(integer);
        }
        double real = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &real);
        char text[32];
        std::snprintf(text, sizeof text, "%g", real);
        return text;
    }
    if (type == CFDataGetTypeID()) {
        std::string hex = "0x";
        auto data = static_cast<CFDataRef>(value);
        for (CFIndex i = 0; i < CFDataGetLength(data); ++i) {
            char text[3];
            std::snprintf(text, sizeof text, "%02x", CFDataGetBytePtr(data)[i]);
            hex += text;
        }
        return hex;
    }
    if (type == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(value);
        std::string text = "[";
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            text += (i == 0 ? "" : ",") + describe(CFArrayGetValueAtIndex(array, i));
        }
        return text + "]";
    }
    auto dictionary = static_cast<CFDictionaryRef>(value);
    const CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<size_t>(count));
    std::vector<const void*> values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::string text = "{";
    for (CFIndex i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") +
                std::string(CFStringGetCStringPtr(static_cast<CFStringRef>(keys[static_cast<size_t>(i)]),
                                                  kCFStringEncodingUTF8)) +
                ":" + describe(values[static_cast<size_t>(i)]);
    }
    return text + "}";
}

} // namespace pavanetest
