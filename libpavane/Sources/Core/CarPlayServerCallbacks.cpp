// The AirPlay server's delegate: the properties it copies for the phone and the ones it sets.

#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"

#include "libpavane/Sources/Core/CFHolder.h"
#include "libpavane/Sources/Core/CFText.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/LogUtils.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Utilities.h"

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

// Runs a builder's body under the framework's error convention: a raised error answers null
// (the body's holders have released what it had built).
template <typename Result, typename Body>
Result buildValue(const char* function, Body body)
{
    OSStatus status = kUnknownErr;
    try {
        return body();
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, function, status);
    }
    return nullptr;
}

// A property the phone may copy: how its value is built from the configuration and the error text
// when the configuration gives none (null: the property always has a value).
struct PropertyRow {
    const char* key;
    CFTypeRef (*copy)(const CarPlayHUProperty& config);
    const char* missing;
};

template <size_t N>
const PropertyRow* findProperty(const PropertyRow (&rows)[N], const std::string& key)
{
    for (const PropertyRow& row : rows) {
        if (key == row.key) {
            return &row;
        }
    }
    return nullptr;
}

// The row's value; where the configuration gives none, the row's error is raised, reported
// quietly: a phone asks for properties that a head unit need not have.
CFTypeRef copyProperty(const PropertyRow& row, const CarPlayHUProperty& config)
{
    CFTypeRef value = row.copy(config);
    if (value == nullptr && row.missing != nullptr) {
        PAVANE_RAISE_SILENT(kUnsupportedErr, row.missing);
    }
    return value;
}

CFTypeRef copyBoolean(bool value)
{
    return CFRetain(value ? kCFBooleanTrue : kCFBooleanFalse);
}

CFTypeRef copyRetainedTriState(int32_t value)
{
    CFTypeRef constant = copyTriStateBoolean(value);
    return constant == nullptr ? nullptr : CFRetain(constant);
}

// A text of the configuration; an empty one is no value.
CFTypeRef copyNonEmptyString(const std::string& text)
{
    return text.empty() ? nullptr : newString(text);
}

struct AudioEntry {
    int32_t streamType;
    const char* audioType;
    std::shared_ptr<CarPlayAudioParams> (CarPlayAudioConfig::*params)() const;
    const char* name;
    bool outputOnly; // latencies: the input latency is reported as 0
};

} // namespace

// ---- Properties ----

CFTypeRef CarPlayServerCallbacks::handleCopyProperty(AirPlayReceiverServerRef, CFStringRef property, CFTypeRef,
                                                     OSStatus* outErr, void*)
{
    OSStatus status = kUnknownErr;
    CFHolder<CFTypeRef> value;
    try {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config) {
            PAVANE_RAISE(kStateErr, "HU Property is not configured");
        }
        const std::string key = textOf(property);
        CPLOG(kLogLevelInfo, "%s: inProperty = %s\n", "handleCopyProperty", key.c_str());
        value.reset(copyRequiredProperty(property));
        if (!value) {
            static const PropertyRow kOptional[] = {
                {"bluetoothIDs", [](const CarPlayHUProperty&) -> CFTypeRef { return copyBluetoothIDs(); },
                 "bluetoothIDs value is null"},
                {"extendedFeatures", [](const CarPlayHUProperty&) -> CFTypeRef { return copyExtendedFeatures(); },
                 "extendedFeatures value is null"},
                {"nightMode", [](const CarPlayHUProperty& c) { return copyRetainedTriState(c.getNightMode()); },
                 "nightMode value is null"},
                {"appearanceDefault",
                 [](const CarPlayHUProperty& c) -> CFTypeRef {
                     return c.getAppearanceDefault() == 1 ? newString("automatic") : nullptr;
                 },
                 "appearanceDefault value is null"},
                {"limitedUI", [](const CarPlayHUProperty& c) { return copyRetainedTriState(c.getLimitedUI()); },
                 "limitedUI value is null"},
                {"limitedUIElements", [](const CarPlayHUProperty&) -> CFTypeRef { return copyLimitedUIElements(); },
                 "limitedUIElements value is null"},
                {"oemIconVisible", [](const CarPlayHUProperty& c) { return copyBoolean(c.isOemIconVisible()); },
                 nullptr},
                {"oemIconLabel", [](const CarPlayHUProperty&) -> CFTypeRef { return copyOEMIconLabel(); },
                 "oemIconLabel value is null"},
                {"oemIcons", [](const CarPlayHUProperty&) -> CFTypeRef { return copyOEMIcons(); },
                 "oemIcons value is null"},
                {"oemIcon", [](const CarPlayHUProperty&) -> CFTypeRef { return copyOEMIcon(); },
                 "oemIcon value is null"},
                {"clientOSBuildVersionMin",
                 [](const CarPlayHUProperty& c) { return copyNonEmptyString(c.getClientOsBuildVersionMin()); },
                 "clientOSBuildVersionMin value is null"},
                {"vehicleInformation", [](const CarPlayHUProperty&) -> CFTypeRef { return copyVehicleInformation(); },
                 "vehicleInformation value is null"},
            };
            const PropertyRow* row = findProperty(kOptional, key);
            if (row == nullptr) {
                PAVANE_RAISE_SILENT(kUnsupportedErr, "Unknown inProperty");
            }
            value.reset(copyProperty(*row, *config));
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleCopyProperty", status);
        value.reset();
    }
    if (outErr != nullptr) {
        *outErr = status;
    }
    return value.release();
}

