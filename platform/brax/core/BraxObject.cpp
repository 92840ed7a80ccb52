#include "platform/brax/core/BraxObject.h"

#include "platform/brax/core/BraxQueryOption.h"

namespace kelp {

const std::string BraxObject::KEY_NAME = "name";
const std::string BraxObject::KEY_ID = "id";
const std::string BraxObject::KEY_URI = "uri";

BraxObject::BraxObject(const std::string& name, BraxObject* parent) : mName(name), mParent(parent) {}

BraxObject::~BraxObject() = default;

std::string BraxObject::getURI() const
{
    std::string uri;
    // Room for a service, a resource and an element id at once.
    uri.reserve(96);
    appendURI(uri);
    return uri;
}

void BraxObject::appendParentURI(std::string& uri) const
{
    const BraxObject* parent = getParent();
    if (parent != nullptr) {
        parent->appendURI(uri);
    } else {
        uri += '/';
    }
}

void BraxObject::appendURI(std::string& uri) const
{
    appendParentURI(uri);
    std::lock_guard<std::mutex> guard(mMutex);
    // The service and resource of the empty name are served at "/".
    if (!mName.empty()) {
        uri += mName;
        uri += '/';
    }
}

void BraxObject::appendId(std::string& uri) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    uri += mId;
}

void BraxObject::setName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mName = name;
}

std::string BraxObject::getName() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mName;
}

bool BraxObject::hasName(std::string_view name) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mName == name;
}

std::string BraxObject::getId() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mId;
}

bool BraxObject::hasId(std::string_view id) const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mId == id;
}

void BraxObject::setId(const std::string& id)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mId = id;
}

void BraxObject::setParent(BraxObject* parent)
{
    std::lock_guard<std::mutex> guard(mMutex);
    mParent = parent;
}

BraxObject* BraxObject::getParent() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mParent;
}

bool BraxObject::match(const BraxQueryOption& option) const
{
    return option.match(KEY_NAME, getName()) && option.match(KEY_ID, getId());
}

bool BraxObject::textSearch(const BraxQueryOption& option) const
{
    return option.getSearch().empty() || option.textSearch(getName());
}

void BraxObject::toJSON(Poco::JSON::Object& object, const BraxQueryOption& /*option*/, int /*depth*/) const
{
    object.set(KEY_URI, getURI());
    const std::string id = getId();
    if (!id.empty()) {
        object.set(KEY_ID, id);
    }
    object.set(KEY_NAME, getName());
}

} // namespace kelp
