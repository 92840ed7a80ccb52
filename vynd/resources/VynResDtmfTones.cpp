// The DTMF collection: the tones asked for, capped, until answered or the session ends.

#include "vynd/resources/VynResDtmfTones.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/jorn/PhoneBridge.h"
#include "vynd/resources/CollectionCapacity.h"
#include "vynd/resources/VynResCall.h"

#include <memory>
#include <vector>

namespace vyn {

namespace {

// Looks up the bridge for the technology of the session that runs at this moment. When there is no
// bridge for it, nothing goes out and the caller is not told, so a stored tone does not prove that
// the phone was asked.
void sendTone(const stRequestSendDTMFTones& record)
{
    if (CPhoneBridge* bridge = CPhoneBridge::ofTechnology(currentSessionTechnology())) {
        bridge->sendRequestDTMF(record);
    }
}

// A tone is played only in a call there is: one for another call is refused and sends nothing.
// Checked before this resource's lock is taken. A change of stored tones may leave their call
// as it is (`required` false).
void refuseUnknownCall(const VynElementDtmfTones& element, bool required = true)
{
    if (element.m_call.getURI().empty()) {
        if (required) {
            throw kelp::BraxBadRequestException("a tone names its call");
        }
        return;
    }
    // The call must be in the call collection now; a reference that merely looks well formed is
    // refused as not found, before anything is stored or sent.
    if (!VynResCall::getInstance().holds(element.m_call)) {
        throw kelp::BraxNotFoundException("no call " + element.m_call.getURI());
    }
}

} // namespace

VynResDtmfTones& VynResDtmfTones::getInstance()
{
    static VynResDtmfTones resource;
    return resource;
}

VynResDtmfTones::VynResDtmfTones() : ReferencedCollection("dtmfTones"), mCapacity(collectionCapacity()) {}

// No member of a tone has an order, so each name gives the empty one.
ElementOrder<VynElementDtmfTones> VynResDtmfTones::attributeOrder(const std::string&)
{
    return {};
}

// The value is atomic, so it is set without the collection's lock. A lower cap removes nothing
// that is stored; it only refuses new tones until the count has fallen below it.
void VynResDtmfTones::setCapacity(std::size_t capacity)
{
    mCapacity = capacity;
}

// Everything that can refuse the body runs before the element enters the collection: parsing, then
// the check of the call. The record for the phone is also filled beforehand, because once the lock
// is released the stored element may be changed or removed by others.
void VynResDtmfTones::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    // The unique_ptr frees the element when the body, the call check or the cap throws; ownership
    // passes on only at release().
    auto element = std::make_unique<VynElementDtmfTones>(this);
    element->setName("dtmfTones");
    element->fromJSON(request.getBodyAsJSON().get());
    refuseUnknownCall(*element);
    stRequestSendDTMFTones record{};
    element->convertToJornData(record);
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        // The count and the insertion share one write lock, so two posts cannot both take the last
        // place. With a capacity of 5 and 4 tones stored, the next post is accepted; with 5
        // stored, 5 >= 5 refuses it.
        if (mElements.size() >= mCapacity) {
            VYN_LOG(kLogError, "[VYN][Server] dtmfTones are full: %lu", static_cast<unsigned long>(mElements.size()));
            throw kelp::BraxBadRequestException("too many DTMF tones");
        }
        VynElementDtmfTones* stored = element.release();
        addElement(stored);
        // Answered while the lock is still held, so that the element cannot go away while it is
        // being written out.
        response.sendCreated(stored);
    }
    // Reached only by a tone that was stored, and sent from the local record after the lock is
    // released.
    sendTone(record);
}

void VynResDtmfTones::onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    // The body is tried first on a request of its own, so that a refused body changes nothing.
    VynElementDtmfTones trial(nullptr);
    // The trial belongs to no collection and is never stored; it exists to let a bad body throw
    // before the first stored tone is touched.
    trial.fromJSON(body.get());
    refuseUnknownCall(trial, false);
    const kelp::Util::ScopedWriteLock writing(mLock);
    // Each selected tone is changed and published first and converted afterwards, so the record
    // carries the stored values with the body applied over them. A query that selects nothing
    // sends no tone and is still answered with OK.
    for (VynElementDtmfTones* element : selectElements(mElements, request.getQueryOption())) {
        element->fromJSON(body.get());
        publishElement(element);
        stRequestSendDTMFTones record{};
        element->convertToJornData(record);
        sendTone(record);
    }
    response.sendOk();
}

void VynResDtmfTones::onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElement");
}

void VynResDtmfTones::onPublishElement(kelp::WsSubscription* subscription)
{
    if (subscription == nullptr) {
        return;
    }
    // The read lock is held through the sending, because the pointer found here is valid only
    // while no writer can remove the tone. An id that is no longer stored sends nothing.
    const kelp::Util::ScopedReadLock reading(mLock);
    const auto* element = dynamic_cast<const VynElementDtmfTones*>(getElement(subscription->getElementId()));
    VYN_LOG(kLogVerbose, "onPublishList element = %s", element != nullptr ? "not nullptr" : "nullptr");
    if (element != nullptr) {
        subscription->sendElement(element);
    }
}

void VynResDtmfTones::onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty)
{
    if (subscription == nullptr) {
        return;
    }
    const kelp::BraxQueryOption option = subscription->getQueryOption();
    const kelp::Util::ScopedReadLock reading(mLock);
    // The query picks the tones first and the sort applies only to those picked; a single tone
    // needs no sorting. If the query picks none, an empty list goes out when deliverEmpty is set,
    // and otherwise the subscriber hears nothing.
    std::vector<VynElementDtmfTones*> selected = selectElements(mElements, option);
    if (selected.size() > 1) {
        sortElements<VynResDtmfTones, VynElementDtmfTones>(selected, option.getSort());
    }
    VYN_LOG(kLogVerbose, "onPublishList send_empty: %d, elementList.empty() = %d", deliverEmpty ? 1 : 0,
            selected.empty() ? 1 : 0);
    if (deliverEmpty || !selected.empty()) {
        subscription->sendList(selected);
    }
}

} // namespace vyn
