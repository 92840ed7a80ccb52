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

BraxElement* refMapFindByURI(const std::string& uri)
{
    std::string path = uri;
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();  // one trailing "/" after the id, as a request may have it
    }
    const std::string id = path.substr(path.rfind('/') + 1);
    RefMap& map = refMap();
    std::lock_guard<std::mutex> guard(map.mutex);
    const auto found = map.elements.find(id);
    // Read under the registry's lock, while the element cannot be destroyed.
    return found != map.elements.end() && found->second->getURI() == path ? found->second : nullptr;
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

void BraxElement::appendURI(std::string& uri) const
{
    appendParentURI(uri);
    appendId(uri);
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

void BraxElement::toJSON(Poco::JSON::Object& object, const BraxQueryOption& option) const
{
    toJSON(object, option, DEFAULT_DEPTH);
}

void BraxElement::toJSON(Poco::JSON::Object& object, const BraxQueryOption& option, int depth) const
{
    BraxObject::toJSON(object, option, depth);
}

Poco::JSON::Object BraxElement::getBraxConfiguration() const
{
    std::lock_guard<std::mutex> guard(mConfigurationMutex);
    return mConfiguration;
}

void BraxElement::set(const std::string& key, const Poco::Dynamic::Var& value)
{
    std::lock_guard<std::mutex> guard(mConfigurationMutex);
    mConfiguration.set(key, value);
}

BraxElement* BraxElement::findFromRefMap(const std::string& idOrUri)
{
    return idOrUri.find('/') == std::string::npos ? detail::refMapFind(idOrUri) : detail::refMapFindByURI(idOrUri);
}

} // namespace kelp
