// The sessions collection: sessions started, moved and ended, and the user interface's writes.

#include "vynd/resources/VynResSession.h"

#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/resources/VynResPlaybackItem.h"
#include "vynd/resources/VynResTechParams.h"

#include <set>

namespace vyn {

namespace {

// Tracks the running smartphone sessions and turns reports and user interface requests into
// published changes. createElement first tries to move an existing session to the new service
// through updateElement, and builds a new element with its own playback item only if that fails;
// endSessionWithServiceUuid removes it. Between the two, most reports go through changeSession,
// which finds the session by technology, runs a lambda under the write lock and publishes if the
// lambda says so. Methods ending in _l expect mLock to be held, and a few flags set without a
// session wait for a later one.
const std::string kServiceUriPrefix = "/phoneconnectionmanager/services/";

template <typename T>
ElementOrder<VynElementSession> orderBy(T VynElementSession::*member)
{
    return [member](const VynElementSession& a, const VynElementSession& b) { return a.*member < b.*member; };
}

} // namespace

// createElement looks names up with at(), which throws for a technology without an entry here, so
// a new technology needs its line in this map before a session can be created for it.
const std::map<eTechnology, std::string> VynResSession::TECH_NAME{{androidAuto, "androidauto"},
                                                                  {appleCarPlay, "applecarplay"},
                                                                  {mirrorlink, "mirrorlink"},
                                                                  {baiduCarlife, "baiducarlife"},
                                                                  {huaweiHiCar, "huaweiHiCar"}};

VynResSession::VynResSession() : ElementCollection("smartphoneIntegrationSessions") {}

// Names outside this map give an empty order, which the caller must test before sorting with it.
ElementOrder<VynElementSession> VynResSession::attributeOrder(const std::string& member)
{
    static const std::map<std::string, ElementOrder<VynElementSession>> orders{
        {"m_accessMode", orderBy(&VynElementSession::m_accessMode)},
        {"m_lastUsedNavDeviceType", orderBy(&VynElementSession::m_lastUsedNavDeviceType)},
        {"m_videoAvailable", orderBy(&VynElementSession::m_videoAvailable)},
        {"m_currentContentIsUncertified", orderBy(&VynElementSession::m_currentContentIsUncertified)},
        {"m_deviceLocked", orderBy(&VynElementSession::m_deviceLocked)},
        {"m_deviceTrusted", orderBy(&VynElementSession::m_deviceTrusted)},
        {"m_immersiveModeMirrorlinkActive", orderBy(&VynElementSession::m_immersiveModeMirrorlinkActive)},
        {"m_isBatteryLevelAvailableOnMainClient", orderBy(&VynElementSession::m_isBatteryLevelAvailableOnMainClient)},
        {"m_isPhoneOperatorAvailableOnMainClient",
         orderBy(&VynElementSession::m_isPhoneOperatorAvailableOnMainClient)},
        {"m_isTimeAvailableOnMainClient", orderBy(&VynElementSession::m_isTimeAvailableOnMainClient)},
        {"m_playbackState", orderBy(&VynElementSession::m_playbackState)},
        {"m_screenOwner", orderBy(&VynElementSession::m_screenOwner)},
        {"m_screenOwnerTargetApp", orderBy(&VynElementSession::m_screenOwnerTargetApp)},
        {"m_smartphoneRouteGuidanceActive", orderBy(&VynElementSession::m_smartphoneRouteGuidanceActive)},
        {"m_technology", orderBy(&VynElementSession::m_technology)},
        {"m_temporaryScreenOverlay", orderBy(&VynElementSession::m_temporaryScreenOverlay)},
        {"m_isSignalStrengthAvailableOnMainClient",
         orderBy(&VynElementSession::m_isSignalStrengthAvailableOnMainClient)},
        {"m_userSwitchingLabel", orderBy(&VynElementSession::m_userSwitchingLabel)},
        {"m_audioStartRequest", orderBy(&VynElementSession::m_audioStartRequest)},
        {"m_startPrevMediaSource", orderBy(&VynElementSession::m_startPrevMediaSource)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementSession>{};
}

// Needs mLock held by the caller, and the pointer is only dependable while that lock lasts. If
// several sessions share the technology, the first in the map's id order is returned; null means
// none.
VynElementSession* VynResSession::getElementByTechnology_l(eTechnology technology) const
{
    for (const auto& [id, element] : mElements) {
        if (element->m_technology == technology) {
            return element;
        }
    }
    return nullptr;
}

// Answers only when exactly one session exists: with none or with two it logs the size and returns
// null, so callers never get an arbitrary pick. The caller must hold mLock.
VynElementSession* VynResSession::getElement_l() const
{
    if (mElements.size() != 1) {
        VYN_LOG(kLogInfo, "[VYN] Error size of session elements : %lu \n", static_cast<unsigned long>(mElements.size()));
        return nullptr;
    }
    return mElements.begin()->second;
}

void VynResSession::createElement(eTechnology technology, const std::string& serviceUuid,
                                  const std::string& serviceUri)
{
    // A session that can be carried over keeps its element, and with it its id and playback item;
    // only the service changes.
    if (updateElement(technology, serviceUuid)) {
        return;
    }
    auto* element = new VynElementSession(this);
    element->setName("Session-" + TECH_NAME.at(technology));
    element->setTechnology(technology);
    element->setServiceUuid(serviceUuid);
    element->setServiceUri(serviceUri);
    // Takes the flag that setRenderingSurfaceExist left when no session matched, and clears it in
    // the same atomic step, so one early surface report serves one new session. A session that was
    // merely moved above does not consume it.
    element->setRenderingSurfaceExist(mRenderingSurfaceExist.exchange(false));
    element->setGeneralInformation(kelp::BraxElementRef(VynResTechParams::getInstance().getUri(technology)));
    // The playback item is made before mLock is taken, so the playback collection's lock is not
    // nested inside this one.
    element->setCurrentPlayback(kelp::BraxElementRef(VynResPlaybackItem::getInstance().createElement()));
    {
        // The change set has its own lock, separate from the collection's. It is emptied before
        // addElement, so the session enters the collection with no changes recorded from the setup
        // above.
        const kelp::Util::ScopedWriteLock marks(element->m_rwLock);
        element->m_changedAttributes.clear();
    }
    const kelp::Util::ScopedWriteLock writing(mLock);
    addElement(element);
    VYN_LOG(kLogInfo, "[VYN][Server] create new smartphoneIntegrationSessions %s - tech: %d - service: %s",
            element->getId().c_str(), technology, serviceUuid.c_str());
}

bool VynResSession::updateElement(eTechnology technology, const std::string& serviceUuid)
{
    const core::CPcmServer& phones = core::CPcmServer::getInstance();
    // The new service's device is looked up once, before the lock, and then compared with the
    // device of each session.
    const std::string device = phones.getDeviceByService(serviceUuid).getId();
    const kelp::Util::ScopedWriteLock writing(mLock);
    for (const auto& [id, element] : mElements) {
        const std::string elementDevice = phones.getDeviceByService(element->m_serviceUuid).getId();
        VYN_LOG(kLogVerbose, "[VYN][Server][VYN]  isMergeDevice: %d, tech: %d, t_tech: %d",
                static_cast<int>(mMergeDevice), element->m_technology, technology);
        // The technology always has to match. Beyond that, either both services belong to the same
        // device or mMergeDevice waives the device test. The empty check matters because two
        // services without a known device would both give an empty id and look equal. For example,
        // a CarPlay session on device A is not moved to a service of device B unless mMergeDevice
        // is set, and a HiCar session is not moved to CarPlay even then.
        if (element->m_technology == technology && ((!device.empty() && device == elementDevice) || mMergeDevice)) {
            element->setServiceUuid(serviceUuid);
            // Only the UUID is passed in, so the URI is rebuilt from it: a UUID of "42" gives
            // "/phoneconnectionmanager/services/42".
            element->setServiceUri(kServiceUriPrefix + serviceUuid);
            publishElement(element);
            // The waiver is used up by the first session it moves, also when the devices matched
            // anyway. If no session matches, it stays set.
            mMergeDevice = false;
            return true;
        }
        VYN_LOG(kLogVerbose,
                "[VYN][Server][VYN] Update session element faild from service: %s, tech: %d, of device: %s,to service "
                "%s, tech: %d, of device: %s",
                element->m_serviceUuid.c_str(), element->m_technology, elementDevice.c_str(), serviceUuid.c_str(),
                technology, device.c_str());
    }
    return false;
}

// Returns the id, not the URI, of the ended session; if several used the service, the last in id
// order. An empty result means that none matched, and then the list is not published.
std::string VynResSession::endSessionWithServiceUuid(const std::string& serviceUuid)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    // The ids are collected first because removing an element changes mElements, which must not
    // happen while the loop above the removal is walking it.
    std::vector<std::string> ending;
    for (const auto& [id, element] : mElements) {
        if (element->m_serviceUuid == serviceUuid) {
            ending.push_back(id);
        }
    }
    for (const std::string& id : ending) {
        VYN_LOG(kLogInfo, "[VYN][Server][VYN] end session uuid: %s - service uuid:%s", id.c_str(), serviceUuid.c_str());
        removeElement_l(id);
    }
    if (ending.empty()) {
        return {};
    }
    publishList();
    return ending.back();
}

// Gives technologyNone both when there is no session and when there are several. It takes mLock
// for reading, so call it before taking the write lock, not inside it.
eTechnology VynResSession::getTechnology() const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    if (mElements.size() != 1) {
        VYN_LOG(kLogInfo, "[VYN][Server] size of m_elements session : %lu ",
                static_cast<unsigned long>(mElements.size()));
        return technologyNone;
    }
    return mElements.begin()->second->m_technology;
}

std::size_t VynResSession::getNumberOfSessions() const
{
    return size();
}

// Empty when there is no session, when there is more than one, or when the single one is not
// CarPlay. getElement_l is used under the read lock, and the UUID is copied out before that lock
// is released.
std::string VynResSession::getServiceUuidOfCarplaySession() const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const VynElementSession* element = getElement_l();
    return element != nullptr && element->m_technology == appleCarPlay ? element->m_serviceUuid : std::string();
}

