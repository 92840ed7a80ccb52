// The notification-action collection: the notifications' actions and the shared "Close".

#include "vynd/resources/VynResNotiAct.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/WsSubscription.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/TelephonyTypes.h"

#include <vector>

namespace vyn {

const std::string VynResNotiAct::CLOSE_ACTION = "Close";

VynResNotiAct& VynResNotiAct::getInstance()
{
    static VynResNotiAct resource;
    return resource;
}

// Creates the shared "Close" action, which does not launch the application. mDefaultAction is only
// a second pointer to it; the collection owns the element, as it owns the others.
VynResNotiAct::VynResNotiAct() : ReferencedCollection("notificationActions")
{
    auto* close = new VynElementNotiAct(this, CLOSE_ACTION, false);
    close->setName(CLOSE_ACTION);
    const kelp::Util::ScopedWriteLock writing(mLock);
    addElement(close);
    mDefaultAction = close;
    // The list of actions is not readable: this is where a client learns the shared action.
    VYN_LOG(kLogInfo, "[VYN][Server] Default notification action: %s", close->getId().c_str());
}

ElementOrder<VynElementNotiAct> VynResNotiAct::attributeOrder(const std::string&)
{
    return {};
}

// Hands the action over to the collection. The URI is copied while the lock is held, since
// afterwards another thread could already delete the action.
std::string VynResNotiAct::enter(VynElementNotiAct* action)
{
    const kelp::Util::ScopedWriteLock writing(mLock);
    addElement(action);
    return action->getURI();
}

std::string VynResNotiAct::createElement(const stMLNotificationAction& action)
{
    const std::string label = recordText(action.label);
    auto* element = new VynElementNotiAct(this, label, action.launchApp);
    element->setName(label);
    return enter(element);
}

// The action is detached and its subscribers are told under the lock, but it is destroyed and the
// list published after the lock is released. An id that is not stored ends the call without any
// publication.
void VynResNotiAct::deleteElement(const std::string& id)
{
    VynElementNotiAct* action = nullptr;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        action = detach_l(id);
        if (action == nullptr) {
            return;
        }
        publishPeriodicSubscribingElementRemoved(id);
        publishOnChangeSubscribingElementRemoved(id);
        // Without this reset, getDefaultActionELementUri() would read a deleted element; with it,
        // that method returns an empty string.
        if (action == mDefaultAction) {
            mDefaultAction = nullptr;
        }
    }
    delete action;
    publishList();
}

void VynResNotiAct::clearElements()
{
    std::vector<VynElementNotiAct*> removed;
    std::size_t left = 0;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        // The ids are collected first because detach_l() takes entries out of mElements, which
        // must not happen while the loop below walks through it.
        std::vector<std::string> ids;
        for (const auto& [id, action] : mElements) {
            if (action != mDefaultAction) {
                ids.push_back(id);
            }
        }
        for (const std::string& id : ids) {
            removed.push_back(detach_l(id));
        }
        // Counted under the lock for the log line further down. With "Close" still stored and
        // nothing else left, this is 1.
        left = mElements.size();
    }
    // Once detached, the actions can no longer be found by their ids, so they are destroyed
    // without holding the lock.
    for (VynElementNotiAct* action : removed) {
        delete action;
    }
    publishList();
    VYN_LOG(kLogInfo, "[VYN][Server] Clear elements notificationAction, element size: %lu ",
            static_cast<unsigned long>(left));
}

// Returns a copy made under the lock, and an empty string once the shared action has been deleted.
std::string VynResNotiAct::getDefaultActionELementUri() const
{
    const kelp::Util::ScopedReadLock reading(mLock);
    return mDefaultAction != nullptr ? mDefaultAction->getURI() : std::string();
}

void VynResNotiAct::convertToJornData(const std::string& id, stMLInvokeNotiAction& record) const
{
    // Held until the action has written its part, so that the action cannot be deleted halfway
    // through.
    const kelp::Util::ScopedReadLock reading(mLock);
    const auto found = mElements.find(id);
    if (found != mElements.end()) {
        found->second->convertToJornData(record);
    }
}

// The list is refused here, while single actions stay readable by their ids.
void VynResNotiAct::onReadElementList(kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onReadElementList");
}

void VynResNotiAct::onUpdateElement(const std::string&, kelp::BraxRequest&, kelp::BraxResponse&)
{
    refuseVerb("onUpdateElement");
}

// Refuses with 403 by throwing, so no subscription to the list comes about.
void VynResNotiAct::doSubscribeResource(kelp::WsSubscription& subscription)
{
    VYN_LOG(kLogError, "doSubscribeResource braxforbidden!!!");
    throw kelp::WsException(subscription.getURI(), 403, "403:HTTP_FORBIDDEN");
}

// Left empty on purpose of the rule above: the list is not offered to subscribers, so there is
// nothing to send.
void VynResNotiAct::onPublishList(kelp::WsSubscription*, bool) {}

} // namespace vyn
