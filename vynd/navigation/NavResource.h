#pragma once

// What the five resources of the service "simplenavigation" share: elements of one class E in
// a map from element id to element under the resource's timed read-write lock, the read,
// list-read and publication hooks, the reference resolver, and the refusal of every write
// through REST. R is the resource, which gives the sort orders of its attributes
// (R::attributeOrder).
//
// Only the navigation server's thread changes elements. Its handlers do not publish under a
// lock: they mark what changed, and the server publishes the marks once its handler is done
// (publishPending), each list at most once per record.

#include "vynd/common/VynLog.h"
#include "vynd/navigation/NavLocking.h"
#include "vynd/resources/ResourceCommon.h"

#include "platform/brax/server/WsResource.h"
#include "platform/brax/util/ReadWriteLock.h"

#include <set>
#include <string>
#include <vector>

namespace vyn {

template <typename R, typename E>
class NavResource : public kelp::WsResource {
public:
    // `refusalPrefix` stands before the verb in the refusal lines ("VynNavResLane::" or "").
    NavResource(const std::string& name, std::string refusalPrefix)
        : kelp::WsResource(name), mRefusalPrefix(std::move(refusalPrefix))
    {
    }

    ~NavResource() override { removeAll(); }

    // Files an element of the class under its id; anything else is ignored. The caller holds
    // the write lock.
    void addElement(kelp::BraxElement* element) override
    {
        if (auto* own = dynamic_cast<E*>(element)) {
            mElements[own->getId()] = own;
        }
    }
    // The caller holds the lock.
    kelp::BraxElement* getElement(const std::string& id) const override { return getElementCommon<E>(id, mElements); }

    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        const NavReadGuard reading(mLock);
        const E* element = dynamic_cast<const E*>(getElement(id));
        if (element == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        const kelp::BraxQueryOption& option = request.getQueryOption();
        if (!element->match(option) || !element->textSearch(option)) {
            throw kelp::BraxBadRequestException("Query option non match");
        }
        response.sendOk(element);
    }

    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        const NavReadGuard reading(mLock);
        response.sendOk(select_l(request.getQueryOption()), nullptr);
    }

    void onPublishElement(kelp::WsSubscription* subscription) override
    {
        if (subscription == nullptr) {
            return;
        }
        const NavReadGuard reading(mLock);
        const E* element = dynamic_cast<const E*>(getElement(subscription->getElementId()));
        VYN_LOG(kLogVerbose, "element = %s", element != nullptr ? "not nullptr" : "nullptr");
        if (element != nullptr) {
            subscription->sendElement(element);
        }
    }

    void onPublishList(kelp::WsSubscription* subscription, bool sendEmpty) override
    {
        if (subscription == nullptr) {
            return;
        }
        const kelp::BraxQueryOption option = subscription->getQueryOption();
        const NavReadGuard reading(mLock);
        const std::vector<E*> selected = select_l(option);
        VYN_LOG(kLogVerbose, "send_empty: %d, elementList.empty() = %d", static_cast<int>(sendEmpty),
                static_cast<int>(selected.empty()));
        if (!selected.empty() || sendEmpty) {
            subscription->sendList(selected);
        }
    }

    bool refToJSON(const std::string& id, Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                   int depth) override
    {
        const NavReadGuard reading(mLock);
        const E* element = dynamic_cast<const E*>(getElement(id));
        if (element == nullptr) {
            return false;
        }
        element->toJSON(object, option, depth);
        return true;
    }

    void onCreateElement(kelp::BraxRequest&, kelp::BraxResponse&) override { refuse("onCreateElement"); }
    void onCreateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&) override
    {
        refuse("onCreateElement");
    }
    void onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&) override
    {
        refuse("onUpdateElement");
    }
    void onDeleteElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&) override
    {
        refuse("onDeleteElement");
    }
    void onUpdateElementList(kelp::BraxRequest&, kelp::BraxResponse&) override { refuse("onUpdateElementList"); }
    void onDeleteElementList(kelp::BraxRequest&, kelp::BraxResponse&) override { refuse("onDeleteElementList"); }

    // Publishes what the handlers marked since the last call: the list once when it changed,
    // then each changed element that is still held. Called on the navigation server's thread
    // with no lock held, since the publication of an element writes its JSON at once.
    void publishPending()
    {
        const bool list = mListChanged;
        std::vector<E*> elements;
        {
            const NavReadGuard reading(mLock);
            for (const std::string& id : mChangedElements) {
                if (E* element = dynamic_cast<E*>(getElement(id))) {
                    elements.push_back(element);
                }
            }
        }
        mListChanged = false;
        mChangedElements.clear();
        for (E* element : elements) {
            publishElement(element);
        }
        if (list) {
            publishList();
        }
    }

protected:
    // The elements that the option's match and text search accept, sorted by its sort keys.
    // The caller holds the lock.
    std::vector<E*> select_l(const kelp::BraxQueryOption& option) const
    {
        std::vector<E*> selected = selectElements(mElements, option);
        if (selected.size() > 1) {
            sortElements<R, E>(selected, option.getSort());
        }
        return selected;
    }

    // The ids of the held elements that the references name, in id order. The caller holds the
    // lock.
    std::vector<std::string> referencedIds_l(const std::vector<kelp::BraxElementRef>& references) const
    {
        std::set<std::string> uris;
        for (const kelp::BraxElementRef& reference : references) {
            uris.insert(reference.getURI());
        }
        std::vector<std::string> ids;
        for (const auto& [id, element] : mElements) {
            if (uris.count(element->getURI()) != 0) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    // The first element in id order, or null. The caller holds the lock.
    E* first_l() const { return mElements.empty() ? nullptr : mElements.begin()->second; }

    // Takes the element out of the map before deleting it, so that no reader finds it while it
    // goes. The caller holds the write lock.
    void removeElement_l(const std::string& id)
    {
        const auto found = mElements.find(id);
        if (found == mElements.end()) {
            return;
        }
        E* element = found->second;
        mElements.erase(found);
        delete element;
        mListChanged = true;
    }

    // Removes every element. The caller holds the write lock.
    void removeAll_l()
    {
        while (!mElements.empty()) {
            removeElement_l(mElements.begin()->first);
        }
    }

    // The list changed: an element came or went.
    void markListChanged() { mListChanged = true; }
    // The element changed in place; its list shows it too.
    void markElementChanged(const E& element)
    {
        mChangedElements.insert(element.getId());
        mListChanged = true;
    }

    // Guards mElements and the list state, through the navigation guards: written by the manager
    // thread's navigation updates, read by the brax request threads and the publisher thread.
    mutable kelp::Util::TimedReadWriteLock mLock;
    ElementMap<E> mElements;

private:
    [[noreturn]] void refuse(const char* verb) const { refuseVerb((mRefusalPrefix + verb).c_str()); }

    void removeAll()
    {
        const NavWriteGuard writing(mLock);
        removeAll_l();
    }

    const std::string mRefusalPrefix;
    // Marks of the navigation server's thread, read and reset only there.
    bool mListChanged = false;
    std::set<std::string> mChangedElements;
};

} // namespace vyn
