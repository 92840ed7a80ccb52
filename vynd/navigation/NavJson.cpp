// Writes the referenced elements that still exist into a navigation element's JSON.

#include "vynd/navigation/NavJson.h"

#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/JSON/Array.h>

namespace vyn {

// Resolves each reference into a fresh JSON object and gathers the filled ones in an array that is
// attached only once it has an entry.
void setPresentReferenceList(Poco::JSON::Object& object, const std::string& key,
                             const std::vector<kelp::BraxElementRef>& references, int depth)
{
    Poco::JSON::Array::Ptr list = new Poco::JSON::Array();
    for (const kelp::BraxElementRef& reference : references) {
        if (reference.getURI().empty()) {
            continue;
        }
        Poco::JSON::Object::Ptr referenced = new Poco::JSON::Object();
        reference.refToJSON(*referenced, kelp::BraxQueryOption::NO_FILTER, depth - 1);
        // The size decides here: an object still empty after refToJSON means that nothing was
        // written for this reference.
        if (referenced->size() > 0) {
            list->add(referenced);
        }
    }
    if (list->size() > 0) {
        object.set(key, list);
    }
}

} // namespace vyn
