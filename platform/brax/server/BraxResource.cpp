/*
 * Gives every REST hook a refusing default, so a derived resource opens a verb only by overriding
 * its hook. refToJSON is the exception: it does real work, using the derived class's getElement.
 */
#include "platform/brax/server/BraxResource.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxException.h"

namespace kelp {

BraxResource::BraxResource(const std::string& name, BraxObject* parent) : BraxObject(name, parent) {}

BraxResource::~BraxResource() = default;

void BraxResource::onReadElement(const std::string&, BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

void BraxResource::onReadElementList(BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

void BraxResource::onUpdateElement(const std::string&, BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

void BraxResource::onCreateElement(BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

// Independent of the overload without an id: overriding one leaves the other refusing.
void BraxResource::onCreateElement(const std::string&, BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

void BraxResource::onDeleteElement(const std::string&, BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

void BraxResource::onUpdateElementList(BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

void BraxResource::onDeleteElementList(BraxRequest&, BraxResponse&)
{
    throw BraxForbiddenException();
}

bool BraxResource::refToJSON(const std::string& id, Poco::JSON::Object& object, const BraxQueryOption& option,
                             int depth)
{
    // No lock is taken here: the caller must hold the resource's lock, as getElement requires, and
    // keep it until the element has been written.
    const BraxElement* element = getElement(id);
    if (element == nullptr) {
        // The object is still untouched at this point.
        return false;
    }
    element->toJSON(object, option, depth);
    return true;
}

} // namespace kelp