// False covers two cases, no session of this technology and a session without a rendering surface;
// only the first is logged.
bool VynResSession::checkRenderingExist(eTechnology technology) const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    const VynElementSession* element = getElementByTechnology_l(technology);
    if (element == nullptr) {
        VYN_LOG(kLogVerbose, "[VYN][Service] Element Session is NULL");
        return false;
    }
    return element->m_isRenderingExist;
}

// Unlike getTechnology, this does not insist on a single session: with several it takes the first
// in id order, and with none it returns a default reference.
kelp::BraxElementRef VynResSession::getCurrentPlayback() const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    return mElements.empty() ? kelp::BraxElementRef() : mElements.begin()->second->m_currentPlayback;
}

// Publishes the first session in id order without changing it, which is why the read lock is
// enough.
void VynResSession::publishElementIfExist()
{
    const kelp::Util::ScopedReadLock reading(mLock);
    if (!mElements.empty()) {
        publishElement(mElements.begin()->second);
    }
}

void VynResSession::setRenderingReady(bool ready)
{
    mRenderingReady = ready;
    VYN_LOG(kLogVerbose, "[VYN][Server] is renderingReady : %d ", static_cast<int>(ready));
}

// Two answers are kept apart here: the lambda's result decides whether the session is published,
// while the method's result only tells whether a session was found. A lambda that returns false
// for an unchanged value therefore still yields true, and callers do not log it as a missing
// session. The lambda runs under the write lock, so it must not call methods of this class that
// take mLock.
template <typename Change>
bool VynResSession::changeSession(eTechnology technology, Change change)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    VynElementSession* element = getElementByTechnology_l(technology);
    if (element == nullptr) {
        return false;
    }
    if (change(*element)) {
        publishElement(element);
    }
    return true;
}

