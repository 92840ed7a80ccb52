#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"

#include "libpavane/Sources/Core/CFText.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayControlClientImp.h"
#include "libpavane/Sources/Core/CarPlaySessionCallbacks.h"
#include "libpavane/Sources/Core/IAP2overCarPlayManager.h"
#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Utilities.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBluetoothAddressLength = 17;

std::shared_ptr<CarPlayHUProperty> configuredProperty()
{
    std::shared_ptr<CarPlayHUProperty> property = CarPlayContextManager::getInstance()->getHUProperty();
    return (property && property->isConfigured()) ? property : nullptr;
}

// Adds `value` under `key` and drops the caller's reference to it.
void setOwned(CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value)
{
    CFDictionarySetValue(dictionary, CFSTR(key), value);
    CFRelease(value);
}

CFMutableDictionaryRef newDictionary()
{
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (dictionary == nullptr) {
        PAVANE_RAISE(kNoMemoryErr, "CFDictionaryCreateMutable failed");
    }
    return dictionary;
}

// A tri-state of the configuration (0 undeclared, 1 on, other off) as a boolean value.
CFTypeRef copyTriStateBoolean(int32_t value)
{
    if (value == 0) {
        return nullptr;
    }
    return value == 1 ? kCFBooleanTrue : kCFBooleanFalse;
}

// The ";"-separated pieces of a Bluetooth-ID text.
std::vector<std::string> splitIDs(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t end = text.find(';', begin);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(begin));
            break;
        }
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

// The library's text form of a Bluetooth or device address.
CFStringRef copyAddressString(const std::string& text)
{
    uint8_t address[6];
    const OSStatus status = TextToHardwareAddress(text.c_str(), SIZE_MAX, sizeof address, address);
    if (status != kNoErr) {
        PAVANE_RAISE(status, "TextToMACAddress failed");
    }
    char buffer[3 * sizeof address];
    HardwareAddressToCString(address, sizeof address, buffer);
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, buffer, kCFStringEncodingUTF8);
    if (string == nullptr) {
        PAVANE_RAISE(kUnsupportedErr, "deviceID is null");
    }
    return string;
}

// Runs a builder's body under the framework's error convention: a raised error releases the
// half-built value and answers null.
template <typename Result, typename Body>
Result buildValue(const char* function, Body body)
{
    OSStatus status = kUnknownErr;
    Result value = nullptr;
    try {
        value = body();
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, function, status);
        CFReleaseNullSafe(value);
        value = nullptr;
    }
    return value;
}

struct AudioEntry {
    int32_t streamType;
    const char* audioType;
    std::shared_ptr<CarPlayAudioParams> (CarPlayAudioConfig::*params)() const;
    const char* name;
    bool outputOnly; // latencies: the input latency is reported as 0
};

const char* controlClientEventName(uint32_t event)
{
    switch (event) {
    case 0:
        return "Add/Update";
    case 1:
        return "Remove";
    case 2:
        return "Stopped";
    default:
        return "UNKNOWN";
    }
}

std::string addressText(const uint8_t address[6])
{
    char buffer[18];
    HardwareAddressToCString(address, 6, buffer);
    return buffer;
}

} // namespace

// ---- Properties ----

CFTypeRef CarPlayServerCallbacks::handleCopyProperty(AirPlayReceiverServerRef, CFStringRef property, CFTypeRef,
                                                     OSStatus* outErr, void*)
{
    OSStatus status = kUnknownErr;
    CFTypeRef value = nullptr;
    try {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config) {
            PAVANE_RAISE(kStateErr, "HU Property is not configured");
        }
        const std::string key = textOf(property);
        CPLOG(kLogLevelInfo, "%s: inProperty = %s\n", "handleCopyProperty", key.c_str());
        value = copyRequiredProperty(property);
        if (value == nullptr) {
            auto require = [&](CFTypeRef found, const char* message) {
                if (found == nullptr) {
                    PAVANE_RAISE_SILENT(kUnsupportedErr, message);
                }
                return found;
            };
            auto retained = [](CFTypeRef constant) { return constant == nullptr ? nullptr : CFRetain(constant); };
            if (key == "bluetoothIDs") {
                value = require(copyBluetoothIDs(), "bluetoothIDs value is null");
            } else if (key == "extendedFeatures") {
                value = require(copyExtendedFeatures(), "extendedFeatures value is null");
            } else if (key == "nightMode") {
                value = require(retained(copyTriStateBoolean(config->getNightMode())), "nightMode value is null");
            } else if (key == "appearanceDefault") {
                value = require(config->getAppearanceDefault() == 1 ? newString("automatic") : nullptr,
                                "appearanceDefault value is null");
            } else if (key == "limitedUI") {
                value = require(retained(copyTriStateBoolean(config->getLimitedUI())), "limitedUI value is null");
            } else if (key == "limitedUIElements") {
                value = require(copyLimitedUIElements(), "limitedUIElements value is null");
            } else if (key == "oemIconVisible") {
                value = CFRetain(config->isOemIconVisible() ? kCFBooleanTrue : kCFBooleanFalse);
            } else if (key == "oemIconLabel") {
                value = require(copyOEMIconLabel(), "oemIconLabel value is null");
            } else if (key == "oemIcons") {
                value = require(copyOEMIcons(), "oemIcons value is null");
            } else if (key == "oemIcon") {
                value = require(copyOEMIcon(), "oemIcon value is null");
            } else if (key == "clientOSBuildVersionMin") {
                const std::string& version = config->getClientOsBuildVersionMin();
                value = require(version.empty() ? nullptr : newString(version),
                                "clientOSBuildVersionMin value is null");
            } else if (key == "vehicleInformation") {
                value = require(copyVehicleInformation(), "vehicleInformation value is null");
            } else {
                PAVANE_RAISE_SILENT(kUnsupportedErr, "Unknown inProperty");
            }
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleCopyProperty", status);
        CFReleaseNullSafe(value);
        value = nullptr;
    }
    if (outErr != nullptr) {
        *outErr = status;
    }
    return value;
}

