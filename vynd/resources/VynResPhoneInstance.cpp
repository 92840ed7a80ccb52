// The phone-instance collection: the session phone's telephony state and its references.

#include "vynd/resources/VynResPhoneInstance.h"

#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/resources/MemberOrder.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/resources/VynResCall.h"
#include "vynd/resources/VynResConferCall.h"
#include "vynd/resources/VynResSession.h"

#include <algorithm>
#include <map>
#include <memory>

namespace vyn {

namespace {

// The device element of the CarPlay session's phone, or an empty reference.
kelp::BraxElementRef carplaySessionDevice()
{
    // Goes from the session to its service and from the service to the device. The second lookup
    // is skipped when there is no CarPlay session service, and a miss at either step gives an
    // empty reference.
    const std::string service = VynResSession::getInstance().getServiceUuidOfCarplaySession();
    const std::string device = service.empty() ? std::string() : deviceUriOfService(service);
    return device.empty() ? kelp::BraxElementRef() : kelp::BraxElementRef(device);
}

} // namespace

std::string deviceUriOfService(const std::string& serviceUuid)
{
    return core::CPcmServer::getInstance().getDeviceUriByServiceUuid(serviceUuid);
}

VynResPhoneInstance& VynResPhoneInstance::getInstance()
{
    static VynResPhoneInstance resource;
    return resource;
}

VynResPhoneInstance::VynResPhoneInstance() : ReferencedCollection("phoneInstances") {}

ElementOrder<VynElementPhoneInstance> VynResPhoneInstance::attributeOrder(const std::string& member)
{
    // Built on the first call and shared afterwards; a member outside the table gives the empty
    // order.
    static const std::map<std::string, ElementOrder<VynElementPhoneInstance>> orders{
        {"m_batteryChargeLevel", memberOrder(&VynElementPhoneInstance::m_batteryChargeLevel)},
        {"m_micMuteStateOnOff", memberOrder(&VynElementPhoneInstance::m_micMuteStateOnOff)},
        {"m_operator_", memberOrder(&VynElementPhoneInstance::m_operator_)},
        {"m_registerState", memberOrder(&VynElementPhoneInstance::m_registerState)},
        {"m_signalStrength", memberOrder(&VynElementPhoneInstance::m_signalStrength)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementPhoneInstance>{};
}

// Fills a new element from the record, links it with the calls and the conference that are already
// there, and adds it last. Until then the element is private to this function, so its fields are
// set without a lock.
std::string VynResPhoneInstance::createElement(const stPhoneInstances& record)
{
    auto element = std::make_unique<VynElementPhoneInstance>(this);
    element->setName("PhoneInstance");
    element->m_registerState = static_cast<eRegistrationStatus>(record.registrationStatus);
    element->m_signalStrength = record.signalStrength;
    element->m_operator_ = recordText(record.operator_);
    // The record does not supply the battery level; it comes from reports that arrived before
    // there was a phone instance. If 60 was reported earlier, the new element starts with 60.
    element->m_batteryChargeLevel = mPendingBatteryChargeLevel;
    // Any value other than 0 counts as muted.
    element->m_micMuteStateOnOff = record.micMuteStateOnOff != 0;
    element->m_devices = carplaySessionDevice();
    // The calls and the conference learn the phone instance before it takes its own lock: the
    // calls' lock goes before this one.
    const std::string uri = element->getURI();
    VynResCall& calls = VynResCall::getInstance();
    const std::vector<kelp::BraxElementRef> references = calls.getCallsBraxElementRef();
    VYN_LOG(kLogInfo, "[VYN][Server] calls Size : %lu", static_cast<unsigned long>(references.size()));
    // Calls can be reported before the phone instance exists. They are then linked both ways: the
    // element gets their references, and the calls and the conference get its URI. Without calls
    // there is nothing to link at this point.
    if (!references.empty()) {
        element->m_calls = references;
        calls.addCarryingInstanceRef(uri);
        VynResConferCall::getInstance().updatePhoneInstanceRef(uri);
    }
    // A registration state without a word in the table gives an empty string, and the log then
    // shows its number.
    const std::string word = DataTypeToStatus(VynElementPhoneInstance::m_pairRegisState, element->m_registerState);
    VYN_LOG(kLogInfo,
            "[VYN][Server] SignalStrength: %d, RegisterState: %s, opertor: %s, MicMuteStateOnOff: %d, device: %s ",
            element->m_signalStrength, word.empty() ? std::to_string(element->m_registerState).c_str() : word.c_str(),
            element->m_operator_.c_str(), element->m_micMuteStateOnOff ? 1 : 0,
            element->m_devices.getURI().c_str());
    const kelp::Util::ScopedWriteLock writing(mLock);
    VYN_LOG(kLogVerbose, "[VYN][Server] Add new phone instance element: %s ", uri.c_str());
    // From here the collection owns the element, so the URI copied earlier is what gets returned.
    addElement(element.release());
    return uri;
}

// The common path of the updates below. It runs the change on the first stored element under the
// write lock and publishes afterwards when the change returns true. With no element stored the
// change is not run and nothing is published.
template <typename Change>
void VynResPhoneInstance::changeFirst(Change change)
{
    std::string changed;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        if (mElements.empty()) {
            return;
        }
        VynElementPhoneInstance& element = *mElements.begin()->second;
        if (change(element)) {
            // The id is copied because the reference to the element must not be used once the lock
            // is released. An id left empty means that there is nothing to publish.
            changed = element.getId();
        }
    }
    if (!changed.empty()) {
        publishStored(changed);
    }
}

// updateData() reports whether the record is to be published, and changeFirst() acts on that
// result.
void VynResPhoneInstance::updatePhoneInstance(const stPhoneInstances& record)
{
    changeFirst([&](VynElementPhoneInstance& element) { return element.updateData(record); });
}

// A level that arrives before the phone instance is kept for createElement(); later levels go
// straight into the element.
void VynResPhoneInstance::updateBatteryChargeLevel(int level)
{
    if (!isHasElement()) {
        mPendingBatteryChargeLevel = level;
        return;
    }
    changeFirst([&](VynElementPhoneInstance& element) {
        // Compared before the field is overwritten, since afterwards the two would always be
        // equal. A repeated 80 is stored without a publication, while a step from 80 to 79 is
        // published.
        const bool changed = element.m_batteryChargeLevel != level;
        element.m_batteryChargeLevel = level;
        VYN_LOG(kLogInfo, "[VYN][Server] Update Battery Charge Level: %d ", element.m_batteryChargeLevel);
        return changed;
    });
}

// Forgets the level kept for the next phone instance, which then starts at -1 unless a new report
// comes first. An element that is already stored keeps its level.
void VynResPhoneInstance::resetBatteryChargeLevel()
{
    mPendingBatteryChargeLevel = -1;
}

// Appends without looking for the same URI, so a call added twice is listed twice. The element is
// published on each addition.
void VynResPhoneInstance::updateCallRefOfElement(const std::string& callUri)
{
    changeFirst([&](VynElementPhoneInstance& element) {
        element.m_calls.emplace_back(callUri);
        return true;
    });
}

void VynResPhoneInstance::deleteCall(const std::string& callUri)
{
    changeFirst([&](VynElementPhoneInstance& element) {
        auto& calls = element.m_calls;
        // Compares the full URI, not the id, and removes the first match only.
        const auto found = std::find_if(calls.begin(), calls.end(),
                                        [&](const kelp::BraxElementRef& call) { return call.getURI() == callUri; });
        if (found != calls.end()) {
            calls.erase(found);
        }
        // Returned whether or not the call was found, so the element is published in both cases.
        return true;
    });
}

// Replaces the device reference that createElement() took from the CarPlay session, and publishes
// even when the URI is the same as before. Without a phone instance the device is not remembered.
void VynResPhoneInstance::updateDeviceRefOfElement(const std::string& deviceUri)
{
    changeFirst([&](VynElementPhoneInstance& element) {
        element.m_devices = kelp::BraxElementRef(deviceUri);
        return true;
    });
}

bool VynResPhoneInstance::isHasElement() const
{
    VYN_LOG(kLogVerbose, "[VYN][Server] Check whether phoneInstance has any element ");
    return size() > 0;
}

// Returns a copy made under the lock, or an empty string when there is no phone instance.
std::string VynResPhoneInstance::getUriOfElement() const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    return mElements.empty() ? std::string() : mElements.begin()->second->getURI();
}

// Works in two steps: the body is applied under the write lock, which is then released, and the
// answer is written under a read lock.
void VynResPhoneInstance::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                          kelp::BraxResponse& response)
{
    // The session's technology takes the session collection's lock, which goes before this one.
    const eTechnology technology = currentSessionTechnology();
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        auto* element = dynamic_cast<VynElementPhoneInstance*>(getElement(id));
        if (element == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        // The technology is passed in as a value, so the element does not have to ask the session
        // for it while this lock is held.
        element->fromJSON(request.getBodyAsJSON().get(), technology);
    }
    // The answer writes the element's calls, whose lock is never asked for under this
    // collection's write lock; nothing but the manager thread removes the phone instance.
    const kelp::Util::ScopedReadLock reading(mLock);
    // Looked up again by id, because the pointer from the block above must not be used after its
    // lock is released. The answer shows the element as it is now, including any change made
    // between the two locks.
    const kelp::BraxElement* element = getElement(id);
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    response.sendOk(element);
}

} // namespace vyn
