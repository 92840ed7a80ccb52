// A service element: its JSON, its connection state and its device reference.

#include "vynd/phone/VynPhoneElementService.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/ServerFailure.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/Pontilo.h"
#include "vynd/phone/DeviceRecord.h"
#include "vynd/phone/VynPhoneResDevice.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vyn {

// Turns the connection manager's record of one service of one phone into JSON and takes the two
// keys a client may write. setType has to come first, because the type chooses which bits
// convertFromJornData reads, which optional keys toJSON writes and which service code a consent
// carries. A written consent is stored here and then sent through CPontilo under the unique id of
// the referenced device. No method here takes the lock of the services resource, so the caller
// must already hold it.
const std::string VynPhoneElementService::KEY_CONNECTIONSTATE = "connectionState";
const std::string VynPhoneElementService::KEY_DEVICE = "device";
const std::string VynPhoneElementService::KEY_LASTCONNECTED = "lastConnected";
const std::string VynPhoneElementService::KEY_DATATRANSFERCONSENTSTATE = "dataTransferConsentState";
const std::string VynPhoneElementService::KEY_TYPE = "type";
const std::string VynPhoneElementService::KEY_AUDIOQUALITYINFODISPLAYED = "audioQualityInfoDisplayed";
const std::string VynPhoneElementService::KEY_TEMPORARYNOTAVAILABLE = "temporaryNotAvailable";

const WordTable<uint8_t> VynPhoneElementService::CONNECTION_STATE_STRINGS{
    {kConnecting, "connecting"}, {kConnected, "connected"}, {kDisconnecting, "disconnecting"},
    {kDisconnected, "disconnected"}};

// The keys are the numbers that technologyOfServiceType and guessServiceType switch on, so a new
// projection type needs an entry here and a case in both. Projection types are 2 to 9 and also 13
// and 14, with 10 to 12 between them, so a single range check cannot tell them.
const WordTable<uint8_t> VynPhoneElementService::TYPE_STRINGS{
    {0, "hfp"},
    {1, "a2dp"},
    {2, "carplayWired"},
    {3, "carplayWireless"},
    {4, "androidAutoWired"},
    {5, "androidAutoWireless"},
    {6, "mirrorlinkWired"},
    {7, "mirrorlinkWireless"},
    {8, "baiduCarlifeWired"},
    {9, "baiduCarlifeWireless"},
    {13, "hiCarWired"},
    {14, "hiCarWireless"},
    {10, "messaging"},
    {11, "addressbook"},
    {12, "serialPort"},
};

namespace {

const char* const kAccepted = "accepted";
const char* const kRejected = "rejected";
const char* const kTrue = "true";
const char* const kFalse = "false";

} // namespace