CFTypeRef CarPlayServerCallbacks::copyRequiredProperty(CFStringRef property)
{
    OSStatus status = kUnknownErr;
    CFTypeRef value = nullptr;
    try {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config) {
            PAVANE_RAISE(kStateErr, "HU Property is not configured");
        }
        const std::string key = textOf(property);
        auto require = [&](CFTypeRef found, const char* message) {
            if (found == nullptr) {
                PAVANE_RAISE_SILENT(kUnsupportedErr, message);
            }
            return found;
        };
        if (key == "audioFormats") {
            value = require(copyAudioFormats(), "copyAudioFormats failed");
        } else if (key == "audioLatencies") {
            value = require(copyAudioLatencies(), "copyAudioLatencies failed");
        } else if (key == "deviceID") {
            value = require(copyDeviceID(), "copyDeviceID failed");
        } else if (key == "displays") {
            value = require(copyDisplays(), "copyDisplays failed");
        } else if (key == "hidDevices") {
            value = require(copyHIDDevices(), "copyHIDDevices failed");
        } else if (key == "manufacturer") {
            value = require(config->getManufacturer().empty() ? nullptr : newString(config->getManufacturer()),
                            "Manufacturer is null");
        } else if (key == "model") {
            value = require(config->getModel().empty() ? nullptr : newString(config->getModel()),
                            "Model is null");
        } else if (key == "rightHandDrive") {
            value = CFRetain(config->isRightHandDrive() ? kCFBooleanTrue : kCFBooleanFalse);
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "copyRequiredProperty", status);
        CFReleaseNullSafe(value);
        value = nullptr;
    }
    return value;
}

CFArrayRef CarPlayServerCallbacks::copyBluetoothIDs()
{
    return buildValue<CFMutableArrayRef>("copyBluetoothIDs", []() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        const std::string ids = config ? config->getBluetoothIDs() : std::string();
        if (ids.size() < kBluetoothAddressLength) {
            CPLOG(kLogLevelWarning, "%s : Bluetooth IDs are not exist or too short!!!(%s).\n", "copyBluetoothIDs",
                  LogFactory::getSecuredString(ids).c_str());
            return nullptr;
        }
        CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        for (const std::string& piece : splitIDs(ids)) {
            if (piece.size() != kBluetoothAddressLength) {
                CPLOG(kLogLevelWarning, "%s : Bluetooth ID's length isn't matched(%s - length = %zu)\n",
                      "copyBluetoothIDs", LogFactory::getSecuredString(piece).c_str(), piece.size());
                continue;
            }
            CFStringRef string = newString(piece);
            CFArrayAppendValue(array, string);
            CFRelease(string);
            CPLOG(kLogLevelVerbose, "%s : Bluetooth ID(%s)", "copyBluetoothIDs",
                  LogFactory::getSecuredString(piece).c_str());
        }
        if (CFArrayGetCount(array) == 0) {
            CFRelease(array);
            return nullptr;
        }
        return array;
    });
}