CFTypeRef CarPlayServerCallbacks::copyRequiredProperty(CFStringRef property)
{
    OSStatus status = kUnknownErr;
    CFHolder<CFTypeRef> value;
    try {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        if (!config) {
            PAVANE_RAISE(kStateErr, "HU Property is not configured");
        }
        // A key of no row is no error here: the caller looks it up among the optional properties.
        static const PropertyRow kRequired[] = {
            {"audioFormats", [](const CarPlayHUProperty&) -> CFTypeRef { return copyAudioFormats(); },
             "copyAudioFormats failed"},
            {"audioLatencies", [](const CarPlayHUProperty&) -> CFTypeRef { return copyAudioLatencies(); },
             "copyAudioLatencies failed"},
            {"deviceID", [](const CarPlayHUProperty&) -> CFTypeRef { return copyDeviceID(); }, "copyDeviceID failed"},
            {"displays", [](const CarPlayHUProperty&) -> CFTypeRef { return copyDisplays(); }, "copyDisplays failed"},
            {"hidDevices", [](const CarPlayHUProperty&) -> CFTypeRef { return copyHIDDevices(); },
             "copyHIDDevices failed"},
            {"manufacturer", [](const CarPlayHUProperty& c) { return copyNonEmptyString(c.getManufacturer()); },
             "Manufacturer is null"},
            {"model", [](const CarPlayHUProperty& c) { return copyNonEmptyString(c.getModel()); }, "Model is null"},
            {"rightHandDrive", [](const CarPlayHUProperty& c) { return copyBoolean(c.isRightHandDrive()); }, nullptr},
        };
        if (const PropertyRow* row = findProperty(kRequired, textOf(property))) {
            value.reset(copyProperty(*row, *config));
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "copyRequiredProperty", status);
        value.reset();
    }
    return value.release();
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
        CFHolder<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        for (const std::string& piece : splitIDs(ids)) {
            if (piece.size() != kBluetoothAddressLength) {
                CPLOG(kLogLevelWarning, "%s : Bluetooth ID's length isn't matched(%s - length = %zu)\n",
                      "copyBluetoothIDs", LogFactory::getSecuredString(piece).c_str(), piece.size());
                continue;
            }
            const CFHolder<CFStringRef> string(newString(piece));
            CFArrayAppendValue(array.get(), string.get());
            CPLOG(kLogLevelVerbose, "%s : Bluetooth ID(%s)", "copyBluetoothIDs",
                  LogFactory::getSecuredString(piece).c_str());
        }
        if (CFArrayGetCount(array.get()) == 0) {
            return nullptr;
        }
        return array.release();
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
        CFHolder<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        auto addEntry = [&](const AudioEntry& entry) {
            std::shared_ptr<CarPlayAudioParams> params = (audio.get()->*entry.params)();
            if (!params) {
                PAVANE_RAISE_FORMAT(kParamErr, "%s returns null", entry.name);
            }
            const OSStatus status = add(array.get(), entry, *params);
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
        return array.release();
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
        CFHolder<CFStringRef> displayID(newString(display->getUUID()));
        CFHolder<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        const OSStatus status = AirPlayInfoArrayAddScreenDisplay(
            array.get(), displayID.get(), features, display->getPrimaryInputDevice(), display->getMaxFPS(),
            display->getWidthPixels(), display->getHeightPixels(), display->getWidthPhysical(),
            display->getHeightPhysical());
        displayID.reset();
        if (status != kNoErr) {
            PAVANE_RAISE(status, "AirPlayInfoArrayAddScreenDisplay failed");
        }
        return array.release();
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
        CFHolder<CFStringRef> displayID;
        if (display && !display->getUUID().empty()) {
            displayID.reset(newString(display->getUUID()));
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
        CFHolder<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        for (const auto& device : kDevices) {
            if (!device.present || !device.info) {
                continue;
            }
            const std::vector<uint8_t> descriptor = device.info->getDescriptor();
            const OSStatus status = AirPlayInfoArrayAddHIDDevice(
                array.get(), device.info->getDeviceUID(), device.name, device.info->getVendorID(),
                device.info->getProductID(), device.info->getCountryCode(), descriptor.data(), descriptor.size(),
                displayID.get());
            if (status != kNoErr) {
                PAVANE_RAISE_FORMAT(status, "Add HID device failed: %s", device.failure);
            }
        }
        return array.release();
    });
    manager->releaseAirPlaySessionNullSafe(session);
    return result;
}

