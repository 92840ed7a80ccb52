/*
 * Answers questions about one service from the elements that VynPhoneResService holds. Each
 * function copies the element map, finds the service by its id and reads one value, with a
 * fallback for an unknown id. The copy holds the resource's own element pointers, so no element
 * may be deleted while a lookup runs.
 */
#include "vynd/resources/PhoneServiceLookup.h"

#include "vynd/phone/VynPhoneResService.h"

namespace vyn::phoneservice {

namespace {

constexpr uint8_t kDisconnected = VynPhoneElementService::kDisconnected;

const VynPhoneElementService* find(const ElementMap<VynPhoneElementService>& services, const std::string& id)
{
    const auto found = services.find(id);
    return found != services.end() ? found->second : nullptr;
}

} // namespace

uint8_t connectionState(const std::string& serviceId, unsigned index)
{
    const auto services = VynPhoneResService::getInstance().copyElements();
    const VynPhoneElementService* service = find(services, serviceId);
    // An index past the end of the history counts as disconnected: with two entries, index 2 gives
    // kDisconnected.
    if (service == nullptr || index >= service->m_history.size()) {
        return kDisconnected;
    }
    return service->m_history[index];
}

uint8_t connStateOnSameTech(const std::string& serviceId, unsigned index)
{
    const auto services = VynPhoneResService::getInstance().copyElements();
    const VynPhoneElementService* service = find(services, serviceId);
    if (service == nullptr || index >= service->m_history.size()) {
        return kDisconnected;
    }
    const eTechnology technology = service->guessTechnology();
    uint8_t state = kDisconnected;
    // Without this return the loop would treat the phone's services that have no technology as
    // sharing one.
    if (technology == technologyNone) {
        return state;
    }
    for (const auto& [id, other] : services) {
        if (other->m_device.getId() == service->m_device.getId() && other->guessTechnology() == technology &&
            other->m_history[index] != kDisconnected) {
            // The loop goes on after a match, in id order, so a later service wins: states 1 for
            // "a" and 2 for "b" give 2. The service itself takes part too.
            state = other->m_history[index];
        }
    }
    return state;
}

eTechnology technologyOf(const std::string& serviceId)
{
    const auto services = VynPhoneResService::getInstance().copyElements();
    const VynPhoneElementService* service = find(services, serviceId);
    return service != nullptr ? service->guessTechnology() : technologyNone;
}

uint8_t connectionType(const std::string& serviceId)
{
    const auto services = VynPhoneResService::getInstance().copyElements();
    const VynPhoneElementService* service = find(services, serviceId);
    return service != nullptr ? service->m_type : 15;
}

std::string deviceOf(const std::string& serviceId)
{
    const auto services = VynPhoneResService::getInstance().copyElements();
    const VynPhoneElementService* service = find(services, serviceId);
    return service != nullptr ? service->m_device.getId() : std::string();
}

} // namespace vyn::phoneservice