namespace {

const AudioEntry kAudioFormatEntries[] = {
    {100, "compatibility", &CarPlayAudioConfig::getMainCompatibility, "Main Audio - Compatibility", false},
    {101, "compatibility", &CarPlayAudioConfig::getAltCompatibility, "Alt Audio - Compatibility", false},
    {100, "alert", &CarPlayAudioConfig::getMainAlert, "Main Audio - Alert", false},
    {100, "default", &CarPlayAudioConfig::getMainDefault, "Main Audio - Default", false},
    {100, "media", &CarPlayAudioConfig::getMainMedia, "Main Audio - Media", false},
    {100, "telephony", &CarPlayAudioConfig::getMainTelephony, "Main Audio - Telephony", false},
    {100, "speechRecognition", &CarPlayAudioConfig::getMainSpeechRecognition, "Main Audio - SpeechRecognition", false},
    {101, "default", &CarPlayAudioConfig::getAltDefault, "Alt Audio - Default", false},
};

const AudioEntry kAudioLatencyEntries[] = {
    {100, "compatibility", &CarPlayAudioConfig::getMainCompatibility, "Main Audio - Compatibility", false},
    {100, "default", &CarPlayAudioConfig::getMainDefault, "Main Audio - Default", false},
    {100, "media", &CarPlayAudioConfig::getMainMedia, "Main Audio - Media", true},
    {100, "telephony", &CarPlayAudioConfig::getMainTelephony, "Main Audio - Telephony", false},
    {100, "speechRecognition", &CarPlayAudioConfig::getMainSpeechRecognition, "Main Audio - SpeechRecognition", false},
    {100, "alert", &CarPlayAudioConfig::getMainAlert, "Main Audio - Alert", true},
    {101, "compatibility", &CarPlayAudioConfig::getAltCompatibility, "Alt Audio - Compatibility", false},
    {101, "default", &CarPlayAudioConfig::getAltDefault, "Alt Audio - Default", true},
};

const AudioEntry kMainHighMedia = {102, "media", &CarPlayAudioConfig::getMainHighMedia, "Main High Audio - Media",
                                   true};

// Fills one array from the audio configuration, entry by entry, with the high-media entry of a
// wireless head unit last.
template <size_t N, typename Add>
CFArrayRef copyAudioArray(const char* function, const AudioEntry (&entries)[N], const char* failurePrefix, Add add)
{
    return buildValue<CFMutableArrayRef>(function, [&]() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        std::shared_ptr<CarPlayAudioConfig> audio = config ? config->getAudioConfig() : nullptr;
        if (!audio) {
            PAVANE_RAISE(kNotPreparedErr, "audioConfig is null");
        }
        CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        try {
            auto addEntry = [&](const AudioEntry& entry) {
                std::shared_ptr<CarPlayAudioParams> params = (audio.get()->*entry.params)();
                if (!params) {
                    PAVANE_RAISE_FORMAT(kParamErr, "%s returns null", entry.name);
                }
                const OSStatus status = add(array, entry, *params);
                if (status != kNoErr) {
                    PAVANE_RAISE_FORMAT(status, "%s%s", failurePrefix, entry.name);
                }
            };
            for (const AudioEntry& entry : entries) {
                addEntry(entry);
            }
            if (config->isWirelessCarPlay()) {
                if (!audio->getMainHighMedia()) {
                    PAVANE_RAISE(kParamErr, "getMainHighMedia returns null");
                }
                addEntry(kMainHighMedia);
            }
        } catch (...) {
            CFRelease(array);
            throw;
        }
        return array;
    });
}

} // namespace

CFArrayRef CarPlayServerCallbacks::copyAudioFormats()
{
    return copyAudioArray("copyAudioFormats", kAudioFormatEntries, "Add format failed: ",
                          [](CFMutableArrayRef array, const AudioEntry& entry, const CarPlayAudioParams& params) {
                              return AirPlayInfoArrayAddAudioFormat(array, entry.streamType, CFSTR(entry.audioType),
                                                                    params.getInputFormat(), params.getOutputFormat());
                          });
}

CFArrayRef CarPlayServerCallbacks::copyAudioLatencies()
{
    return copyAudioArray("copyAudioLatencies", kAudioLatencyEntries, "Add latency failed: ",
                          [](CFMutableArrayRef array, const AudioEntry& entry, const CarPlayAudioParams& params) {
                              return AirPlayInfoArrayAddAudioLatency(array, entry.streamType, CFSTR(entry.audioType),
                                                                     0, 0, 0,
                                                                     entry.outputOnly ? 0 : params.getInputLatency(),
                                                                     params.getOutputLatency());
                          });
}