CFArrayRef CarPlayServerCallbacks::copyExtendedFeatures()
{
    return buildValue<CFMutableArrayRef>("copyExtendedFeatures", []() -> CFMutableArrayRef {
        std::shared_ptr<CarPlayHUProperty> config = configuredProperty();
        CFHolder<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        if (!array) {
            PAVANE_RAISE(kNoMemoryErr, "CFArrayCreateMutable failed");
        }
        if (config && config->getEnhancedRequestCarUI()) {
            CFArrayAppendValue(array.get(), CFSTR("enhancedRequestCarUI"));
        }
        if (config && config->isWirelessCarPlay()) {
            CFArrayAppendValue(array.get(), CFSTR("vocoderInfo"));
        }
        if (CFArrayGetCount(array.get()) == 0) {
            array.reset();
            CPLOG(kLogLevelWarning, "%s: extendedFeatures is empty", "copyExtendedFeatures");
            return nullptr;
        }
        return array.release();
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
        CFHolder<CFDataRef> data(CFDataCreateWithFilePath(config->getOemIcon().c_str(), &status));
        if (status != kNoErr) {
            PAVANE_RAISE(status, "CFDataCreateWithFilePath failed");
        }
        if (!data) {
            PAVANE_RAISE(kUnsupportedErr, "oemIcon is null");
        }
        return data.release();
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
        CFHolder<CFMutableArrayRef> array(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
        if (!array) {
            PAVANE_RAISE(kNoMemoryErr, "CFArrayCreateMutable failed");
        }
        for (const CarPlayOemIcons& icon : config->getOemIcons()) {
            OSStatus status = kNoErr;
            CFHolder<CFDataRef> data(CFDataCreateWithFilePath(icon.getFilePath().c_str(), &status));
            if (status != kNoErr || !data) {
                continue;
            }
            const CFHolder<CFMutableDictionaryRef> entry(newDictionary());
            setOwned(entry.get(), "widthPixels", CFNumberCreateInt64(icon.getWidthPixels()));
            setOwned(entry.get(), "heightPixels", CFNumberCreateInt64(icon.getHeightPixels()));
            CFDictionarySetValue(entry.get(), CFSTR("prerendered"),
                                 icon.isPrerendered() ? kCFBooleanTrue : kCFBooleanFalse);
            setOwned(entry.get(), "imageData", data.release());
            CFArrayAppendValue(array.get(), entry.get());
        }
        if (CFArrayGetCount(array.get()) == 0) {
            return nullptr;
        }
        CPLOG(kLogLevelVerbose, "%s succeeded\n", "copyOEMIcons");
        return array.release();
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
        CFHolder<CFMutableDictionaryRef> result(newDictionary());
        {
            auto addActive = [&](const char* key, bool active) {
                CFMutableDictionaryRef part = newDictionary();
                CFDictionarySetValue(part, CFSTR("active"), active ? kCFBooleanTrue : kCFBooleanFalse);
                setOwned(result.get(), key, part);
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
                setOwned(result.get(), "userPreferences", user);
            }
        }
        CPLOG(kLogLevelTrace, "vehicleInformation : %ld entries\n",
              static_cast<long>(CFDictionaryGetCount(result.get())));
        if (CFDictionaryGetCount(result.get()) == 0) {
            return nullptr;
        }
        return result.release();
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