void VynResSession::updateScreenOwnerType(const stScreenOwnerType& record, eTechnology technology)
{
    const bool found = changeSession(technology, [&](VynElementSession& element) {
        // Zero in a field means no new value, so the session keeps what it had. A report with
        // screenOwner 0, targetApp 1 and tempOverlay 0 changes only the target app. The session is
        // published in each case, even if all three are zero.
        if (record.screenOwner != 0) {
            element.setScreenOwner(static_cast<eScreenOwner>(record.screenOwner));
        }
        if (record.targetApp != 0) {
            element.setScreenOwnerTargetApp(static_cast<eScreenOwnerTargetApp>(record.targetApp));
        }
        if (record.tempOverlay != 0) {
            element.setTemporaryScreenOverlay(static_cast<eTemporaryScreenOverlay>(record.tempOverlay));
        }
        return true;
    });
    if (!found) {
        VYN_LOG(kLogInfo, "[VYN][Service] Element Session by tech is null");
    }
}

void VynResSession::updateGuidance(bool active, eTechnology technology)
{
    if (!changeSession(technology, [&](VynElementSession& element) {
            element.setSmartphoneRouteGuidanceActive(active);
            return true;
        })) {
        VYN_LOG(kLogInfo, "[VYN][Service] Element Session by tech is null");
    }
}