CFStringRef CarPlayServerCallbacks::copyDeviceID()
{
    return buildValue<CFStringRef>("copyDeviceID", []() -> CFStringRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config) {
            return nullptr;
        }
        const std::string deviceID = config->getDeviceID();
        if (!deviceID.empty()) {
            if (deviceID.size() != kBluetoothAddressLength) {
                PAVANE_RAISE_FORMAT(kSizeErr, "Device ID's length is invalid (%s:%lu)",
                                    LogFactory::getSecuredString(deviceID).c_str(),
                                    static_cast<unsigned long>(deviceID.size()));
            }
            CFStringRef string = copyAddressString(deviceID);
            CPLOG(kLogLevelInfo, "%s: Device ID = %s (from Device ID)", "copyDeviceID",
                  LogFactory::getSecuredString(textOf(string)).c_str());
            return string;
        }
        const std::string ids = config->getBluetoothIDs();
        if (ids.empty()) {
            CPLOG(kLogLevelWarning, "%s : No Device ID and Bluetooth IDs", "copyDeviceID");
            return nullptr;
        }
        if (ids.size() < kBluetoothAddressLength) {
            PAVANE_RAISE_FORMAT(kSizeErr, "Bluetooth ID's length is invalid (%s:%lu)",
                                LogFactory::getSecuredString(ids).c_str(), static_cast<unsigned long>(ids.size()));
        }
        size_t begin = 0;
        while (begin < ids.size()) {
            const size_t foundPos = ids.find(';', begin);
            const std::string piece = ids.substr(begin, foundPos == std::string::npos ? std::string::npos
                                                                                       : foundPos - begin);
            if (piece.size() >= kBluetoothAddressLength) {
                CFStringRef string = copyAddressString(piece);
                CPLOG(kLogLevelInfo, "%s: Device ID = %s (from Bluetooth ID)", "copyDeviceID",
                      LogFactory::getSecuredString(textOf(string)).c_str());
                return string;
            }
            CPLOG(kLogLevelWarning, "%s : Bluetooth ID's length isn't matched(%s - length = %zu)\n", "copyDeviceID",
                  LogFactory::getSecuredString(piece).c_str(), piece.size());
            if (foundPos == std::string::npos) {
                PAVANE_RAISE(kSizeErr, "foundPos == std::string::npos");
            }
            begin = foundPos + 1;
        }
        CPLOG(kLogLevelWarning, "%s : Not found Device ID in Bluetooth IDs", "copyDeviceID");
        PAVANE_RAISE_SILENT(kNotFoundErr, "Not found Device ID in Bluetooth IDs");
    });
}

CFArrayRef CarPlayServerCallbacks::copyDisplays()
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    CFArrayRef result = buildValue<CFMutableArrayRef>("copyDisplays", [&]() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        std::shared_ptr<CarPlayHIDConfig> hid = config ? config->getHIDConfig() : nullptr;
        std::shared_ptr<CarPlayDisplayConfig> display = config ? config->getMainDisplayConfig() : nullptr;
        if (!hid || !display) {
            PAVANE_RAISE(kNotPreparedErr, "display or HID configuration is null");
        }
        uint32_t features = 0;
        features |= hid->hasKnob() ? 2u : 0u;
        features |= hid->hasLoFiTouchScreen() ? 4u : 0u;
        features |= hid->hasHiFiTouchScreen() ? 8u : 0u;
        features |= hid->hasTouchpad() ? 16u : 0u;
        if (features == 0) {
            PAVANE_RAISE(kNoResourcesErr, "No display features");
        }
        if (auto listener = manager->getScreenStreamListener()) {
            const uint32_t width = listener->getWidthPixels(session);
            CPLOG(kLogLevelInfo, "%s getwidthpixel = %d ", "copyDisplays", static_cast<int>(width));
            const uint32_t height = listener->getHeightPixels(session);
            CPLOG(kLogLevelInfo, "%s getheightpixel = %d ", "copyDisplays", static_cast<int>(height));
            const uint32_t widthPhysical = listener->getWidthPhysical(session);
            CPLOG(kLogLevelInfo, "%s getwidthPhysical = %d ", "copyDisplays", static_cast<int>(widthPhysical));
            const uint32_t heightPhysical = listener->getHeightPhysical(session);
            CPLOG(kLogLevelInfo, "%s getheightPhysical = %d ", "copyDisplays", static_cast<int>(heightPhysical));
            // Written into the stored display, so that every later reader (the video window
            // of the plug-in) sees the same geometry as the phone.
            if (width != 0) {
                display->setWidthPixels(width);
            }
            if (height != 0) {
                display->setHeightPixels(height);
            }
            if (widthPhysical != 0) {
                display->setWidthPhysical(widthPhysical);
            }
            if (heightPhysical != 0) {
                display->setHeightPhysical(heightPhysical);
            }
        }
        CFStringRef displayID = newString(display->getUUID());
        CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        const OSStatus status = AirPlayInfoArrayAddScreenDisplay(
            array, displayID, features, display->getPrimaryInputDevice(), display->getMaxFPS(),
            display->getWidthPixels(), display->getHeightPixels(), display->getWidthPhysical(),
            display->getHeightPhysical());
        CFRelease(displayID);
        if (status != kNoErr) {
            CFRelease(array);
            PAVANE_RAISE(status, "AirPlayInfoArrayAddScreenDisplay failed");
        }
        return array;
    });
    manager->releaseAirPlaySessionNullSafe(session);
    return result;
}

