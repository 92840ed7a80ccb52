// The property element: the head unit's Bluetooth properties, their writes and their answers.

#include "vynd/phone/VynPhoneElementProperty.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/Pontilo.h"
#include "vynd/phone/VynPhoneResProperty.h"
#include "vynd/phone/WordTable.h"
#include "vynd/common/JsonInteger.h"

#include <Poco/JSON/Array.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace vyn {

const std::string VynPhoneElementProperty::KEY_BLUETOOTHSTATE = "bluetoothState";
const std::string VynPhoneElementProperty::KEY_BLUETOOTHDISCOVERABLEMODE = "bluetoothDiscoverableMode";
const std::string VynPhoneElementProperty::KEY_BLUETOOTHLIMITEDDISCOVERABLETIMER = "bluetoothLimitedDiscoverableTimer";
const std::string VynPhoneElementProperty::KEY_DISCOVERYDURATION = "discoveryDuration";
const std::string VynPhoneElementProperty::KEY_FACTORYRESETSTATUS = "factoryResetStatus";
const std::string VynPhoneElementProperty::KEY_FRIENDLYNAME = "friendlyName";
const std::string VynPhoneElementProperty::KEY_SINGLEDEVICECOEXMODE = "singleDeviceCoexMode";
const std::string VynPhoneElementProperty::KEY_AUTOMATICRECONNECTSTATUS = "automaticReconnectStatus";
const std::string VynPhoneElementProperty::KEY_AUTOMATICRECONNECTCONF = "automaticReconnectConfiguration";
const std::string VynPhoneElementProperty::KEY_BLUETOOTHDISCOVERABILITYCONFIGURATION =
    "bluetoothDiscoverabilityConfiguration";
const std::string VynPhoneElementProperty::KEY_BLUETOOTHSTATECONFIGURATION = "bluetoothStateConfiguration";
const std::string VynPhoneElementProperty::KEY_SUPPORTEDSERVICESTYPES = "supportedServicesTypes";
const std::string VynPhoneElementProperty::KEY_ECALLISACTIVE = "eCallIsActive";

const int32_t VynPhoneElementProperty::m_discoveryDuration = 10;

