#pragma once

// The smartphone-integration collection "staticTechnologyParameters".

#include "common/VynPackets.h"
#include "vynd/common/DiagnosisStatus.h"
#include "vynd/elements/VynElementTechParams.h"
#include "vynd/resources/ElementCollection.h"

#include <string>

namespace vyn {

// The collection "staticTechnologyParameters": one element per technology that the coding
// enables, with the physical transports it is enabled on. The user interface writes the
// head unit's capabilities into them.
class VynResTechParams : public ElementCollection<VynResTechParams, VynElementTechParams> {
public:
    static ElementOrder<VynElementTechParams> attributeOrder(const std::string& member);

    // Makes, changes or removes the elements of the technologies after a diagnosis status.
    void updateElement(const qlm::QlmBraxDiag& diag);
    std::string getUri(eTechnology technology) const;
    // The first requested resolution of a technology; empty when there is none.
    kelp::BraxElementRef getElementRefByTechnology(eTechnology technology) const;
    stRenderingSurfaceID getRenderingSurfaceId(eTechnology technology) const;
    void updateElementRenderingSurface(eTechnology technology, const kelp::BraxElementRemoteRef& surface,
                                       const stRenderingSurfaceID& id);
    void updateElementInputTarget(const kelp::BraxElementRemoteRef& touch, const kelp::BraxElementRemoteRef& ptt);
    bool convertToJornData(const eTechnology& technology, stMlReqClientCapabilities& record) const;
    // Whether a projection technology is enabled on any physical transport.
    bool isPhysicalTransportAvailable() const;

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    friend class ElementCollection<VynResTechParams, VynElementTechParams>;

    VynResTechParams();
    VynElementTechParams* find_l(eTechnology technology) const;
};

} // namespace vyn
