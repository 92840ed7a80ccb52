// A device-list element: its JSON of device references in the connection manager's order.

#include "vynd/phone/VynPhoneElementDevList.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/JSON/Array.h>

namespace vyn {

const std::string VynPhoneElementDevList::KEY_DEVICES = "devices";
const std::string VynPhoneElementDevList::KEY_TYPE = "type";
const WordTable<eDevListType> VynPhoneElementDevList::TYPE_STRINGS{{eDevListKnown, "known"},
                                                                   {eDevListDiscovered, "discovered"}};

VynPhoneElementDevList::VynPhoneElementDevList(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

VynPhoneElementDevList::VynPhoneElementDevList(kelp::BraxObject* parent,
                                               const std::vector<kelp::BraxElementRef>& devices, eDevListType type)
    : kelp::BraxElement(parent), m_devices(devices), m_type(type)
{
}

void VynPhoneElementDevList::setType(eDevListType type)
{
    m_type = type;
    setName(DataTypeToStatus(TYPE_STRINGS, type));
}

void VynPhoneElementDevList::updateDevicesProperty(const std::vector<std::string>& uris, bool& changed)
{
    changed = false;
    bool same = m_devices.size() == uris.size();
    for (std::size_t i = 0; same && i < uris.size(); ++i) {
        same = m_devices[i].getURI() == uris[i];
    }
    if (same) {
        return;
    }
    changed = true;
    m_devices.clear();
    for (const std::string& uri : uris) {
        m_devices.emplace_back(uri);
    }
}

bool VynPhoneElementDevList::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match(KEY_TYPE, DataTypeToStatus(TYPE_STRINGS, m_type));
}

bool VynPhoneElementDevList::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(DataTypeToStatus(TYPE_STRINGS, m_type));
}

void VynPhoneElementDevList::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField(KEY_DEVICES)) {
        Poco::JSON::Array::Ptr devices = new Poco::JSON::Array();
        for (const kelp::BraxElementRef& reference : m_devices) {
            if (reference.getURI().empty()) {
                continue;
            }
            Poco::JSON::Object::Ptr device = new Poco::JSON::Object();
            reference.refToJSON(*device, kelp::BraxQueryOption::NO_FILTER, depth - 1);
            if (device->size() > 0) {
                devices->add(device);
            }
        }
        if (devices->size() > 0) {
            object.set(KEY_DEVICES, devices);
        }
    }
    const std::string type = DataTypeToStatus(TYPE_STRINGS, m_type);
    if (option.includeField(KEY_TYPE) && !type.empty()) {
        object.set(KEY_TYPE, type);
    }
}

kelp::BraxElement* VynPhoneElementDevList::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
    std::vector<kelp::BraxElementRef> devices;
    const bool written = body->has(KEY_DEVICES);
    if (written) {
        const Poco::JSON::Array::Ptr array = body->getArray(KEY_DEVICES);
        if (array.isNull()) {
            throw kelp::BraxBadRequestException();
        }
        for (std::size_t i = 0; i < array->size(); ++i) {
            const Poco::Dynamic::Var entry = array->get(static_cast<unsigned>(i));
            if (entry.isEmpty() || !entry.isString()) {
                throw kelp::BraxBadRequestException();
            }
            const std::string uri = entry.extract<std::string>();
            if (!uri.empty()) {
                devices.emplace_back(uri);
            }
        }
    }
    kelp::BraxElement::fromJSON(body);
    if (written) {
        m_devices = devices;
    }
    return this;
}

} // namespace vyn
