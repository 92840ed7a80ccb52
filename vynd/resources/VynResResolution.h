#pragma once

// The smartphone-integration collection "resolutions".

#include "vynd/elements/VynElementResolution.h"
#include "vynd/resources/ElementCollection.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vyn {

// The collection "resolutions": the geometries that the technologies report and those that
// the user interface posts. Posts are capped: beyond the cap a post is a bad request.
class VynResResolution : public ElementCollection<VynResResolution, VynElementResolution> {
public:
    static ElementOrder<VynElementResolution> attributeOrder(const std::string& member);

    // The reference of the element of that name with the report's geometry, made when there is
    // none: every later report of the same geometry under the same name shares it.
    kelp::BraxElementRef createElement(const stResolution& record, const std::string& name);
    // The URI of the first element of that name with the report's geometry; empty when none.
    std::string checkResolutionExisted(const stResolution& record, const std::string& name) const;
    // Fills bytes 40 to 91 of the record; false when the reference names no resolution.
    bool getResolutionByElementRef(const kelp::BraxElementRef& reference, stResolution& record) const;
    // Removes the elements of these URIs, in order, and publishes the list once.
    void clearElements(const std::vector<std::string>& uris);
    void setCapacity(std::size_t capacity);

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    // Applies the body to every element that the query accepts and publishes each.
    void onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    friend class ElementCollection<VynResResolution, VynElementResolution>;

    VynResResolution();
    std::string checkResolutionExisted_l(const stResolution& record, const std::string& name) const;

    std::size_t mCapacity;
};

} // namespace vyn