namespace {

// The length of the longest start of the UTF-8 text of at most `most` bytes that ends at a
// character's boundary.
std::size_t utf8PrefixLength(const std::string& text, std::size_t most)
{
    if (text.size() <= most) {
        return text.size();
    }
    std::size_t length = most;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

const WordTable<int32_t> kStateWords{
    {VynPhoneElementProperty::kStateOff, "off"},
    {VynPhoneElementProperty::kStateOn, "on"},
    {VynPhoneElementProperty::kStateNotFunctional, "notFunctional"},
    {VynPhoneElementProperty::kStateSwitchingOn, "switchingOn"},
    {VynPhoneElementProperty::kStateSwitchingOff, "switchingOff"},
    {VynPhoneElementProperty::kStateDiagnosisNotAllowed, "diagnosisNotAllowed"},
    {VynPhoneElementProperty::kStateExternalSwitchOnRequested, "externalSwitchOnRequested"},
    {VynPhoneElementProperty::kStateOffEmergencyCall, "offEmergencyCall"},
    {VynPhoneElementProperty::kStateExternalOobPairingRequest, "externalOobPairingRequest"},
};

const WordTable<uint8_t> kReconnectStatusWords{{0, "active"}, {1, "inactive"}, {2, "suspended"}};

// Bluetooth state request of a written state word: 1 switch on, 0 switch off, 255 for the
// states the user interface cannot ask for.
constexpr int32_t kRequestOn = 1;
constexpr int32_t kRequestOff = 0;
constexpr int32_t kRequestNone = 255;

// Access modes of a visibility request.
constexpr int32_t kAccessNone = 0;
constexpr int32_t kAccessLimited = 1;
constexpr int32_t kAccessGeneral = 2;

Poco::JSON::Array::Ptr arrayOf(const std::vector<std::string>& words)
{
    Poco::JSON::Array::Ptr array = new Poco::JSON::Array();
    for (const std::string& word : words) {
        array->add(word);
    }
    return array;
}

[[noreturn]] void badRequest(const char* logText)
{
    if (logText != nullptr) {
        VYN_LOG(kLogError, "%s", logText);
    }
    throw kelp::BraxBadRequestException();
}

// A present key's value as a string, or a bad request with its log text.
std::optional<std::string> stringOf(const Poco::JSON::Object& body, const std::string& key, const char* logText)
{
    if (!body.has(key)) {
        return std::nullopt;
    }
    const Poco::Dynamic::Var value = body.get(key);
    if (value.isEmpty() || !value.isString()) {
        badRequest(logText);
    }
    return value.extract<std::string>();
}

// A present key's value as a JSON integer of 32 bits, or a bad request with its log text.
std::optional<int32_t> integerOf(const Poco::JSON::Object& body, const std::string& key, const char* logText)
{
    if (!body.has(key)) {
        return std::nullopt;
    }
    try {
        return int32Field(body.get(key), key);
    } catch (const kelp::BraxBadRequestException&) {
        VYN_LOG(kLogError, "%s", logText);
        throw;
    }
}

} // namespace

VynPhoneElementProperty::VynPhoneElementProperty(kelp::BraxObject* parent, int32_t bluetoothState,
                                                 uint8_t discoverableMode)
    : kelp::BraxElement(parent), m_bluetoothState(bluetoothState), m_discoverableMode(discoverableMode)
{
    setName("okta");
}

int32_t VynPhoneElementProperty::stateOfReport(int32_t reported)
{
    if ((reported & 0xF0) != 0) {
        return kStateOn;
    }
    switch (reported) {
    case 7:
        return kStateDiagnosisNotAllowed;
    case 0:
        return kStateNotFunctional;
    case 1:
        return kStateSwitchingOn;
    case 11:
        return kStateSwitchingOff;
    case 13:
        return kStateOffEmergencyCall;
    default:
        return kStateOff;
    }
}

std::string VynPhoneElementProperty::getBluetoothState() const
{
    return DataTypeToStatus(kStateWords, m_bluetoothState);
}

std::string VynPhoneElementProperty::getBluetoothDiscoveryMode() const
{
    switch (m_discoverableMode) {
    case kModeGeneralDiscoverable:
        return "generalDiscoverable";
    case kModeLimitedDiscoverable:
        return getBluetoothDiscoveryModeLimit();
    default:
        return getBluetoothDiscoveryModeNon();
    }
}

std::string VynPhoneElementProperty::getBluetoothDiscoveryModeLimit()
{
    return "limitedDiscoverable";
}

std::string VynPhoneElementProperty::getBluetoothDiscoveryModeNon()
{
    return "nonDiscoverable";
}

std::optional<std::string> VynPhoneElementProperty::countdownWord(int32_t timer, int64_t elapsedSeconds)
{
    constexpr int64_t kStep = 1000;
    constexpr int64_t kLimitedAt = 1900;
    if (timer <= 0 || elapsedSeconds <= 0) {
        return std::nullopt;
    }
    const int64_t start = timer;
    // The count-down ends at the first step k with start - kStep * k <= k (a remainder of
    // exactly 0 meets that too); never before the first step.
    const int64_t lastStep = std::max<int64_t>(1, (start + kStep) / (kStep + 1));
    const int64_t steps = std::min(elapsedSeconds, lastStep);
    if (steps == lastStep && start == kStep * lastStep) {
        return getBluetoothDiscoveryModeNon();
    }
    const int64_t limitedStep = (start - kLimitedAt) / kStep;
    if (start - kLimitedAt >= kStep && (start - kLimitedAt) % kStep == 0 && limitedStep <= steps) {
        return getBluetoothDiscoveryModeLimit();
    }
    return std::nullopt;
}

std::string VynPhoneElementProperty::shownDiscoveryMode() const
{
    if (m_limitedDiscoverableTimer > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - m_countdownStart);
        if (auto word = countdownWord(m_limitedDiscoverableTimer, elapsed.count())) {
            return *word;
        }
    }
    return getBluetoothDiscoveryMode();
}

int32_t VynPhoneElementProperty::getDiscoveryDuration() const
{
    return m_discoveryDuration;
}

int32_t VynPhoneElementProperty::getBluetoothLimitedDiscoverableTimer() const
{
    return m_limitedDiscoverableTimer;
}

std::string VynPhoneElementProperty::getFactoryResetStatus()
{
    return "inactive";
}

