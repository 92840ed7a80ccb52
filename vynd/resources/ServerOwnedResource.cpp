// Refuses the user interface's writes to a resource that the service alone changes.

#include "vynd/resources/ServerOwnedResource.h"

#include "vynd/resources/ResourceCommon.h"

namespace vyn {

void ServerOwnedResource::onCreateElement(kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onCreateElement");
}

void ServerOwnedResource::onCreateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onCreateElement");
}

void ServerOwnedResource::onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElement");
}

void ServerOwnedResource::onDeleteElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onDeleteElement");
}

void ServerOwnedResource::onUpdateElementList(kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElementList");
}

void ServerOwnedResource::onDeleteElementList(kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onDeleteElementList");
}

} // namespace vyn
