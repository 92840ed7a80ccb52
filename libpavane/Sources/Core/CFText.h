#pragma once

// Texts between the framework and the AirPlay library's string objects.

#include "platform/airplay/CFTypes.h"

#include <string>


// The text of a string object; "" for null or any other object.
inline std::string textOf(CFTypeRef object)
{
    if (object == nullptr || CFGetTypeID(object) != CFStringGetTypeID()) {
        return std::string();
    }
    const char* text = CFStringGetCStringPtr(static_cast<CFStringRef>(object), kCFStringEncodingUTF8);
    return text == nullptr ? std::string() : std::string(text);
}

// A new string object (the caller owns it).
inline CFStringRef newString(const std::string& text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}