VynPhoneElementService::VynPhoneElementService(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

// The element's name is the word of its type, so the two change together; fromJSON refuses a name
// from a client.
void VynPhoneElementService::setType(uint8_t type)
{
    m_type = type;
    setName(DataTypeToStatus(TYPE_STRINGS, type));
}

void VynPhoneElementService::convertFromJornData(const qlm::QlmBraxDevice& record)
{
    // A type outside the record's range, such as an element whose type was never set, reads as no
    // bits: it becomes disconnected and both flags below become false.
    const uint8_t bits = m_type < kServiceTypeCount ? serviceState(record, m_type) : 0;
    VYN_LOG(kLogVerbose, "[VYN][Server] VYNPhoneElementService::ConvertFromJORNData type %d state = 0x%x", m_type, bits);
    uint8_t state = kDisconnected;
    if ((bits & kServiceConnecting) != 0) {
        // The bits may overlap, so the order of the tests decides: connecting wins over connected,
        // and connected over disconnecting. With the connecting and connected bits both set, the
        // state is connecting.
        state = kConnecting;
    } else if ((bits & kServiceConnected) != 0) {
        state = kConnected;
    } else if ((bits & kServiceDisconnecting) != 0) {
        state = kDisconnecting;
    }
    m_connectionState = state;
    // Rotating through reverse iterators moves every entry one place back and brings the oldest to
    // the front, where the next line overwrites it: {1, 0, 3, 3} with new state 2 becomes {2, 1,
    // 0, 3}. This happens for each record, even when the state is the same as before.
    std::rotate(m_history.rbegin(), m_history.rbegin() + 1, m_history.rend());
    m_history[0] = state;
    m_lastConnected = (bits & kServiceLastConnected) != 0;
    m_temporaryNotAvailable = (bits & kServiceTemporarilyNotAvailable) != 0;
}

eTechnology technologyOfServiceType(int serviceType)
{
    switch (serviceType) {
    case 2:
    case 3:
        return appleCarPlay;
    case 4:
    case 5:
        return androidAuto;
    case 6:
    case 7:
        return mirrorlink;
    case 8:
    case 9:
        return baiduCarlife;
    case 13:
    case 14:
        return huaweiHiCar;
    // Takes hands-free, audio, messaging, address book and serial port, and also an unset type,
    // which arrives as 255.
    default:
        return technologyNone;
    }
}

eTechnology VynPhoneElementService::guessTechnology() const
{
    return technologyOfServiceType(m_type);
}

// Gives the service code that fromJSON sends with a consent. Wired and wireless share one code, so
// types 4 and 5 both give the AA code; a type without its own code, such as messaging (10), gives
// the MAX value.
uint8_t VynPhoneElementService::guessServiceType() const
{
    switch (m_type) {
    case 0:
        return qlm::E_CONNECTION_SERVICETYPE_HFP;
    case 1:
        return qlm::E_CONNECTION_SERVICETYPE_A2DP;
    case 2:
    case 3:
        return qlm::E_CONNECTION_SERVICETYPE_CP;
    case 4:
    case 5:
        return qlm::E_CONNECTION_SERVICETYPE_AA;
    case 6:
    case 7:
        return qlm::E_CONNECTION_SERVICETYPE_ML;
    case 8:
    case 9:
        return qlm::E_CONNECTION_SERVICETYPE_CL;
    case 13:
    case 14:
        return qlm::E_CONNECTION_SERVICETYPE_HC;
    default:
        return qlm::E_CONNECTION_SERVICETYPE_MAX;
    }
}

// Every condition has to hold. Flags are compared as the words "true" and "false", because the
// query option is given text for each key.
bool VynPhoneElementService::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) &&
           option.match(KEY_CONNECTIONSTATE, DataTypeToStatus(CONNECTION_STATE_STRINGS, m_connectionState)) &&
           option.match(KEY_LASTCONNECTED, m_lastConnected ? kTrue : kFalse) &&
           option.match(KEY_TEMPORARYNOTAVAILABLE, m_temporaryNotAvailable ? kTrue : kFalse) &&
           option.match(KEY_TYPE, DataTypeToStatus(TYPE_STRINGS, m_type));
}

// One hit in any of these texts is enough, unlike in match.
bool VynPhoneElementService::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) ||
           option.textSearch(DataTypeToStatus(CONNECTION_STATE_STRINGS, m_connectionState)) ||
           option.textSearch(m_lastConnected ? kTrue : kFalse) ||
           option.textSearch(m_temporaryNotAvailable ? kTrue : kFalse) ||
           option.textSearch(DataTypeToStatus(TYPE_STRINGS, m_type));
}

void VynPhoneElementService::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    // A negative depth marks an element that is reached through a reference beyond the requested
    // depth: it gets only what the base class writes.
    if (depth < 0) {
        return;
    }
    try {
        const std::string state = DataTypeToStatus(CONNECTION_STATE_STRINGS, m_connectionState);
        // An empty word leaves the key out instead of writing an empty string; the type below is
        // treated the same way.
        if (!state.empty() && option.includeField(KEY_CONNECTIONSTATE)) {
            object.set(KEY_CONNECTIONSTATE, state);
        }
        if (!m_device.getURI().empty() && option.includeField(KEY_DEVICE)) {
            // The devices resource writes its element under its own lock; a device that has
            // gone leaves the object empty.
            Poco::JSON::Object::Ptr device = new Poco::JSON::Object();
            // The device is written one level shallower, so a service written at depth 0 passes
            // -1. The client's field filter applies to the service's own keys, hence NO_FILTER
            // here.
            m_device.refToJSON(*device, kelp::BraxQueryOption::NO_FILTER, depth - 1);
            if (device->size() > 0) {
                object.set(KEY_DEVICE, device);
            }
        }
        if (option.includeField(KEY_LASTCONNECTED)) {
            object.set(KEY_LASTCONNECTED, m_lastConnected);
        }
        if (option.includeField(KEY_DATATRANSFERCONSENTSTATE)) {
            object.set(KEY_DATATRANSFERCONSENTSTATE, m_dataTransferConsentState ? kAccepted : kRejected);
        }
        const std::string type = DataTypeToStatus(TYPE_STRINGS, m_type);
        if (!type.empty() && option.includeField(KEY_TYPE)) {
            object.set(KEY_TYPE, type);
        }
        if (m_type == kServiceTypeA2dp && option.includeField(KEY_AUDIOQUALITYINFODISPLAYED)) {
            object.set(KEY_AUDIOQUALITYINFODISPLAYED, m_audioQualityInfoDisplayed);
        }
        if (isProjectionServiceType(m_type) && option.includeField(KEY_TEMPORARYNOTAVAILABLE)) {
            object.set(KEY_TEMPORARYNOTAVAILABLE, m_temporaryNotAvailable);
        }
    } catch (...) {
        // Nothing is thrown on to the caller: the keys set before the failure stay in the object
        // and the later ones are absent.
        logCaughtServerFailure("[VYN][Server] %s");
    }
}

