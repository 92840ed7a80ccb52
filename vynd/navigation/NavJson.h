#pragma once

// Writing the navigation elements' references into their JSON.

#include "platform/brax/core/BraxElementRef.h"

#include <Poco/JSON/Object.h>

#include <string>
#include <vector>

namespace vyn {

// Sets `key` to the referenced elements that still exist, each written unfiltered one level
// shallower, in order; references without a URI and elements that are gone add nothing, and
// with nothing to show the key is left out.
void setPresentReferenceList(Poco::JSON::Object& object, const std::string& key,
                             const std::vector<kelp::BraxElementRef>& references, int depth);

} // namespace vyn