std::string VynPhoneElementProperty::singleDeviceCoexMode() const
{
    if (m_singleDeviceCoexMode == 0) {
        return "active";
    }
    if (m_singleDeviceCoexMode != 1) {
        VYN_LOG(kLogInfo, "[VYN][%s] %s: %d", "singleDeviceCoexMode", "single device coex mode not valid, default invalid ",
                m_singleDeviceCoexMode);
    }
    return "inactive";
}

std::string VynPhoneElementProperty::getAutoReconnectStatus() const
{
    const std::string word = DataTypeToStatus(kReconnectStatusWords, m_autoReconnectStatus);
    if (word.empty()) {
        VYN_LOG(kLogInfo, "[VYN][%s] %s: %d", "getAutoReconnectStatus", "auto reconnect status not valid, default inactive ",
                m_autoReconnectStatus);
        return "inactive";
    }
    return word;
}

std::vector<std::string> VynPhoneElementProperty::getAutoReconnectConf() const
{
    switch (m_autoReconnectConf) {
    case 1:
        return {"active"};
    case 2:
        return {"suspended"};
    case 3:
        return {"suspended", "active"};
    default:
        VYN_LOG(kLogInfo, "[VYN][%s] %s: %d", "getAutoReconnectConf",
                "auto reconnect status not valid, default suspended ", m_autoReconnectConf);
        return {"suspended"};
    }
}

std::vector<std::string> VynPhoneElementProperty::getSupportedServicesTypes() const
{
    std::vector<std::string> words;
    for (const uint8_t tag : m_supportedServiceTypes) {
        const auto found = VynPhoneResProperty::s_mapServicesName.find(tag);
        words.push_back(found != VynPhoneResProperty::s_mapServicesName.end() ? found->second : std::string());
    }
    words.insert(words.end(), m_supportedBtServices.begin(), m_supportedBtServices.end());
    return words;
}

bool VynPhoneElementProperty::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option);
}

bool VynPhoneElementProperty::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_friendlyName);
}

void VynPhoneElementProperty::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const auto put = [&](const std::string& key, const Poco::Dynamic::Var& value) {
        if (option.includeField(key)) {
            object.set(key, value);
        }
    };
    const std::string state = getBluetoothState();
    if (!state.empty()) {
        put(KEY_BLUETOOTHSTATE, state);
    }
    put(KEY_BLUETOOTHDISCOVERABLEMODE, shownDiscoveryMode());
    put(KEY_BLUETOOTHLIMITEDDISCOVERABLETIMER, m_limitedDiscoverableTimer);
    put(KEY_DISCOVERYDURATION, m_discoveryDuration);
    put(KEY_FACTORYRESETSTATUS, getFactoryResetStatus());
    put(KEY_FRIENDLYNAME, m_friendlyName);
    put(KEY_SINGLEDEVICECOEXMODE, singleDeviceCoexMode());
    put(KEY_AUTOMATICRECONNECTSTATUS, getAutoReconnectStatus());
    put(KEY_AUTOMATICRECONNECTCONF, arrayOf(getAutoReconnectConf()));
    put(KEY_BLUETOOTHDISCOVERABILITYCONFIGURATION, arrayOf({"generalDiscoverable", "nonDiscoverable"}));
    put(KEY_BLUETOOTHSTATECONFIGURATION, arrayOf({"switchingOn", "switchingOff"}));
    put(KEY_SUPPORTEDSERVICESTYPES, arrayOf(getSupportedServicesTypes()));
}

