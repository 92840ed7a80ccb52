#pragma once

#include <Poco/JSON/Object.h>

#include <string>

namespace kelp {

class BraxQueryOption;

// Writes the element with the given id when something refers to it. Resources are resolvers;
// an element reference reaches the resolver of the referenced element's resource.
class BraxElementRefResolver {
public:
    virtual ~BraxElementRefResolver();
    // True when the element was written into `object`.
    virtual bool refToJSON(const std::string& id, Poco::JSON::Object& object, const BraxQueryOption& option,
                           int depth) = 0;
};

} // namespace kelp
