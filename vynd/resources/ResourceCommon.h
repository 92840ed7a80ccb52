#pragma once

// The one pattern on which every resource of the projection service's REST and WebSocket
// services is built: a collection of elements of one class in a map from element id to
// element, guarded by the resource's timed read-write lock; reads, list reads (filtered,
// searched and sorted by the request's query option) and publications to WebSocket
// subscribers are served by the templates below, and a verb that a resource does not serve is
// refused by refuseVerb.

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/WsSubscription.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "platform/brax/util/StringUtil.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vyn {

template <typename E>
using ElementMap = std::map<std::string, E*>;

// Orders two elements; an attribute order of a resource (R::attributeOrder) gives one for
// the member name of each attribute that its list reads sort by ("m_type"), an empty one for
// any other name.
template <typename E>
using ElementOrder = std::function<bool(const E&, const E&)>;

// Logs "<hook> braxforbidden!!!" and throws kelp::BraxForbiddenException; nothing else.
[[noreturn]] void refuseVerb(const char* hook);

// An order on elements of any class: the sorting below is the same for every resource, and
// compiled once; only the attribute orders of a resource know its element class.
using AnyElementOrder = std::function<bool(const kelp::BraxElement&, const kelp::BraxElement&)>;
using AttributeOrders = std::function<AnyElementOrder(const std::string& member)>;

// Sorts by the keys of a sort specification ("k1,-k2"), the first key the primary one;
// elements equal under every key keep their order. "id" and "uri" sort alike, since an
// element's URI is its resource's URI followed by its id; an attribute key ("m_type") sorts by
// the order `attributeOrders` gives for it; a key that is neither a base key nor an attribute
// of the resource sorts by name, ascending.
void sortElementsBy(std::vector<kelp::BraxElement*>& elements, const std::string& specification,
                    const AttributeOrders& attributeOrders);

// sortElementsBy with the attribute orders of the resource R (R::attributeOrder).
template <typename R, typename E>
void sortElements(std::vector<E*>& elements, const std::string& specification)
{
    std::vector<kelp::BraxElement*> sorted(elements.begin(), elements.end());
    sortElementsBy(sorted, specification, [](const std::string& member) -> AnyElementOrder {
        ElementOrder<E> order = R::attributeOrder(member);
        if (!order) {
            return nullptr;
        }
        return [order = std::move(order)](const kelp::BraxElement& a, const kelp::BraxElement& b) {
            return order(static_cast<const E&>(a), static_cast<const E&>(b));
        };
    });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        elements[i] = static_cast<E*>(sorted[i]);
    }
}

// The elements of the map, in key order, that the option's match and text search accept.
template <typename E>
std::vector<E*> selectElements(const ElementMap<E>& map, const kelp::BraxQueryOption& option)
{
    std::vector<E*> selected;
    for (const auto& [id, element] : map) {
        if (element != nullptr && element->match(option) && element->textSearch(option)) {
            selected.push_back(element);
        }
    }
    return selected;
}

// The element whose own id is `id`, or null. Takes no lock: the caller holds the resource's.
template <typename E>
kelp::BraxElement* getElementCommon(const std::string& id, const ElementMap<E>& map)
{
    for (const auto& [key, element] : map) {
        if (element != nullptr && element->hasId(id)) {
            return element;
        }
    }
    return nullptr;
}

// Answers a read of one element: not found (404) when absent, a bad request (400) when it
// exists but the request's query option does not accept it.
template <typename E>
void readElementCommon(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response,
                       kelp::Util::ReadWriteLock& lock, const ElementMap<E>& map)
{
    kelp::Util::ScopedReadLock reading(lock);
    const E* element = dynamic_cast<const E*>(getElementCommon<E>(id, map));
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    const kelp::BraxQueryOption& option = request.getQueryOption();
    if (!element->match(option) || !element->textSearch(option)) {
        throw kelp::BraxBadRequestException("Query option non match");
    }
    response.sendOk(element);
}

// Answers a list read with every accepted element, sorted by the request's sort keys, in one
// answer without paging; an empty result is a success with an empty list.
template <typename R, typename E>
void readElementListCommon(kelp::BraxRequest& request, kelp::BraxResponse& response, kelp::Util::ReadWriteLock& lock,
                           const ElementMap<E>& map)
{
    kelp::Util::ScopedReadLock reading(lock);
    const kelp::BraxQueryOption& option = request.getQueryOption();
    std::vector<E*> selected = selectElements(map, option);
    if (selected.size() > 1) {
        sortElements<R, E>(selected, option.getSort());
    }
    response.sendOk(selected, nullptr);
}

// Delivers the element that a subscription names, when it still exists.
template <typename E>
void publicElementCommon(kelp::WsSubscription* subscription, kelp::Util::ReadWriteLock& lock, const ElementMap<E>& map)
{
    if (subscription == nullptr) {
        return;
    }
    kelp::Util::ScopedReadLock reading(lock);
    if (const E* element = dynamic_cast<const E*>(getElementCommon<E>(subscription->getElementId(), map))) {
        subscription->sendElement(element);
    }
}

// Delivers the accepted elements to a list subscription, sorted by its query option; an empty
// list only when `deliverEmpty`.
template <typename R, typename E>
void publishElementListCommon(kelp::WsSubscription* subscription, bool deliverEmpty, kelp::Util::ReadWriteLock& lock,
                              const ElementMap<E>& map)
{
    if (subscription == nullptr) {
        return;
    }
    const kelp::BraxQueryOption option = subscription->getQueryOption();
    kelp::Util::ScopedReadLock reading(lock);
    std::vector<E*> selected = selectElements(map, option);
    if (selected.size() > 1) {
        sortElements<R, E>(selected, option.getSort());
    }
    if (deliverEmpty || !selected.empty()) {
        subscription->sendList(selected);
    }
}

// The element that a reference names, when it exists and is an E. Takes no resource lock: the
// caller holds the lock of the resource whose element it reads or writes through the result.
template <typename E>
E* gGetElementFromRef(const kelp::BraxElementRef& reference)
{
    if (reference.getId().empty()) {
        return nullptr;
    }
    return dynamic_cast<E*>(kelp::BraxElement::findFromRefMap(reference.getId()));
}

} // namespace vyn
