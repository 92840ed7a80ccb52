#include "platform/airplay/CFTypes.h"
#include "platform/airplay/InfoArray.h"
#include "platform/airplay/RunLoop.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string textOf(CFTypeRef value)
{
    const char* text = CFStringGetCStringPtr(static_cast<CFStringRef>(value), kCFStringEncodingUTF8);
    return text == nullptr ? std::string("<null>") : std::string(text);
}

TEST(AirPlayContainers, ReferenceCountsFollowRetainAndRelease)
{
    CFStringRef text = CFStringCreateWithCString(nullptr, "phone", kCFStringEncodingUTF8);
    EXPECT_EQ(CFGetRetainCount(text), 1);
    CFRetain(text);
    EXPECT_EQ(CFGetRetainCount(text), 2);

    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(array, text);
    EXPECT_EQ(CFGetRetainCount(text), 3) << "an array holds a reference to each element";
    CFRelease(array);
    EXPECT_EQ(CFGetRetainCount(text), 2);
    CFRelease(text);
    CFRelease(text);
}

TEST(AirPlayContainers, EqualityComparesContents)
{
    int32_t seven = 7;
    int64_t sevenWide = 7;
    double half = 0.5;
    CFNumberRef a = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
    CFNumberRef b = CFNumberCreate(nullptr, kCFNumberSInt64Type, &sevenWide);
    CFNumberRef c = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
    EXPECT_TRUE(CFEqual(a, b));
    EXPECT_FALSE(CFEqual(a, c));
    EXPECT_FALSE(CFEqual(a, CFSTR("7")));
    EXPECT_TRUE(CFEqual(CFSTR("x"), CFSTR("x")));
    EXPECT_EQ(CFSTR("x"), CFSTR("x")) << "one constant object per text";

    int32_t out = 0;
    EXPECT_TRUE(CFNumberGetValue(b, kCFNumberSInt32Type, &out));
    EXPECT_EQ(out, 7);
    EXPECT_FALSE(CFNumberGetValue(c, kCFNumberSInt32Type, &out)) << "0.5 is no integer";
    int64_t big = int64_t{1} << 40;
    CFNumberRef large = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
    EXPECT_FALSE(CFNumberGetValue(large, kCFNumberSInt32Type, &out)) << "does not fit 32 bits";
    for (CFTypeRef object : {CFTypeRef(a), CFTypeRef(b), CFTypeRef(c), CFTypeRef(large)}) {
        CFRelease(object);
    }

    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
    CFRelease(kCFBooleanTrue);
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue)) << "constants outlive any release";
}

TEST(AirPlayContainers, DictionaryReplacesAndRemovesByEqualKey)
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = CFStringCreateWithCString(nullptr, "transportType", kCFStringEncodingUTF8);
    CFDictionarySetValue(dictionary, key, CFSTR("one"));
    CFDictionarySetValue(dictionary, CFSTR("transportType"), CFSTR("two"));
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 1);
    EXPECT_EQ(textOf(CFDictionaryGetValue(dictionary, key)), "two");
    CFDictionaryRemoveValue(dictionary, CFSTR("transportType"));
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 0);
    EXPECT_EQ(CFDictionaryGetValue(dictionary, key), nullptr);
    CFRelease(key);
    CFRelease(dictionary);
}

TEST(AirPlayContainers, IniTextBecomesSectionsOfStrings)
{
    const std::string text = "top = 1\n# comment\n[audio]\n rate = 48000 \n; other comment\n[video]\nfps=60\n";
    OSStatus error = kUnknownErr;
    CFDictionaryRef ini = CFDictionaryCreateWithINIBytes(text.data(), text.size(), &error);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(error, kNoErr);
    EXPECT_EQ(CFDictionaryGetCount(ini), 3);
    auto section = [&](const char* name) {
        return static_cast<CFDictionaryRef>(CFDictionaryGetValue(ini, CFSTR(name)));
    };
    EXPECT_EQ(textOf(CFDictionaryGetValue(section(""), CFSTR("top"))), "1");
    EXPECT_EQ(textOf(CFDictionaryGetValue(section("audio"), CFSTR("rate"))), "48000");
    EXPECT_EQ(textOf(CFDictionaryGetValue(section("video"), CFSTR("fps"))), "60");
    CFRelease(ini);

    const std::string broken = "[audio]\nno value here\n";
    EXPECT_EQ(CFDictionaryCreateWithINIBytes(broken.data(), broken.size(), &error), nullptr);
    EXPECT_EQ(error, kFormatErr);
}

