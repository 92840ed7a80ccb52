#include "platform/brax/core/BraxElement.h"

#include "platform/brax/core/RefMap.h"

#include <Poco/UUIDGenerator.h>

#include <map>
#include <mutex>

namespace kelp {

namespace {

struct RefMap {
    std::mutex mutex;
    std::map<std::string, BraxElement*> elements;
};

RefMap& refMap()
{
    // Never destroyed: elements owned by function-local statics may go after it at exit.
    static auto* map = new RefMap();
    return *map;
}

} // namespace

namespace detail {

void refMapAdd(const std::string& id, BraxElement* element)
{
    RefMap& map = refMap();
    std::lock_guard<std::mutex> guard(map.mutex);
    map.elements[id] = element;
}

void refMapRemove(const std::string& id, const BraxElement* element)
{
    RefMap& map = refMap();
    std::lock_guard<std::mutex> guard(map.mutex);
    const auto found = map.elements.find(id);
    if (found != map.elements.end() && found->second == element) {
        map.elements.erase(found);
    }
}

BraxElement* refMapFind(const std::string& id)
{
    RefMap& map = refMap();
    std::lock_guard<std::mutex> guard(map.mutex);
    const auto found = map.elements.find(id);
    return found == map.elements.end() ? nullptr : found->second;
}

BraxObject* refMapParentOf(const std::string& id)
{
    RefMap& map = refMap();
    std::lock_guard<std::mutex> guard(map.mutex);
    const auto found = map.elements.find(id);
    return found == map.elements.end() ? nullptr : found->second->getParent();
}

} // namespace detail

const int BraxElement::DEFAULT_DEPTH = 1;

BraxElement::BraxElement(BraxObject* parent) : BraxObject("", parent)
{
    const std::string id = Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
    setId(id);
    detail::refMapAdd(id, this);
}

BraxElement::~BraxElement()
{
    detail::refMapRemove(getId(), this);
}

std::string BraxElement::getURI() const
{
    const BraxObject* parent = getParent();
    return (parent != nullptr ? parent->getURI() : std::string("/")) + getId();
}

void BraxElement::setUUID(const std::string& id)
{
    detail::refMapRemove(getId(), this);
    setId(id);
    detail::refMapAdd(id, this);
}

std::string BraxElement::getUUID() const
{
    return getId();
}

BraxElement* BraxElement::fromJSON(const Poco::JSON::Object* body)
{
    if (body != nullptr && body->has(KEY_NAME) && body->get(KEY_NAME).isString()) {
        setName(body->getValue<std::string>(KEY_NAME));
    }
    return this;
}

BraxElement* BraxElement::findFromRefMap(const std::string& id)
{
    return detail::refMapFind(id);
}

} // namespace kelp
