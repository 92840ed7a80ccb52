#pragma once

#include "platform/brax/core/BraxElementRefResolver.h"
#include "platform/brax/core/BraxObject.h"

#include <string>

namespace kelp {

class BraxElement;
class BraxRequest;
class BraxResponse;

// A collection of elements served over REST. The server calls the hooks on its own threads:
//   GET    /service/resource/      onReadElementList     GET    .../id   onReadElement
//   POST   /service/resource/      onCreateElement       POST   .../id   onCreateElement(id)
//   PUT    /service/resource/      onUpdateElementList   PUT    .../id   onUpdateElement
//   DELETE /service/resource/      onDeleteElementList   DELETE .../id   onDeleteElement
// A hook answers through the response or throws a kelp::BraxException, whose code() becomes
// the status. A verb whose hook is not overridden is forbidden (403).
class BraxResource : public BraxObject, public BraxElementRefResolver {
public:
    explicit BraxResource(const std::string& name, BraxObject* parent = nullptr);
    ~BraxResource() override;

    // Element store of the resource; the caller holds the resource's own lock.
    virtual void addElement(BraxElement* element) = 0;
    virtual BraxElement* getElement(const std::string& id) const = 0;

    virtual void onReadElement(const std::string& id, BraxRequest& request, BraxResponse& response);
    virtual void onReadElementList(BraxRequest& request, BraxResponse& response);
    virtual void onUpdateElement(const std::string& id, BraxRequest& request, BraxResponse& response);
    virtual void onCreateElement(BraxRequest& request, BraxResponse& response);
    virtual void onCreateElement(const std::string& id, BraxRequest& request, BraxResponse& response);
    virtual void onDeleteElement(const std::string& id, BraxRequest& request, BraxResponse& response);
    virtual void onUpdateElementList(BraxRequest& request, BraxResponse& response);
    virtual void onDeleteElementList(BraxRequest& request, BraxResponse& response);

    // Writes the element found by getElement; false when there is none.
    bool refToJSON(const std::string& id, Poco::JSON::Object& object, const BraxQueryOption& option,
                   int depth) override;
};

} // namespace kelp
