// A connection element: the request's body, its record and the answer.

#include "vynd/phone/VynPhoneElementConnection.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/phone/VynPhoneResDevice.h"

#include <cstring>
#include <exception>

namespace vyn {

namespace {

// A present key's value as text; a bad request when it is null or not a string.
bool connectionTextOf(const Poco::JSON::Object& body, const std::string& key, std::string& text)
{
    if (!body.has(key)) {
        return false;
    }
    const Poco::Dynamic::Var value = body.get(key);
    if (value.isEmpty() || !value.isString()) {
        throw kelp::BraxBadRequestException();
    }
    text = value.extract<std::string>();
    return true;
}

// The unique id of the device element a reference leads to, in a record's 5-byte field. An
// empty reference has the empty id.
bool uniqueIdOfReference(const kelp::BraxElementRef& reference, char (&field)[5])
{
    return reference.getURI().empty() || VynPhoneResDevice::getInstance().copyUniqueDeviceId(reference, field);
}

// The word "errorGeneral" of the error codes.
constexpr uint8_t kErrorGeneral = 2;

std::string textOfField(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

} // namespace

const std::string VynPhoneElementConnection::KEY_DEVICE = "device";
const std::string VynPhoneElementConnection::KEY_ERROR_REASON = "errorReason";
const std::string VynPhoneElementConnection::KEY_ERROR_MESSAGE = "errorMessage";
const std::string VynPhoneElementConnection::KEY_SERVICE_TYPE = "serviceType";
const std::string VynPhoneElementConnection::KEY_DEVICE_TO_REPLACE = "deviceToReplace";
const std::string VynPhoneElementConnection::KEY_TYPE = "type";

const WordTable<uint8_t> VynPhoneElementConnection::m_pairServiceType{
    {0, "hfp"}, {1, "a2dp"}, {2, "carplay"}, {3, "androidAuto"}, {4, "mirrorlink"}, {5, "baiduCarlife"}, {6, "hiCar"}};

const WordTable<uint8_t> VynPhoneElementConnection::m_pairErrCode{
    {0, "errorAborted"},
    {1, "errorInvalidDeviceID"},
    {2, "errorGeneral"},
    {3, "errorPairingGeneral"},
    {4, "errorPairingTimeout"},
    {5, "errorPairingWrongPasskey"},
    {6, "errorServiceNotSupported"},
    {7, "errorPageTimeout"},
    {8, "errorConnectionLimitExceeded"},
    {9, "errorConnectionRejectedSecurityReason"},
    {10, "errorNotApplicable"},
    {11, "errorServiceRejected"},
    {12, "errorServiceConnectionTimeout"},
    {13, "errorHardwareFailure"},
    {14, "errorDeviceLocked"},
    {15, "errorEmergencyCallActive"},
    {16, "errorDeviceMessage"}};

const WordTable<uint8_t> VynPhoneElementConnection::m_pairType{{0, "connect"}, {1, "disconnect"}, {2, "abort"}};

VynPhoneElementConnection::VynPhoneElementConnection(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

VynPhoneElementConnection::Request VynPhoneElementConnection::request() const
{
    return Request{m_device, m_deviceToReplace, m_serviceType, m_type, getName()};
}

void VynPhoneElementConnection::restore(const Request& request)
{
    m_device = request.device;
    m_deviceToReplace = request.deviceToReplace;
    m_serviceType = request.serviceType;
    m_type = request.type;
    setName(request.name);
}

bool VynPhoneElementConnection::convertToJornData(qlm::QlmBraxConnection& record) const
{
    if (m_device.getURI().empty()) {
        VYN_LOG(kLogError, "[VYN][Server] connection without a device");
        return false;
    }
    if (!uniqueIdOfReference(m_device, record.mDeviceId) ||
        !uniqueIdOfReference(m_deviceToReplace, record.mReplaceDeviceId)) {
        return false;
    }
    record.mServiceType = m_serviceType;
    record.mType = m_type;
    return true;
}

void VynPhoneElementConnection::convertFromJornData(const qlm::QlmBraxConnection& record)
{
    VYN_LOG(kLogInfo, "[VYN][Server] mErrorCode: %d", record.mErrorCode);
    m_errorReason = record.mErrorCode;
    m_errorMessage = textOfField(record.mErrorHint, sizeof(record.mErrorHint));
    qlm::QlmBraxDevice device{};
    std::memcpy(device.mDeviceId, record.mDeviceId, sizeof(device.mDeviceId));
    device.mDeviceId[sizeof(device.mDeviceId) - 1] = '\0';
    m_device = kelp::BraxElementRef(VynPhoneResDevice::getInstance().getElementUri(device));
}

void VynPhoneElementConnection::clearAnswer()
{
    m_errorReason = kNotSet;
    m_errorMessage.clear();
}

void VynPhoneElementConnection::answerAsFailed(const std::string& why)
{
    m_errorReason = kErrorGeneral;
    m_errorMessage = why;
}

bool VynPhoneElementConnection::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) &&
           option.match(KEY_ERROR_REASON, DataTypeToStatus(m_pairErrCode, m_errorReason)) &&
           option.match(KEY_ERROR_MESSAGE, m_errorMessage) &&
           option.match(KEY_SERVICE_TYPE, DataTypeToStatus(m_pairServiceType, m_serviceType)) &&
           option.match(KEY_TYPE, DataTypeToStatus(m_pairType, m_type));
}

bool VynPhoneElementConnection::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(DataTypeToStatus(m_pairErrCode, m_errorReason)) ||
           option.textSearch(DataTypeToStatus(m_pairServiceType, m_serviceType)) ||
           option.textSearch(DataTypeToStatus(m_pairType, m_type)) || option.textSearch(m_errorMessage);
}