// Works in two passes: the first only checks and notes what to do in setAudioQuality and consent,
// the second applies it. A new key must keep to this, or a refused body could leave half of its
// changes behind. A null body changes nothing.
kelp::BraxElement* VynPhoneElementService::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
    // The user interface writes only these two; every other word of a service is the daemon's.
    if (!body->has(KEY_AUDIOQUALITYINFODISPLAYED) && !body->has(KEY_DATATRANSFERCONSENTSTATE)) {
        throw kelp::BraxForbiddenException("a service takes only " + KEY_AUDIOQUALITYINFODISPLAYED + " and " +
                                           KEY_DATATRANSFERCONSENTSTATE);
    }
    bool setAudioQuality = false;
    if (body->has(KEY_AUDIOQUALITYINFODISPLAYED)) {
        const Poco::Dynamic::Var value = body->get(KEY_AUDIOQUALITYINFODISPLAYED);
        // The type must be exactly bool, so 1 or "true" is refused rather than converted, and the
        // extract below cannot fail on its type.
        if (value.isEmpty() || value.type() != typeid(bool)) {
            throw kelp::BraxBadRequestException();
        }
        // The flag only goes from false to true. Writing false is accepted but has no effect, as
        // is writing true a second time.
        setAudioQuality = !m_audioQualityInfoDisplayed && value.extract<bool>();
    }
    // Three cases need telling apart: no value means the key was absent and nothing is sent, while
    // false is a rejection that must be sent.
    std::optional<bool> consent;
    if (body->has(KEY_DATATRANSFERCONSENTSTATE)) {
        const Poco::Dynamic::Var value = body->get(KEY_DATATRANSFERCONSENTSTATE);
        if (value.isEmpty() || !value.isString()) {
            VYN_LOG(kLogError, "fromJSON BraxBadRequest KEY_DATATRANSFERCONSENTSTATE !!!");
            throw kelp::BraxBadRequestException();
        }
        const std::string word = value.extract<std::string>();
        if (word != kAccepted && word != kRejected) {
            throw kelp::BraxBadRequestException();
        }
        consent = word == kAccepted;
    }

    kelp::BraxElement::fromJSON(body);
    if (setAudioQuality) {
        m_audioQualityInfoDisplayed = true;
    }
    if (consent) {
        // Zero-initialised, so that the bytes after a short id are zero.
        qlm::QlmBraxAcceptTransferData data{};
        const std::string uniqueId = VynPhoneResDevice::getInstance().getUniqueDeviceId(m_device.getId());
        // The copy is cut to the size of the field. An id that fills it completely has no zero
        // behind it, so a reader has to go by the field's size.
        std::memcpy(data.mDeviceId, uniqueId.data(), std::min(uniqueId.size(), sizeof(data.mDeviceId)));
        data.mServiceType = guessServiceType();
        data.mAccepted = *consent ? 1 : 0;
        VYN_LOG(kLogInfo, "[VYN][Server]  myDataTransferConsentState = %s, mServiceType = %d, uniqueId: %s",
                *consent ? kAccepted : kRejected, data.mServiceType, uniqueId.c_str());
        m_dataTransferConsentState = *consent;
        // Sent for each accepted write, even when the consent equals the one already stored.
        CPontilo::getInstance()->sendAcceptTransferData(data);
    }
    return this;
}

} // namespace vyn