// The result of changeSession is ignored, so a report that arrives without a session of this
// technology is dropped without a log line.
void VynResSession::updateVideoAvailable(bool flag, eTechnology technology)
{
    changeSession(technology, [&](VynElementSession& element) {
        element.setVideoAvailable(flag);
        return true;
    });
}

void VynResSession::updatePlaybackState(const stPlaybackState& record, eTechnology technology)
{
    const bool found = changeSession(technology, [&](VynElementSession& element) {
        const auto mode = static_cast<unsigned char>(record.mode);
        // A report that repeats both state and mode is not published again; a change in either one
        // is enough to write and publish both. The mode is converted first, so the comparison uses
        // the same type that is stored.
        if (element.m_playbackState == record.state && element.getPlaybackMode() == mode) {
            return false;
        }
        element.setPlaybackState(static_cast<ePlaybackState>(record.state));
        element.setPlaybackMode(mode);
        VYN_LOG(kLogVerbose, "[VYN][Server] Update playback state updated successfully %d %d", record.state,
                record.mode);
        return true;
    });
    if (!found) {
        VYN_LOG(kLogInfo, "[VYN][Server] Update playback state failed");
    }
}

void VynResSession::updateWifiSignalBad(bool flag, eTechnology technology)
{
    changeSession(technology, [&](VynElementSession& element) {
        element.setWifiConnectivityIssue(flag);
        return true;
    });
}

void VynResSession::updateBatteryLowLevel(bool flag, eTechnology technology)
{
    changeSession(technology, [&](VynElementSession& element) {
        element.setDeviceBatteryLevelLow(flag);
        return true;
    });
}

void VynResSession::updateDeviceLocked(bool flag, eTechnology technology)
{
    changeSession(technology, [&](VynElementSession& element) {
        element.setDeviceLocked(flag);
        return true;
    });
}

void VynResSession::updateMediaAudioStartRequest(eMediaAudioStartRequest value, eTechnology technology)
{
    if (!changeSession(technology, [&](VynElementSession& element) {
            element.updateMediaAudioStartRequest(value);
            return true;
        })) {
        VYN_LOG(kLogInfo, "[VYN][Server] Session element is null");
    }
}

void VynResSession::startPreviousMediaSource(eStartPreviousMediaSource value, eTechnology technology)
{
    changeSession(technology, [&](VynElementSession& element) {
        element.startPreviousMediaSource(value);
        return true;
    });
}

void VynResSession::updateClientCapabilities(const stMlResClientCapabilities& record, eTechnology technology)
{
    if (changeSession(technology, [&](VynElementSession& element) {
            element.convertFromJornData(record);
            return true;
        })) {
        VYN_LOG(kLogInfo, "[VYN][Server] UpdateClientCapabilities successful - E_RESPONSE_CLIENTCAPABILITIES");
    } else {
        VYN_LOG(kLogInfo, "[VYN][Server] Element doesn't exist");
    }
}

void VynResSession::updateAvailableResolution(const kelp::BraxElementRef& reference, eTechnology technology)
{
    changeSession(technology, [&](VynElementSession& element) {
        element.addAvailableResolution(reference);
        return true;
    });
}

void VynResSession::updateLastUseNavType(bool flag, eTechnology technology)
{
    const auto type = static_cast<eLastUsedNavDeviceType>(flag ? 1 : 0);
    if (!changeSession(technology, [&](VynElementSession& element) {
            // Skips the publication when the device type is already the reported one; true maps to
            // 1 and false to 0.
            if (element.m_lastUsedNavDeviceType == type) {
                return false;
            }
            element.setLastUsedNavigationDevice(type);
            return true;
        })) {
        VYN_LOG(kLogInfo, "[VYN][Service] Element Session is NULL");
    }
}