CFArrayRef CarPlayServerCallbacks::copyHIDDevices()
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    AirPlayReceiverSessionRef session = manager->getAirPlaySession();
    CFArrayRef result = buildValue<CFMutableArrayRef>("copyHIDDevices", [&]() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        std::shared_ptr<CarPlayHIDConfig> hid = config ? config->getHIDConfig() : nullptr;
        if (!hid) {
            PAVANE_RAISE(kNotPreparedErr, "hidConfig is null");
        }
        std::shared_ptr<CarPlayDisplayConfig> display = config->getMainDisplayConfig();
        CFStringRef displayID = nullptr;
        if (display && !display->getUUID().empty()) {
            displayID = newString(display->getUUID());
        } else {
            CPLOG(kLogLevelWarning, "%s: displayUUID is empty", "copyHIDDevices");
        }
        const bool hasTouchScreen = hid->hasHiFiTouchScreen() || hid->hasLoFiTouchScreen();
        if (auto listener = manager->getScreenStreamListener()) {
            const std::vector<uint8_t> descriptor = listener->getTouchScreenHIDDescriptor(session);
            CPLOG(kLogLevelInfo, "%s tempDescriptor set ", "copyHIDDevices");
            if (!descriptor.empty() && hid->getTouchScreen()) {
                hid->getTouchScreen()->setDescriptor(descriptor);
            }
        }
        const struct {
            bool present;
            std::shared_ptr<CarPlayHIDInfo> info;
            const char* name;
            const char* failure;
        } kDevices[] = {
            {hasTouchScreen, hid->getTouchScreen(), "Touch Screen", "Touch Screen"},
            {hid->hasKnob(), hid->getKnob(), "Knob Device", "Knob"},
            {hid->hasButton(), hid->getButton(), "Button Device", "Button"},
            {hid->hasTelephony(), hid->getTelephony(), "Telephony Device", "Telephony"},
            {hid->hasTouchpad(), hid->getTouchpad(), "Touchpad Device", "Touchpad"},
            {hid->hasHumanPresence(), hid->getHumanPresence(), "Human Presence", "Human Presence"},
        };
        CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        for (const auto& device : kDevices) {
            if (!device.present || !device.info) {
                continue;
            }
            const std::vector<uint8_t> descriptor = device.info->getDescriptor();
            const OSStatus status = AirPlayInfoArrayAddHIDDevice(
                array, device.info->getDeviceUID(), device.name, device.info->getVendorID(),
                device.info->getProductID(), device.info->getCountryCode(), descriptor.data(), descriptor.size(),
                displayID);
            if (status != kNoErr) {
                CFRelease(array);
                CFReleaseNullSafe(displayID);
                PAVANE_RAISE_FORMAT(status, "Add HID device failed: %s", device.failure);
            }
        }
        CFReleaseNullSafe(displayID);
        return array;
    });
    manager->releaseAirPlaySessionNullSafe(session);
    return result;
}

CFArrayRef CarPlayServerCallbacks::copyExtendedFeatures()
{
    return buildValue<CFMutableArrayRef>("copyExtendedFeatures", []() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        if (array == nullptr) {
            PAVANE_RAISE(kNoMemoryErr, "CFArrayCreateMutable failed");
        }
        if (config && config->getEnhancedRequestCarUI()) {
            CFArrayAppendValue(array, CFSTR("enhancedRequestCarUI"));
        }
        if (config && config->isWirelessCarPlay()) {
            CFArrayAppendValue(array, CFSTR("vocoderInfo"));
        }
        if (CFArrayGetCount(array) == 0) {
            CFRelease(array);
            CPLOG(kLogLevelWarning, "%s: extendedFeatures is empty", "copyExtendedFeatures");
            return nullptr;
        }
        return array;
    });
}

CFArrayRef CarPlayServerCallbacks::copyLimitedUIElements()
{
    return buildValue<CFMutableArrayRef>("copyLimitedUIElements", []() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config || config->getLimitedUI() == 0) {
            return nullptr;
        }
        static const char* const kElements[] = {"softKeyboard", "softPhoneKeypad", "nonMusicLists", "musicLists",
                                                "japanMaps"};
        CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        if (array == nullptr) {
            PAVANE_RAISE(kUnsupportedErr, "CFArrayCreateMutable failed");
        }
        const uint32_t bits = config->getLimitedUIElements();
        for (uint32_t bit = 2; bit <= 6; ++bit) {
            if ((bits & (1u << bit)) != 0) {
                CFArrayAppendValue(array, CFSTR(kElements[bit - 2]));
            }
        }
        return array;
    });
}