kelp::BraxElement* VynPhoneElementProperty::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }

    // Every key is read and checked first; only a body without a fault is applied, in the
    // order of the keys below.
    std::vector<std::function<void()>> changes;

    if (const auto word = stringOf(*body, KEY_BLUETOOTHSTATE, "fromJSON BraxBadRequest KEY_BLUETOOTHSTATE 0!!!")) {
        int32_t code = 0;
        if (!StatusToDataType(kStateWords, *word, code)) {
            badRequest(nullptr);
        }
        changes.push_back([this, code] {
            vynbtapp::StateBluetooth request{};
            if (code == kStateOn || code == kStateSwitchingOn) {
                m_bluetoothState = kStateSwitchingOn;
                request.mBtState = kRequestOn;
            } else if (code == kStateOff || code == kStateSwitchingOff) {
                m_bluetoothState = kStateSwitchingOff;
                request.mBtState = kRequestOff;
            } else {
                VYN_LOG(kLogInfo, "fromJSON don't need handle !!!");
                request.mBtState = kRequestNone;
            }
            VYN_LOG(kLogInfo, "switching on with PTT %d", m_bluetoothState);
            CPontilo::getInstance()->sendRequestChangeState(request);
        });
    }
    if (const auto name = stringOf(*body, KEY_FRIENDLYNAME, "fromJSON BraxBadRequest KEY_FRIENDLYNAME !!!")) {
        changes.push_back([this, name = *name] {
            // The Bluetooth application's record holds 44 bytes: a longer name is cut there, at a
            // character's start, and the element shows the name as it was sent.
            vynbtapp::FriendlyNameBluetooth_ request{};
            m_friendlyName = name.substr(0, utf8PrefixLength(name, sizeof(request.mFriendlyName)));
            if (m_friendlyName.size() < name.size()) {
                VYN_LOG(kLogInfo, "friendly name of %zu bytes cut to %zu", name.size(), m_friendlyName.size());
            }
            std::memcpy(request.mFriendlyName, m_friendlyName.data(), m_friendlyName.size());
            CPontilo::getInstance()->sendRequestChangeName(request);
        });
    }
    if (const auto word = stringOf(*body, KEY_BLUETOOTHDISCOVERABLEMODE,
                                   "fromJSON BraxBadRequest KEY_BLUETOOTHDISCOVERABLEMODE 0!!!")) {
        uint8_t mode = 0;
        int32_t access = 0;
        if (*word == "nonDiscoverable") {
            mode = kModeNonDiscoverable;
            access = kAccessNone;
        } else if (*word == "limitedDiscoverable") {
            mode = kModeLimitedDiscoverable;
            access = kAccessLimited;
        } else if (*word == "generalDiscoverable") {
            mode = kModeGeneralDiscoverable;
            access = kAccessGeneral;
        } else {
            badRequest(nullptr);
        }
        changes.push_back([this, mode, access] {
            m_discoverableMode = mode;
            vynbtapp::DiscoveryModeBluetooth request{};
            request.mAccessMode = access;
            CPontilo::getInstance()->sendRequestChangeVisible(request);
        });
    }
    if (const auto timer = integerOf(*body, KEY_BLUETOOTHLIMITEDDISCOVERABLETIMER,
                                     "fromJSON BraxBadRequest KEY_BLUETOOTHLIMITEDDISCOVERABLETIMER !!!")) {
        changes.push_back([this, timer = *timer] {
            m_limitedDiscoverableTimer = timer;
            m_countdownStart = m_clock();
        });
    }
    if (const auto word = stringOf(*body, KEY_AUTOMATICRECONNECTSTATUS,
                                   "fromJSON BraxBadRequest KEY_AUTOMATICRECONNECTSTATUS 0!!!")) {
        uint8_t code = 0;
        if (!StatusToDataType(kReconnectStatusWords, *word, code)) {
            badRequest(nullptr);
        }
        changes.push_back([this, code, word = *word] {
            VYN_LOG(kLogInfo, "[VYN][%s] auto recon status: %s", "fromJSON", word.c_str());
            m_autoReconnectStatus = code;
            qlm::QlmBraxAutomaticReconnectStatus request{};
            request.mReconnectStatus = code;
            CPontilo::getInstance()->sendRequestChangeAutoReconnectStatus(request);
        });
    }
    if (const auto duration =
            integerOf(*body, KEY_DISCOVERYDURATION, "fromJSON BraxBadRequest KEY_DISCOVERYDURATION !!!")) {
        changes.push_back([duration = *duration] { VYN_LOG(kLogInfo, "[VYN][Server] m_discoveryDuration = %d", duration); });
    }
    if (const auto word =
            stringOf(*body, KEY_FACTORYRESETSTATUS, "fromJSON BraxBadRequest KEY_FACTORYRESETSTATUS 0!!!")) {
        if (*word != "active" && *word != "inactive") {
            badRequest(nullptr);
        }
    }

    kelp::BraxElement::fromJSON(body);
    for (const auto& change : changes) {
        change();
    }
    return this;
}

} // namespace vyn