// Always addresses the Mirrorlink session, whatever other sessions exist. True selects
// accessRestricted, false accessUnrestricted.
void VynResSession::changeAccessMode(bool flag)
{
    const eAccessMode mode = flag ? accessRestricted : accessUnrestricted;
    if (!changeSession(mirrorlink, [&](VynElementSession& element) {
            element.setAccessMode(mode);
            VYN_LOG(kLogInfo, "[VYN][Server] Change access mode element %s to %d successful", element.getURI().c_str(),
                    mode);
            return true;
        })) {
        VYN_LOG(kLogInfo, "[VYN][Service] Element Session is NULL");
    }
}

// Like the access mode, this applies to the Mirrorlink session only; without one the value is
// logged as undelivered and not kept for later.
void VynResSession::changeCertifyContent(bool flag)
{
    if (!changeSession(mirrorlink, [&](VynElementSession& element) {
            element.setCurrentContentIsUncertified(flag);
            VYN_LOG(kLogInfo, "[VYN][Server] Change Certify Content element %s to %d ", element.getURI().c_str(),
                    static_cast<int>(flag));
            return true;
        })) {
        VYN_LOG(kLogInfo, "[VYN][Service] Element Session is NULL");
    }
}

void VynResSession::setRenderingSurfaceExist(eTechnology technology)
{
    if (!changeSession(technology, [](VynElementSession& element) {
            element.setRenderingSurfaceExist(true);
            // Returning false stores the flag without publishing the session, and changeSession
            // still reports it as found.
            return false;
        })) {
        // The surface can be reported before its session exists. The flag is then kept for the
        // next element that createElement builds; it carries no technology of its own.
        mRenderingSurfaceExist = true;
        VYN_LOG(kLogVerbose, "[VYN][Service] Element Session is NULL");
    }
}

// Applies to the first session in id order rather than to a technology. An empty URI is ignored,
// so it does not clear an earlier state. The port is narrowed to an unsigned short, so it has to
// be at most 65535 to arrive unchanged.
void VynResSession::updateSpeechAssistant(const std::string& uri, unsigned port, const std::string& host)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    if (mElements.empty() || uri.empty()) {
        return;
    }
    VynElementSession* element = mElements.begin()->second;
    element->setSpeechAssistantState(kelp::BraxElementRemoteRef(uri, static_cast<unsigned short>(port), host,
                                                                kelp::BraxClientConnectOption::DEFAULT_USER));
    publishElement(element);
}

void VynResSession::onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    // The element's writes need the current technology, which takes this resource's read
    // lock: it is learnt before the write lock is taken.
    const eTechnology technology = getTechnology();
    {
        // The inner block ends the lock before the handler is called below, so the handler does
        // not run while the sessions are locked.
        const kelp::Util::ScopedWriteLock writing(mLock);
        auto* element = dynamic_cast<VynElementSession*>(getElement(id));
        // Throwing here leaves before any reply, publication or handler call, so a request for an
        // unknown id has no effect.
        if (element == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        element->fromJSON(request.getBodyAsJSON().get(), technology);
        response.sendOk(element);
        publishElement(element);
    }
    // Reached only after the write was applied and published, so the handler finds the new values
    // if it reads the session.
    core::CHandlerHmi::getInstance().msgHandler(core::eHmiSession, nullptr, technologyNone);
}

// Deletes attributes of a session, not the session itself: the query's fields name them, and the
// element stays in the collection and is published again. Sessions are removed by
// endSessionWithServiceUuid.
void VynResSession::onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    // Read before the write lock, since getTechnology takes mLock for reading. With several
    // sessions it gives technologyNone.
    const eTechnology technology = getTechnology();
    const kelp::Util::ScopedWriteLock writing(mLock);
    const auto found = mElements.find(id);
    if (found == mElements.end()) {
        throw kelp::BraxNotFoundException();
    }
    const auto& fields = request.getQueryOption().getFields();
    // The set drops repeated names, so fields a, b, a are handled as a and b.
    found->second->deleteAttributes(std::set<std::string>(fields.begin(), fields.end()), technology);
    response.sendOk();
    publishElement(found->second);
}

} // namespace vyn
