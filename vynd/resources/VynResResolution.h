#pragma once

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
    static VynResResolution& getInstance();
    static ElementOrder<VynElementResolution> attributeOrder(const std::string& member);

    // The reference of the element with the report's geometry, made when there is none.
    kelp::BraxElementRef createElement(const stResolution& record, const std::string& name);
    // False when the reference names no resolution.
    bool getResolutionByElementRef(const kelp::BraxElementRef& reference, stResolution& record) const;
    void clearElements(const std::vector<std::string>& uris);
    void setCapacity(std::size_t capacity);

    void onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onCreateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    VynResResolution();
    std::size_t mCapacity;
};

} // namespace vyn
