// The driving-context resource: the guidance's state and references from the phones' records.

#include "vynd/navigation/VynNavResDrivingContext.h"

#include "vynd/common/VynLog.h"
#include "vynd/navigation/NavRecords.h"

namespace vyn {

namespace {

// Points the reference at the URI; true when it named another one.
bool retarget(kelp::BraxElementRef& reference, const std::string& uri)
{
    // A repeated URI leaves the reference alone and yields false, so the update handlers can run
    // on every phone message and still mark the context only when it points somewhere else.
    if (reference.getURI() == uri) {
        return false;
    }
    reference = kelp::BraxElementRef(uri);
    return true;
}

} // namespace

VynNavResDrivingContext& VynNavResDrivingContext::getInstance()
{
    static VynNavResDrivingContext resource;
    return resource;
}

VynNavResDrivingContext::VynNavResDrivingContext() : NavResource("drivingContexts", "") {}

ElementOrder<VynNavElementDrivingContext> VynNavResDrivingContext::attributeOrder(const std::string&)
{
    return {};
}

void VynNavResDrivingContext::addElement(kelp::BraxElement*) {}

VynNavElementDrivingContext* VynNavResDrivingContext::create_l(eTechnology technology)
{
    auto* context = new VynNavElementDrivingContext(this);
    context->setName("drivingContext");
    // The context is active from the moment it exists; the guidance's end is expressed by
    // clearElement removing it, not by a handler here resetting the flag.
    context->m_isRouteGuidanceActive = true;
    context->m_technology = technology;
    // Put into the map by hand, since addElement is overridden here to do nothing.
    mElements[context->getId()] = context;
    markListChanged();
    return context;
}

void VynNavResDrivingContext::handleAaCreateDrivingContext()
{
    const NavWriteGuard writing(mLock);
    // A held context is kept with its references and road name, whatever its technology, so a
    // repeated report of active guidance changes nothing.
    if (first_l() != nullptr) {
        return;
    }
    create_l(androidAuto);
    VYN_LOG(kLogInfo, "[VYN][Server]Create AA drvingContext Element Successful.");
}

void VynNavResDrivingContext::handleClCreateDrivingContext()
{
    const NavWriteGuard writing(mLock);
    if (first_l() != nullptr) {
        VYN_LOG(kLogInfo, "[VYN][Server] CL drvingContext exists");
        // Removal comes before create_l because first_l serves a resource with at most one
        // element; with two held, later updates could reach the old one.
        removeAll_l();
    }
    VYN_LOG(kLogInfo, "[VYN][Server]Create CL drvingContext Element");
    create_l(baiduCarlife);
}

void VynNavResDrivingContext::handleCpDrivingContext(const stDrivingContexts& record, std::string destinationUri,
                                                     const std::string& nextManeuverUri)
{
    const std::string road = fieldText(record.currentRoadName);
    VYN_LOG(kLogVerbose, "[VYN][Server] currentRoadName %s, t_uriDesElement %s, t_uriNextManeuver %s", road.c_str(),
            destinationUri.c_str(), nextManeuverUri.c_str());
    const NavWriteGuard writing(mLock);
    VynNavElementDrivingContext* context = first_l();
    if (context == nullptr) {
        // The write lock taken above stays held across this call, as the callee takes none itself.
        // The destination URI is used only on this path: an existing context is updated from the
        // record and the next maneuver alone.
        handleCreateDrivingContext(road.c_str(), std::move(destinationUri), nextManeuverUri);
    } else if (context->convertFromJornData(record, nextManeuverUri)) {
        markElementChanged(*context);
    }
}

void VynNavResDrivingContext::handleCreateDrivingContext(const char* roadName, std::string destinationUri,
                                                         const std::string& nextManeuverUri)
{
    VynNavElementDrivingContext* context = create_l(appleCarPlay);
    // Without a destination URI the reference keeps its initial state, whereas the next maneuver
    // below is set even from an empty URI.
    if (!destinationUri.empty()) {
        context->m_destination = kelp::BraxElementRef(destinationUri);
    }
    context->m_currentRoadName = roadName;
    context->m_nextManeuver = kelp::BraxElementRef(nextManeuverUri);
}

void VynNavResDrivingContext::handleAaUpdateDrivingContext(const std::string& nextManeuverUri,
                                                           const std::string& destinationUri)
{
    const NavWriteGuard writing(mLock);
    VynNavElementDrivingContext* context = first_l();
    if (context == nullptr) {
        VYN_LOG(kLogInfo, "[VYN][Server] AA drvingContext is not exist");
        return;
    }
    bool changed = retarget(context->m_nextManeuver, nextManeuverUri);
    // The call stands left of the || on purpose: with changed first, a new maneuver would
    // short-circuit the expression and the destination would not be retargeted in that update.
    changed = retarget(context->m_destination, destinationUri) || changed;
    VYN_LOG(kLogVerbose, "[VYN][Server] isPublish: %d", static_cast<int>(changed));
    if (changed) {
        markElementChanged(*context);
    }
}

void VynNavResDrivingContext::handleClUpdateDrivingContext(const std::string& nextManeuverUri,
                                                           const std::string& roadName)
{
    const NavWriteGuard writing(mLock);
    VynNavElementDrivingContext* context = first_l();
    if (context == nullptr) {
        VYN_LOG(kLogInfo, "[VYN][Server] CL drvingContext is not exist");
        return;
    }
    // The destination is not touched here, as this update carries only a maneuver and a road name.
    // Either of the two is enough to mark the context, and it is marked once even if both differ.
    bool changed = retarget(context->m_nextManeuver, nextManeuverUri);
    if (context->m_currentRoadName != roadName) {
        context->m_currentRoadName = roadName;
        changed = true;
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] isPublish: %d", static_cast<int>(changed));
    if (changed) {
        markElementChanged(*context);
    }
}

void VynNavResDrivingContext::clearElement()
{
    const NavWriteGuard writing(mLock);
    removeAll_l();
}

} // namespace vyn
