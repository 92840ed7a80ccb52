#pragma once

// A collection whose elements the elements of other collections refer to.

#include "vynd/resources/ElementCollection.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace vyn {

// A collection whose elements the elements of other collections refer to (calls and the phone
// instance refer to each other). A reference is written under this collection's read lock, one
// level deep: the referenced element shows its attributes, and its own references only their
// base keys, which this collection keeps beside its map under a plain mutex. So writing an
// element never asks again for a lock that the writing thread holds, however the two
// collections refer to each other.
template <typename R, typename E>
class ReferencedCollection : public ElementCollection<R, E> {
public:
    using ElementCollection<R, E>::ElementCollection;

    // Stores an element of the class, which has its id and name already. The caller holds the
    // write lock.
    void addElement(kelp::BraxElement* element) override
    {
        if (auto* own = dynamic_cast<E*>(element)) {
            {
                const std::lock_guard<std::mutex> guard(mNamesMutex);
                mNames[own->getId()] = own->getName();
            }
            ElementCollection<R, E>::addElement(own);
        }
    }

    bool refToJSON(const std::string& id, Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                   int depth) override
    {
        if (depth < 0) {
            const std::lock_guard<std::mutex> guard(mNamesMutex);
            const auto found = mNames.find(id);
            if (found == mNames.end()) {
                return false;
            }
            object.set(kelp::BraxObject::KEY_URI, this->getURI() + id);
            object.set(kelp::BraxObject::KEY_ID, id);
            object.set(kelp::BraxObject::KEY_NAME, found->second);
            return true;
        }
        const kelp::Util::ScopedReadLock reading(this->mLock);
        const kelp::BraxElement* element = this->getElement(id);
        if (element == nullptr) {
            return false;
        }
        element->toJSON(object, option, std::min(depth, 0));
        return true;
    }

    // Removes every element and publishes the empty list.
    void clearElements()
    {
        {
            const std::lock_guard<std::mutex> guard(mNamesMutex);
            mNames.clear();
        }
        ElementCollection<R, E>::clearElements();
    }

protected:
    // Takes the element out of the map; the caller publishes what it must and deletes it. The
    // caller holds the write lock.
    E* detach_l(const std::string& id)
    {
        const auto found = this->mElements.find(id);
        if (found == this->mElements.end()) {
            return nullptr;
        }
        E* element = found->second;
        this->mElements.erase(found);
        const std::lock_guard<std::mutex> guard(mNamesMutex);
        mNames.erase(id);
        return element;
    }

    // Publishes the stored element of the id under the read lock: the publication writes the
    // element's references, which take the read locks of other collections, and a thread that
    // waits for another collection's lock holds no write lock.
    void publishStored(const std::string& id)
    {
        const kelp::Util::ScopedReadLock reading(this->mLock);
        if (kelp::BraxElement* element = this->getElement(id)) {
            this->publishElement(element);
        }
    }

private:
    // Guards mNames, from which a shallow reference is written without the element lock: filled and
    // emptied under the write lock by the updates, read by whatever thread writes the reference.
    std::mutex mNamesMutex;
    std::map<std::string, std::string> mNames;
};

} // namespace vyn
