// What the session learns of the telephony collections: the phone instance of its phone and the
// phone's applications.
#include "vynd/resources/VynResSession.h"

#include "vynd/common/VynLog.h"

namespace vyn {

// Passes what the telephony collections report on to the session: a phone instance goes to the
// element that getElement_l picks, the application list to the first element. Both methods change
// and publish the element under one write lock, and do nothing while no session exists.
void VynResSession::updatePhoneInstanceOfCurrentSession(const std::string& uri)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    VynElementSession* element = getElement_l();
    if (element == nullptr) {
        return;
    }
    element->setPhoneInstance(kelp::BraxElementRef(uri));
    publishElement(element);
}

void VynResSession::updateAppsList(const std::vector<std::string>& uris)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    if (mElements.empty()) {
        return;
    }
    VynElementSession* element = mElements.begin()->second;
    if (element == nullptr) {
        VYN_LOG(kLogInfo, "[VYN][Server] The session is null");
        return;
    }
    // Empty URIs are dropped, so the stored list can be shorter than the one passed in; an empty
    // input clears the session's applications.
    std::vector<kelp::BraxElementRef> apps;
    for (const std::string& uri : uris) {
        if (!uri.empty()) {
            apps.emplace_back(uri);
        }
    }
    element->setApps(apps);
    publishElement(element);
    VYN_LOG(kLogInfo, "[VYN][Server] List apps size = %lu to session successful",
            static_cast<unsigned long>(apps.size()));
}

} // namespace vyn
