#include "platform/brax/core/BraxElementRef.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRefResolver.h"
#include "platform/brax/core/RefMap.h"

namespace kelp {

namespace {

// The id is the last path segment of the URI; a query does not belong to it.
std::string idOfUri(const std::string& uri)
{
    const std::string path = uri.substr(0, uri.find('?'));
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

BraxElementRefResolver::~BraxElementRefResolver() = default;

BraxElementRef::BraxElementRef(BraxObject* parent) : mParent(parent) {}

BraxElementRef::BraxElementRef(const std::string& uri, BraxObject* parent)
    : mUri(uri), mId(idOfUri(uri)), mParent(parent)
{
}

BraxElementRef::~BraxElementRef() = default;

void BraxElementRef::set(const std::string& uri)
{
    mUri = uri;
    mId = idOfUri(uri);
}

const std::string& BraxElementRef::getURI() const
{
    return mUri;
}

const std::string& BraxElementRef::getId() const
{
    return mId;
}

bool BraxElementRef::empty() const
{
    return mUri.empty();
}

BraxObject* BraxElementRef::getParent() const
{
    return mParent;
}

void BraxElementRef::refToJSON(Poco::JSON::Object& object, const BraxQueryOption& option, int depth) const
{
    if (mId.empty()) {
        return;
    }
    auto* resolver = dynamic_cast<BraxElementRefResolver*>(detail::refMapParentOf(mId));
    if (resolver != nullptr) {
        resolver->refToJSON(mId, object, option, depth);
    }
}

bool BraxElementRef::operator==(const BraxElementRef& other) const
{
    return mUri == other.mUri;
}

bool BraxElementRef::operator!=(const BraxElementRef& other) const
{
    return !(*this == other);
}

const std::string BraxElementRemoteRef::KEY_HOST = "host";
const std::string BraxElementRemoteRef::KEY_PORT = "port";

BraxElementRemoteRef::BraxElementRemoteRef(unsigned short port, const std::string& host, const std::string& user,
                                           BraxObject* parent)
    : BraxElementRef(parent), mPort(port), mHost(host), mUser(user)
{
}

BraxElementRemoteRef::BraxElementRemoteRef(const std::string& uri, unsigned short port, const std::string& host,
                                           const std::string& user, BraxObject* parent)
    : BraxElementRef(uri, parent), mPort(port), mHost(host), mUser(user)
{
}

unsigned short BraxElementRemoteRef::getPort() const
{
    return mPort;
}

const std::string& BraxElementRemoteRef::getHost() const
{
    return mHost;
}

const std::string& BraxElementRemoteRef::getUser() const
{
    return mUser;
}

void BraxElementRemoteRef::refToJSON(Poco::JSON::Object& object, const BraxQueryOption& /*option*/,
                                     int /*depth*/) const
{
    if (empty()) {
        return;
    }
    object.set(BraxObject::KEY_URI, getURI());
    object.set(KEY_HOST, mHost);
    object.set(KEY_PORT, static_cast<int>(mPort));
}

bool BraxElementRemoteRef::operator==(const BraxElementRemoteRef& other) const
{
    return getURI() == other.getURI() && mPort == other.mPort && mHost == other.mHost;
}

bool BraxElementRemoteRef::operator!=(const BraxElementRemoteRef& other) const
{
    return !(*this == other);
}

} // namespace kelp