TEST(AirPlayContainers, DataCopiedOutOfADictionary)
{
    CFMutableDictionaryRef message =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const uint8_t bytes[] = {1, 2, 3};
    CFDataRef data = CFDataCreate(nullptr, bytes, 3);
    CFDictionarySetValue(message, CFSTR("data"), data);
    CFDictionarySetValue(message, CFSTR("text"), CFSTR("x"));
    CFRelease(data);
    size_t length = 0;
    OSStatus err = kUnknownErr;
    uint8_t* copy = CFDictionaryCopyData(message, CFSTR("data"), &length, &err);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(err, kNoErr);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(copy[2], 3);
    std::free(copy);
    EXPECT_EQ(CFDictionaryCopyData(message, CFSTR("none"), &length, &err), nullptr);
    EXPECT_EQ(err, kNotFoundErr);
    EXPECT_EQ(CFDictionaryCopyData(message, CFSTR("text"), &length, &err), nullptr);
    EXPECT_EQ(err, kUnsupportedDataErr);
    CFRelease(message);
}

TEST(AirPlayContainers, DataFromFile)
{
    zorv::test::TempDir dir;
    const std::string path = dir.file("blob");
    {
        std::ofstream out(path, std::ios::binary);
        out.write("a\0b", 3);
    }
    OSStatus error = kUnknownErr;
    CFDataRef data = CFDataCreateWithFilePath(path.c_str(), &error);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(error, kNoErr);
    ASSERT_EQ(CFDataGetLength(data), 3);
    EXPECT_EQ(CFDataGetBytePtr(data)[1], 0);
    CFRelease(data);
    EXPECT_EQ(CFDataCreateWithFilePath(dir.file("missing").c_str(), &error), nullptr);
    EXPECT_EQ(error, kNotFoundErr);
}

int64_t numberIn(CFDictionaryRef dictionary, const char* key)
{
    int64_t value = -1;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dictionary, CFSTR(key))), kCFNumberSInt64Type, &value);
    return value;
}

TEST(AirPlayInfoArrays, BuildersAppendOneEntryEach)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    EXPECT_EQ(AirPlayInfoArrayAddAudioFormat(array, 100, CFSTR("media"), 0, 0x40000), kNoErr);
    EXPECT_EQ(AirPlayInfoArrayAddAudioLatency(array, 101, CFSTR("default"), 0, 0, 0, 10, 20), kNoErr);
    EXPECT_EQ(AirPlayInfoArrayAddScreenDisplay(array, CFSTR("uuid-1"), 8, 1, 60, 1280, 720, 300, 170), kNoErr);
    const uint8_t descriptor[] = {0x05, 0x0d};
    EXPECT_EQ(AirPlayInfoArrayAddHIDDevice(array, 3, "Touch Screen", 1, 2, 0, descriptor, 2, nullptr), kNoErr);
    EXPECT_EQ(AirPlayInfoArrayAddScreenDisplay(array, nullptr, 8, 1, 60, 1, 1, 1, 1), kParamErr);
    EXPECT_EQ(AirPlayInfoArrayAddAudioFormat(nullptr, 100, CFSTR("media"), 0, 0), kParamErr);
    ASSERT_EQ(CFArrayGetCount(array), 4);
    auto entry = [&](CFIndex i) { return static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, i)); };
    EXPECT_EQ(numberIn(entry(0), "outputFormats"), 0x40000);
    EXPECT_EQ(numberIn(entry(1), "outputLatencyMicros"), 20);
    EXPECT_EQ(numberIn(entry(2), "widthPixels"), 1280);
    EXPECT_EQ(textOf(CFDictionaryGetValue(entry(3), CFSTR("name"))), "Touch Screen");
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(entry(3), CFSTR("hidDescriptor")))), 2);
    EXPECT_EQ(CFDictionaryGetValue(entry(3), CFSTR("displayUUID")), nullptr) << "no display ID given";
    CFRelease(array);
}

TEST(AirPlayRunLoop, RunsPerformedWorkUntilStopped)
{
    int ran = 0;
    CFRunLoopPerform(CFRunLoopGetMain(), &ran, [](void* context) { ++*static_cast<int*>(context); });
    // A stop before the run is kept: the run performs what is queued, then ends.
    CFRunLoopStop(CFRunLoopGetMain());
    CFRunLoopRun();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(CFRunLoopIsRunning(CFRunLoopGetMain()));

    std::thread runner([] { CFRunLoopRun(); });
    CFRunLoopPerform(CFRunLoopGetMain(), nullptr, [](void*) { CFRunLoopStop(CFRunLoopGetMain()); });
    runner.join();
    EXPECT_FALSE(CFRunLoopIsRunning(CFRunLoopGetMain()));
}

} // namespace
