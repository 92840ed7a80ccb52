// A connection-notification element: its JSON with its device and service.

#include "vynd/phone/VynPhoneElementConnNoti.h"

#include "platform/brax/core/BraxQueryOption.h"

namespace vyn {

const std::string VynPhoneElementConnNoti::KEY_DEVICE = "device";
const std::string VynPhoneElementConnNoti::KEY_SERVICE = "service";
const std::string VynPhoneElementConnNoti::KEY_TYPE = "type";

const WordTable<uint8_t> VynPhoneElementConnNoti::TYPE_STRINGS{
    {0, "linkLoss"}, {1, "userInitViaExtDevice"}, {2, "otherReason"}, {3, "connectionLimitExceeded"}};

VynPhoneElementConnNoti::VynPhoneElementConnNoti(kelp::BraxObject* parent, const kelp::BraxElementRef& device,
                                                 const kelp::BraxElementRef& service, uint8_t type)
    : kelp::BraxElement(parent), m_device(device), m_service(service), m_type(type)
{
}

bool VynPhoneElementConnNoti::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match(KEY_TYPE, DataTypeToStatus(TYPE_STRINGS, m_type));
}

bool VynPhoneElementConnNoti::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(DataTypeToStatus(TYPE_STRINGS, m_type));
}

void VynPhoneElementConnNoti::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                                     int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    for (const auto* reference : {&m_device, &m_service}) {
        const std::string& key = reference == &m_device ? KEY_DEVICE : KEY_SERVICE;
        if (!option.includeField(key) || reference->getURI().empty()) {
            continue;
        }
        Poco::JSON::Object::Ptr nested = new Poco::JSON::Object();
        reference->refToJSON(*nested, kelp::BraxQueryOption::NO_FILTER, depth - 1);
        if (nested->size() > 0) {
            object.set(key, nested);
        }
    }
    const std::string word = DataTypeToStatus(TYPE_STRINGS, m_type);
    if (option.includeField(KEY_TYPE) && !word.empty()) {
        object.set(KEY_TYPE, word);
    }
}

kelp::BraxElement* VynPhoneElementConnNoti::fromJSON(const Poco::JSON::Object* body)
{
    return kelp::BraxElement::fromJSON(body);
}

} // namespace vyn
