#pragma once

// The resource that owns the elements of one class in its map under its lock.

#include "vynd/common/VynLog.h"
#include "vynd/resources/ResourceCommon.h"
#include "vynd/resources/ServerOwnedResource.h"

#include "platform/brax/util/ReadWriteLock.h"

#include <string>
#include <utility>
#include <vector>

namespace vyn {

// A resource of the projection service's REST and WebSocket services that owns elements of one
// class E in its map under its lock: the one instance of the resource R, made on first use,
// reads, list reads and publications served the shared way, and every write refused unless R
// serves it. R gives the sort orders of its attributes (R::attributeOrder; none by default) and
// befriends this class, which constructs it.
template <typename R, typename E>
class ElementCollection : public ServerOwnedResource {
public:
    static R& getInstance()
    {
        static R resource;
        return resource;
    }

    ~ElementCollection() override { removeAll(); }

    static ElementOrder<E> attributeOrder(const std::string&) { return {}; }

    // Files an element of the class and publishes the list. The caller holds the write lock.
    void addElement(kelp::BraxElement* element) override
    {
        if (fileElement_l(element)) {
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
    // Whether the reference names an element of this collection that is there now. Checked
    // before a write that names one takes its own resource's lock.
    bool holds(const kelp::BraxElementRef& reference) const
    {
        const kelp::Util::ScopedReadLock reading(mLock);
        return reference.getURI() == this->getURI() + reference.getId() && mElements.count(reference.getId()) != 0;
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
    // `refusal`: the log line for an element that is not of the class.
    explicit ElementCollection(const std::string& name, const char* refusal = "[VYN][Server] element is null")
        : ServerOwnedResource(name), mRefusal(refusal)
    {
    }

    // Files an element of the class under its id; an element filed under the same id before is
    // deleted, since the resource owns its elements. False, with the refusal line, for a null
    // element or one of another class. The caller holds the write lock.
    bool fileElement_l(kelp::BraxElement* element)
    {
        auto* typed = dynamic_cast<E*>(element);
        if (typed == nullptr) {
            VYN_LOG(kLogError, "%s", mRefusal);
            return false;
        }
        E*& slot = mElements[typed->getId()];
        if (slot != typed) {
            delete slot;
        }
        slot = typed;
        return true;
    }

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

    // Deletes every element; publishes nothing.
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

    // Guards mElements: written by the manager thread's handlers and by the user interface's writes
    // on the brax request threads, read by those threads and the publisher thread.
    mutable kelp::Util::TimedReadWriteLock mLock;
    ElementMap<E> mElements;

private:
    const char* mRefusal;
};

} // namespace vyn