CFStringRef CarPlayServerCallbacks::copyOEMIconLabel()
{
    return buildValue<CFStringRef>("copyOEMIconLabel", []() -> CFStringRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config || !config->isOemIconVisible()) {
            return nullptr;
        }
        std::string label = config->getOemIconLabel();
        CPLOG(kLogLevelVerbose, "%s(%s)\n", "copyOEMIconLabel", label.c_str());
        if (label.empty()) {
            CPLOG(kLogLevelInfo,
                  "OemIconLabel is not set. Please set oemIconLabel. Default Value(ZORV) will used.\n");
            label = "ZORV";
        }
        CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, label.c_str(), kCFStringEncodingUTF8);
        if (string == nullptr) {
            PAVANE_RAISE(kNoMemoryErr, "CFStringCreateWithCString failed");
        }
        return string;
    });
}

CFDataRef CarPlayServerCallbacks::copyOEMIcon()
{
    return buildValue<CFDataRef>("copyOEMIcon", []() -> CFDataRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config || !config->isOemIconVisible()) {
            CPLOG(kLogLevelVerbose, "%s: OEM Icon is not visible\n", "copyOEMIcon");
            return nullptr;
        }
        if (config->getOemIcon().empty()) {
            PAVANE_RAISE(kUnsupportedErr, "oemIconFilePath is empty");
        }
        OSStatus status = kNoErr;
        CFDataRef data = CFDataCreateWithFilePath(config->getOemIcon().c_str(), &status);
        if (status != kNoErr) {
            CFReleaseNullSafe(data);
            PAVANE_RAISE(status, "CFDataCreateWithFilePath failed");
        }
        if (data == nullptr) {
            PAVANE_RAISE(kUnsupportedErr, "oemIcon is null");
        }
        return data;
    });
}

CFArrayRef CarPlayServerCallbacks::copyOEMIcons()
{
    return buildValue<CFMutableArrayRef>("copyOEMIcons", []() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config || !config->isOemIconVisible()) {
            CPLOG(kLogLevelVerbose, "%s: OEM Icons are not visible\n", "copyOEMIcons");
            return nullptr;
        }
        CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        if (array == nullptr) {
            PAVANE_RAISE(kNoMemoryErr, "CFArrayCreateMutable failed");
        }
        for (const CarPlayOemIcons& icon : config->getOemIcons()) {
            OSStatus status = kNoErr;
            CFDataRef data = CFDataCreateWithFilePath(icon.getFilePath().c_str(), &status);
            if (status != kNoErr || data == nullptr) {
                CFReleaseNullSafe(data);
                continue;
            }
            CFMutableDictionaryRef entry = newDictionary();
            setOwned(entry, "widthPixels", CFNumberCreateInt64(icon.getWidthPixels()));
            setOwned(entry, "heightPixels", CFNumberCreateInt64(icon.getHeightPixels()));
            CFDictionarySetValue(entry, CFSTR("prerendered"), icon.isPrerendered() ? kCFBooleanTrue : kCFBooleanFalse);
            setOwned(entry, "imageData", data);
            CFArrayAppendValue(array, entry);
            CFRelease(entry);
        }
        if (CFArrayGetCount(array) == 0) {
            CFRelease(array);
            return nullptr;
        }
        CPLOG(kLogLevelVerbose, "%s succeeded\n", "copyOEMIcons");
        return array;
    });
}

CFDictionaryRef CarPlayServerCallbacks::copyVehicleInformation()
{
    return buildValue<CFMutableDictionaryRef>("copyVehicleInformation", []() -> CFMutableDictionaryRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        std::shared_ptr<CarPlayVehicleInformation> information = config ? config->getVehicleInformation() : nullptr;
        if (!information) {
            return nullptr;
        }
        CFMutableDictionaryRef result = newDictionary();
        try {
            auto addActive = [&](const char* key, bool active) {
                CFMutableDictionaryRef part = newDictionary();
                CFDictionarySetValue(part, CFSTR("active"), active ? kCFBooleanTrue : kCFBooleanFalse);
                setOwned(result, key, part);
            };
            if (auto toll = information->getElectricTollCollect()) {
                addActive("ElectronicTollCollection", toll->isActive());
            }
            if (auto aided = information->getNavigationAidDriving()) {
                addActive("NavigationAidedDriving", aided->isActive());
            }
            if (auto preferences = information->getUserPreferences()) {
                std::shared_ptr<CarPlayHIDConfig> hid = config->getHIDConfig();
                if (!hid) {
                    PAVANE_RAISE(kUnsupportedErr, "hidConfig is null");
                }
                if (!hid->hasTouchpad()) {
                    PAVANE_RAISE(kUnsupportedErr, "hidConfig->hasTouchpad == false");
                }
                CFMutableDictionaryRef touchpad = newDictionary();
                if (auto settings = preferences->getTouchpadSettings()) {
                    const double sensitivity = settings->getTouchpadSensitivity();
                    setOwned(touchpad, "touchpadSensitivity",
                             CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &sensitivity));
                    if (settings->getHapticFeedbackTypes() != 0) {
                        setOwned(touchpad, "supportedHapticFeedbackTypes",
                                 CFNumberCreateInt64(static_cast<int64_t>(settings->getHapticFeedbackTypes())));
                    }
                }
                CFMutableDictionaryRef user = newDictionary();
                setOwned(user, "touchpadSettings", touchpad);
                setOwned(result, "userPreferences", user);
            }
        } catch (...) {
            CFRelease(result);
            throw;
        }
        CPLOG(kLogLevelTrace, "vehicleInformation : %ld entries\n", static_cast<long>(CFDictionaryGetCount(result)));
        if (CFDictionaryGetCount(result) == 0) {
            CFRelease(result);
            return nullptr;
        }
        return result;
    });
}

