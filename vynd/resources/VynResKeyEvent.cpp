// The key-event collection: each created or updated key sent to the session's technology.

#include "vynd/resources/VynResKeyEvent.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/resources/CollectionCapacity.h"

#include <memory>
#include <vector>

namespace vyn {

VynResKeyEvent::VynResKeyEvent() : ElementCollection("keyEvents"), mCapacity(collectionCapacity()) {}

// Gives an ascending comparison for the two sortable members, and the empty order for any other
// name.
ElementOrder<VynElementKeyEvent> VynResKeyEvent::attributeOrder(const std::string& member)
{
    if (member == "m_keyId") {
        return [](const VynElementKeyEvent& a, const VynElementKeyEvent& b) { return a.m_keyId < b.m_keyId; };
    }
    if (member == "m_state") {
        return [](const VynElementKeyEvent& a, const VynElementKeyEvent& b) { return a.m_state < b.m_state; };
    }
    return {};
}

// Copies the key code out while the read lock is held, so the caller keeps no pointer into the
// collection. A reference to an event that is not stored gives kNoKeyCode and does not throw.
eKeycode VynResKeyEvent::keyCodeOf(const kelp::BraxElementRef& reference) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const auto found = mElements.find(reference.getId());
    return found != mElements.end() ? found->second->m_keyId : kNoKeyCode;
}

// The capacity is a plain number here, not an atomic, so it is written under the same lock under
// which a creation reads it.
void VynResKeyEvent::setCapacity(std::size_t capacity)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    mCapacity = capacity;
}

void VynResKeyEvent::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    auto element = std::make_unique<VynElementKeyEvent>(this);
    // The id makes the name distinct: an event with the id "a1" is called "KeyEvent-a1".
    element->setName("KeyEvent-" + element->getId());
    element->fromJSON(request.getBodyAsJSON().get());
    // Filled while the element still belongs to this function alone; after the lock below is
    // released, another request could change the stored event before it is sent.
    stKeyEvent record{};
    element->convertToJornData(record);
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        // Checked under the lock that also covers the insertion, so parallel posts cannot go past
        // the cap. The throw leaves the element with its unique_ptr, which frees it, and nothing
        // is sent.
        if (mElements.size() >= mCapacity) {
            VYN_LOG(kLogError, "[VYN][Server] keyEvents are full: %lu", static_cast<unsigned long>(mElements.size()));
            throw kelp::BraxBadRequestException("too many key events");
        }
        VynElementKeyEvent* stored = element.release();
        addElement(stored);
        response.sendCreated(stored);
    }
    core::CHandlerHmi::getInstance().msgHandler(core::eHmiKeyEventCreate, &record, technologyNone);
}


// Changes, answers and publishes the event under the write lock and sends it afterwards. An
// unknown id throws inside the block, which releases the lock and skips the sending.
void VynResKeyEvent::onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    stKeyEvent record{};
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        auto* element = dynamic_cast<VynElementKeyEvent*>(getElement(id));
        if (element == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        element->fromJSON(request.getBodyAsJSON().get());
        response.sendOk(element);
        publishElement(element);
        // Converted after the body has been applied, so the record holds the new state, and still
        // under the lock. The sending below then needs only this copy and not the element.
        element->convertToJornData(record);
    }
    core::CHandlerHmi::getInstance().msgHandler(core::eHmiKeyEventUpdate, &record, technologyNone);
}

void VynResKeyEvent::onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    // Parsed once, before the lock, and then applied to each selected event.
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    // One record for each event changed, in the order of selection: three matches give three
    // records and three messages, and no match gives none while the request is still answered with
    // OK.
    std::vector<stKeyEvent> records;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        for (VynElementKeyEvent* element : selectElements(mElements, request.getQueryOption())) {
            element->fromJSON(body.get());
            publishElement(element);
            stKeyEvent record{};
            element->convertToJornData(record);
            records.push_back(record);
        }
        response.sendOk();
    }
    // Sent after the lock, like a single update: the sending reads the session, whose own
    // writes read the technology parameters, which read these key events.
    for (const stKeyEvent& record : records) {
        core::CHandlerHmi::getInstance().msgHandler(core::eHmiKeyEventUpdate, &record, technologyNone);
    }
}

} // namespace vyn