void VynPhoneElementConnection::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                       int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const auto addReference = [&](const std::string& key, const kelp::BraxElementRef& reference) {
        if (!option.includeField(key) || reference.getURI().empty()) {
            return;
        }
        Poco::JSON::Object::Ptr nested = new Poco::JSON::Object();
        reference.refToJSON(*nested, kelp::BraxQueryOption::NO_FILTER, depth - 1);
        if (nested->size() > 0) {
            object.set(key, nested);
        }
    };
    const auto addWord = [&](const std::string& key, const std::string& word) {
        if (option.includeField(key) && !word.empty()) {
            object.set(key, word);
        }
    };
    addReference(KEY_DEVICE, m_device);
    if (option.includeField(KEY_ERROR_MESSAGE)) {
        object.set(KEY_ERROR_MESSAGE, m_errorMessage);
    }
    addWord(KEY_ERROR_REASON, DataTypeToStatus(m_pairErrCode, m_errorReason));
    addWord(KEY_SERVICE_TYPE, DataTypeToStatus(m_pairServiceType, m_serviceType));
    addReference(KEY_DEVICE_TO_REPLACE, m_deviceToReplace);
    addWord(KEY_TYPE, DataTypeToStatus(m_pairType, m_type));
}

kelp::BraxElement* VynPhoneElementConnection::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
    kelp::BraxElement::fromJSON(body);

    std::string device;
    if (!connectionTextOf(*body, KEY_DEVICE, device)) {
        throw kelp::BraxBadRequestException();
    }
    m_device = kelp::BraxElementRef(device);
    setName(VynPhoneResDevice::getInstance().getDeviceName(m_device.getId()));

    std::string word;
    if (connectionTextOf(*body, KEY_SERVICE_TYPE, word)) {
        uint8_t serviceType = kNotSet;
        // A remote-parking connection has no service type of its own in the record.
        if (word != "remoteParking" && !StatusToDataType(m_pairServiceType, word, serviceType)) {
            throw kelp::BraxBadRequestException();
        }
        m_serviceType = serviceType;
    }
    std::string replaced;
    if (connectionTextOf(*body, KEY_DEVICE_TO_REPLACE, replaced) && !replaced.empty()) {
        m_deviceToReplace = kelp::BraxElementRef(replaced);
    }
    if (!connectionTextOf(*body, KEY_TYPE, word) || !StatusToDataType(m_pairType, word, m_type)) {
        throw kelp::BraxBadRequestException();
    }
    return this;
}

} // namespace vyn