OSStatus CarPlayServerCallbacks::handleSetProperty(AirPlayReceiverServerRef, CFStringRef property, CFTypeRef,
                                                   CFTypeRef value, void*)
{
    OSStatus status = kUnknownErr;
    try {
        const std::string key = textOf(property);
        CPLOG(kLogLevelInfo, "%s: inProperty = %s\n", "handleSetProperty", key.c_str());
        if (key != "model") {
            PAVANE_RAISE(kUnsupportedErr, "Unknown inProperty");
        }
        if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) {
            PAVANE_RAISE(kUnsupportedErr, "model is not a string");
        }
        CarPlayContextManager::getInstance()->setClientModel(textOf(value));
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleSetProperty", status);
    }
    return status;
}

// ---- Server control and sessions ----

OSStatus CarPlayServerCallbacks::handleControl(AirPlayReceiverServerRef server, CFStringRef command, CFTypeRef,
                                               CFDictionaryRef, CFDictionaryRef*, void* context)
{
    OSStatus status = kUnknownErr;
    try {
        if (context == nullptr) {
            PAVANE_RAISE(kParamErr, "inContext is null");
        }
        const std::string name = textOf(command);
        CPLOG(kLogLevelInfo, "%s: inCommand = %s\n", "handleControl", name.c_str());
        std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
        if (name == "startServer") {
            auto listener = manager->getSessionListener();
            if (listener && listener->onServerStarted(server) != 0) {
                CPLOG(kLogLevelWarning, "%s: onServerStarted failed\n", "handleControl");
            }
            IAP2overCarPlayManager::handleIAP2Init(nullptr);
            manager->getAudioControl()->handleServerStarted(context);
            manager->getScreenControl()->handleServerStarted(context);
        } else if (name == "stopServer") {
            manager->getAudioControl()->handleServerStopped(context);
            manager->getScreenControl()->handleServerStopped(context);
            auto listener = manager->getSessionListener();
            if (listener && listener->onServerStopped(server) != 0) {
                CPLOG(kLogLevelWarning, "%s: onServerStopped failed\n", "handleControl");
            }
        } else {
            PAVANE_RAISE(kUnsupportedErr, "Unknown inCommand");
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleControl", status);
    }
    return status;
}

void CarPlayServerCallbacks::handleSessionCreated(AirPlayReceiverServerRef, AirPlayReceiverSessionRef session,
                                                  void* context)
{
    CPLOG(kLogLevelWarning, "AirPlay session created\n");
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    manager->setAirPlaySession(session);
    CarPlaySessionCallbacks::registerDelegate(session, context);
    manager->setInSessionController(manager->getInConnectController());
    manager->releaseInConnectController();
    auto listener = manager->getSessionListener();
    if (listener && listener->onSessionCreated(session) != 0) {
        CPLOG(kLogLevelWarning, "%s: onSessionCreated failed\n", "handleSessionCreated");
    }
    manager->getScreenControl()->handleSessionCreated(context);
    manager->getAudioControl()->handleSessionCreated(context);
}

void CarPlayServerCallbacks::handleSessionFailed(AirPlayReceiverServerRef server, OSStatus reason, void*)
{
    CPLOG(kLogLevelError, "%s called(inReason = %#m)\n", "handleSessionFailed", reason);
    auto listener = CarPlayContextManager::getInstance()->getSessionListener();
    if (listener && listener->onSessionFailed(server) != 0) {
        CPLOG(kLogLevelWarning, "%s: onSessionFailed failed\n", "handleSessionFailed");
    }
}

// ---- Wireless controllers ----

void CarPlayServerCallbacks::handleControlClientEvent(CarPlayControlClientRef client, CarPlayControlClientEvent event,
                                                      void* eventInfo, void*)
{
    auto* controller = static_cast<CarPlayControllerRef>(eventInfo);
    const uint32_t code = static_cast<uint32_t>(event);
    CPLOG(kLogLevelInfo, "%s: Event received. Controller [%p], inEvent [%s]\n", "handleControlClientEvent",
          static_cast<void*>(controller), controlClientEventName(code));
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    if (event == kCarPlayControlClientEvent_Stopped) {
        CPLOG(kLogLevelInfo, "%s: Stop event received !!!\n", "handleControlClientEvent");
        manager->clearControlClientMap();
        return;
    }
    if (event != kCarPlayControlClientEvent_AddOrUpdateController &&
        event != kCarPlayControlClientEvent_RemoveController) {
        CPLOG(kLogLevelWarning, "%s: Event type %u (Unknown event) received\n", "handleControlClientEvent", code);
        return;
    }
    std::string name;
    std::string address;
    if (controller != nullptr) {
        OSStatus status = kNoErr;
        CFStringRef nameString = CarPlayControllerCopyName(controller, &status);
        name = textOf(nameString);
        CFReleaseNullSafe(nameString);
        uint8_t mac[6];
        if (CarPlayControllerGetBluetoothMacAddress(controller, mac) == kNoErr) {
            address = addressText(mac);
        }
    }
    auto listener = manager->getSessionListener();
    if (event == kCarPlayControlClientEvent_AddOrUpdateController) {
        CPLOG(kLogLevelInfo, "%s: Add/Update event received - '%s(%s)'\n", "handleControlClientEvent",
              LogFactory::getSecuredString(name).c_str(), LogFactory::getSecuredString(address).c_str());
        char interfaceName[64] = "";
        if (controller == nullptr ||
            CarPlayControllerGetInterfaceName(controller, interfaceName, sizeof interfaceName) != kNoErr) {
            CPLOG(kLogLevelWarning, "%s: This controller is already removed.\n", "handleControlClientEvent");
            return;
        }
        OSStatus status = kNoErr;
        CFStringRef version = CarPlayControllerCopySourceVersion(controller, &status);
        const std::string sourceVersion = textOf(version);
        CFReleaseNullSafe(version);
        auto object =
            std::make_shared<CarPlayControlClientImp>(client, controller, name, address, sourceVersion, interfaceName);
        if (!manager->addUpdateController(object)) {
            CPLOG(kLogLevelWarning, "%s: addUpdateController() failed\n", "handleControlClientEvent");
            return;
        }
        const int result = listener ? listener->onControlClientEvent(object, 0) : 0;
        CPLOG(kLogLevelVerbose, "%s: onControlClientEvent return (result=%d)\n", "handleControlClientEvent", result);
        return;
    }
    CPLOG(kLogLevelInfo, "%s: Remove event received - '%s(%s)'\n", "handleControlClientEvent",
          LogFactory::getSecuredString(name).c_str(), LogFactory::getSecuredString(address).c_str());
    std::shared_ptr<CarPlayControlClientImp> removed = manager->removeController(address, controller);
    if (!removed) {
        CPLOG(kLogLevelWarning, "%s: removeController() failed\n", "handleControlClientEvent");
        return;
    }
    const int result = listener ? listener->onControlClientEvent(removed, 1) : 0;
    CPLOG(kLogLevelVerbose, "%s: onControlClientEvent return (result=%d)\n", "handleControlClientEvent", result);
}

int CarPlayServerCallbacks::isControlClientWireless(CarPlayControllerRef controller)
{
    OSStatus status = kUnknownErr;
    int result = -1;
    try {
        if (controller == nullptr) {
            throw OSStatusError(__LINE__, kParamErr, "inController is null");
        }
        char interfaceName[64] = "";
        if (CarPlayControllerGetInterfaceName(controller, interfaceName, sizeof interfaceName) != kNoErr) {
            CPLOG(kLogLevelVerbose, "%s: This interface is wireless but inactive status.\n", __func__);
            result = 1;
            throw OSStatusError(__LINE__, kNotFoundErr, 1, "%s", "ifName is unreadable");
        }
        if (interfaceName[0] == '\0') {
            throw OSStatusError(__LINE__, kUnknownErr, "ifName is empty");
        }
        if (std::strcmp(interfaceName, "ncm0") == 0) {
            CPLOG(kLogLevelVerbose, "%s: This interface(%s) is wired.\n", __func__, interfaceName);
            result = 0;
        } else {
            CPLOG(kLogLevelVerbose, "%s: This interface(%s) is wireless.\n", __func__, interfaceName);
            result = 1;
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, __func__, status);
    }
    return result;
}
