// A removal element: the request's body, its record and the answer.

#include "vynd/phone/VynPhoneElementDevRemoval.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/phone/VynPhoneResDevice.h"

#include <cstring>

namespace vyn {

const std::string VynPhoneElementDevRemoval::KEY_DEVICE = "device";
const std::string VynPhoneElementDevRemoval::KEY_ERROR_REASON = "errorReason";

const WordTable<uint8_t> VynPhoneElementDevRemoval::ERROR_CODE_STRINGS{{0, "errorGeneral"},
                                                                       {1, "errorInvalidDeviceID"}};

VynPhoneElementDevRemoval::VynPhoneElementDevRemoval(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

bool VynPhoneElementDevRemoval::convertToJornData(qlm::QlmBraxDeviceRemoval& record) const
{
    // A removal without a phone would reach the connection manager as an all-zero request.
    if (m_device.getURI().empty() || !VynPhoneResDevice::getInstance().copyUniqueDeviceId(m_device, record.mDeviceId)) {
        VYN_LOG(kLogError, "[VYN][Server] Error: can not find device element or DevRemoval has been already sent");
        return false;
    }
    VYN_LOG(kLogInfo, "[VYN][Server] SendDeviceRemoval: device_ele->getUniqueDeviceID() = %s", record.mDeviceId);
    return true;
}

void VynPhoneElementDevRemoval::convertFromJornData(const qlm::QlmBraxDeviceRemoval& record)
{
    const std::string id(record.mDeviceId, strnlen(record.mDeviceId, sizeof(record.mDeviceId)));
    m_device = kelp::BraxElementRef(VynPhoneResDevice::getInstance().getUriByUniqueDeviceId(id));
    m_errorReason = record.mErrorCode;
}

bool VynPhoneElementDevRemoval::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) &&
           option.match(KEY_ERROR_REASON, DataTypeToStatus(ERROR_CODE_STRINGS, m_errorReason));
}

bool VynPhoneElementDevRemoval::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) ||
           option.textSearch(DataTypeToStatus(ERROR_CODE_STRINGS, m_errorReason));
}

void VynPhoneElementDevRemoval::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                       int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField(KEY_DEVICE) && !m_device.getURI().empty()) {
        Poco::JSON::Object::Ptr nested = new Poco::JSON::Object();
        m_device.refToJSON(*nested, kelp::BraxQueryOption::NO_FILTER, depth - 1);
        if (nested->size() > 0) {
            object.set(KEY_DEVICE, nested);
        }
    }
    const std::string word = DataTypeToStatus(ERROR_CODE_STRINGS, m_errorReason);
    if (option.includeField(KEY_ERROR_REASON) && !word.empty()) {
        object.set(KEY_ERROR_REASON, word);
    }
}

kelp::BraxElement* VynPhoneElementDevRemoval::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
    kelp::BraxElement::fromJSON(body);
    const Poco::Dynamic::Var device = body->has(KEY_DEVICE) ? body->get(KEY_DEVICE) : Poco::Dynamic::Var();
    if (device.isEmpty() || !device.isString()) {
        throw kelp::BraxBadRequestException();
    }
    const std::string uri = device.extract<std::string>();
    if (!uri.empty()) {
        m_device = kelp::BraxElementRef(uri);
    }
    return this;
}

} // namespace vyn
