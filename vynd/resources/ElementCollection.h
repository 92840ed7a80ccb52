#pragma once

#include "vynd/resources/ResourceCommon.h"
#include "vynd/resources/ServerOwnedResource.h"

#include "platform/brax/util/ReadWriteLock.h"

#include <string>
#include <utility>
#include <vector>

namespace vyn {

// A resource of the service "smartphoneintegration" that owns elements of one class E in its
// map under its lock, and serves reads, list reads and publications the shared way. R is the
// resource, which gives the sort orders of its attributes (R::attributeOrder).
template <typename R, typename E>
class ElementCollection : public ServerOwnedResource {
public:
    using ServerOwnedResource::ServerOwnedResource;

    ~ElementCollection() override { removeAll(); }

    // Stores an element of the class; anything else is dropped. The caller holds the lock.
    void addElement(kelp::BraxElement* element) override
    {
        if (auto* own = dynamic_cast<E*>(element)) {
            mElements[own->getId()] = own;
            publishList();
        }
    }
    kelp::BraxElement* getElement(const std::string& id) const override { return getElementCommon<E>(id, mElements); }
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        readElementCommon<E>(id, request, response, mLock, mElements);
    }
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override
    {
        readElementListCommon<R, E>(request, response, mLock, mElements);
    }
    void onPublishElement(kelp::WsSubscription* subscription) override
    {
        publicElementCommon<E>(subscription, mLock, mElements);
    }
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override
    {
        publishElementListCommon<R, E>(subscription, deliverEmpty, mLock, mElements);
    }
    // Another element that refers to one of these is written with it under this resource's
    // lock, so that the element cannot go while it is written.
    bool refToJSON(const std::string& id, Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                   int depth) override
    {
        const kelp::Util::ScopedReadLock reading(mLock);
        const E* element = dynamic_cast<const E*>(getElementCommon<E>(id, mElements));
        if (element == nullptr) {
            return false;
        }
        element->toJSON(object, option, depth);
        return true;
    }

    // Removes every element and publishes the empty list.
    void clearElements()
    {
        removeAll();
        publishList();
    }

    std::size_t size() const
    {
        const kelp::Util::ScopedReadLock reading(mLock);
        return mElements.size();
    }

protected:
    // Takes the element out of the map before deleting it, so that no reader finds it while
    // it goes. The caller holds the write lock.
    void removeElement_l(const std::string& id)
    {
        const auto found = mElements.find(id);
        if (found == mElements.end()) {
            return;
        }
        E* element = found->second;
        mElements.erase(found);
        delete element;
    }

    void removeAll()
    {
        ElementMap<E> elements;
        {
            const kelp::Util::ScopedWriteLock writing(mLock);
            elements.swap(mElements);
        }
        for (auto& [id, element] : elements) {
            delete element;
        }
    }

    mutable kelp::Util::TimedReadWriteLock mLock;
    ElementMap<E> mElements;
};

} // namespace vyn
