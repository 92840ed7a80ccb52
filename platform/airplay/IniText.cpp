/*
 * Turns INI text into a dictionary of dictionaries: section name, then key, then value, with names
 * and values as strings. The parser walks the bytes line by line, remembers the section last
 * opened, and passes each key line to addValue, which finds or makes that section's dictionary.
 * One malformed line drops the whole result.
 */
#include "platform/airplay/CFObject.h"

#include <string>

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Adds `key` = `value` to the section's dictionary, made on first use.
void addValue(CFMutableDictionaryRef result, const std::string& section, const std::string& key,
              const std::string& value)
{
    CFStringRef sectionKey = airplay::makeString(section);
    auto* values = const_cast<CFMutableDictionaryRef>(
        static_cast<CFDictionaryRef>(CFDictionaryGetValue(result, sectionKey)));
    if (values == nullptr) {
        values = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // The set retains the new dictionary, so our own reference can go at once; `values` stays
        // valid through `result`.
        CFDictionarySetValue(result, sectionKey, values);
        CFRelease(values);
    }
    CFStringRef keyString = airplay::makeString(key);
    CFStringRef valueString = airplay::makeString(value);
    // A key repeated within a section keeps its last value.
    CFDictionarySetValue(values, keyString, valueString);
    CFRelease(keyString);
    CFRelease(valueString);
    CFRelease(sectionKey);
}

} // namespace

CFDictionaryRef CFDictionaryCreateWithINIBytes(const void* bytes, size_t length, OSStatus* error)
{
    const std::string text(static_cast<const char*>(bytes), bytes == nullptr ? 0 : length);
    CFMutableDictionaryRef result =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        // A lone character cannot match both brackets, so the line has at least two and size() - 2
        // cannot wrap. A section without keys gets no dictionary.
        if (line.front() == '[' && line.back() == ']') {
            section = trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c". Keys ahead of any
        // section header go under the empty section name.
        const auto equals = line.find('=');
        if (equals == std::string::npos || trimmed(line.substr(0, equals)).empty()) {
            CFRelease(result);
            if (error != nullptr) {
                *error = kFormatErr;
            }
            return nullptr;
        }
        addValue(result, section, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
    if (error != nullptr) {
        *error = kNoErr;
    }
    return result;
}
