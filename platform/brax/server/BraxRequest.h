#pragma once

#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/JSON/Object.h>

#include <string>

namespace kelp {

// One REST request as a resource hook sees it. The body has been checked before the hook
// runs: it is absent or a JSON object.
class BraxRequest {
public:
    BraxRequest(const std::string& method, const std::string& uri, const BraxQueryOption& option,
                Poco::JSON::Object::Ptr body);

    const std::string& getMethod() const;
    // The request target as the client sent it, query included.
    const std::string& getURI() const;
    const BraxQueryOption& getQueryOption() const;
    // Null when the request has no body.
    Poco::JSON::Object::Ptr getBodyAsJSON() const;
    // True once the request has been answered.
    bool completed() const;

private:
    friend class BraxResponse;

    std::string mMethod;
    std::string mUri;
    BraxQueryOption mOption;
    Poco::JSON::Object::Ptr mBody;
    bool mCompleted = false;
};

} // namespace kelp
