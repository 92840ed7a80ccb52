// The notifications collection: the phone's notifications and the user's answers to them.

#include "vynd/resources/VynResNoti.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "vynd/common/VynLog.h"
#include "vynd/resources/MemberOrder.h"
#include "vynd/elements/TelephonyTypes.h"
#include "vynd/resources/CollectionCapacity.h"
#include "vynd/resources/ListAsItIs.h"
#include "vynd/resources/VynResApp.h"
#include "vynd/resources/VynResNotiAct.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace vyn {

VynResNoti& VynResNoti::getInstance()
{
    static VynResNoti resource;
    return resource;
}

VynResNoti::VynResNoti() : ElementCollection("notifications"), mCapacity(collectionCapacity()) {}

// The table is built on the first call and then shared. A member that is not listed gives the
// empty order.
ElementOrder<VynElementNoti> VynResNoti::attributeOrder(const std::string& member)
{
    static const std::map<std::string, ElementOrder<VynElementNoti>> orders{
        {"m_body", memberOrder(&VynElementNoti::m_body)},
        {"m_notificationId", memberOrder(&VynElementNoti::m_notificationId)},
        {"m_title", memberOrder(&VynElementNoti::m_title)},
    };
    const auto found = orders.find(member);
    return found != orders.end() ? found->second : ElementOrder<VynElementNoti>{};
}

// Atomic, so no lock is needed. Lowering it keeps the stored notifications; new records are
// dropped until the count falls below the new value.
void VynResNoti::setCapacity(std::size_t capacity)
{
    mCapacity = capacity;
}

// Builds the whole notification first, with its actions and its application, and takes this
// collection's lock only to add it. Subscribers and readers therefore never see one with half of
// its actions.
void VynResNoti::createElement(const stMLNotifications& record)
{
    VynResNotiAct& actions = VynResNotiAct::getInstance();
    // The id -1 is a command and not a notification, so it is handled before the capacity check
    // and works on a full collection too. The shared "Close" action survives the clearing of the
    // actions, and later notifications can still refer to it.
    if (record.notificationId == -1) {
        clearElements();
        actions.clearElements();
        return;
    }
    const std::string title = recordText(record.title);
    // Only the manager thread adds notifications, so the count still holds when this one is
    // added.
    if (size() >= mCapacity) {
        VYN_LOG(kLogError, "[VYN][Server] notifications are full, %s dropped", title.c_str());
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Server] Create notification : %s", title.c_str());
    auto notification = std::make_unique<VynElementNoti>(this);
    notification->setName(title);
    notification->m_title = title;
    notification->m_body = recordText(record.body);
    notification->m_notificationId = record.notificationId;
    // The shared "Close" action must stay at index 0: deleteElement() skips exactly that index
    // when it removes a notification's own actions.
    std::vector<kelp::BraxElementRef> references{kelp::BraxElementRef(actions.getDefaultActionELementUri())};
    // The count comes from the record and is limited before it is used as an index: -1 becomes 0,
    // so only "Close" is referred to, and a count above kMaxNotificationActions is cut to that
    // number.
    const int count = std::clamp(record.actionCount, 0, kMaxNotificationActions);
    for (int i = 0; i < count; ++i) {
        const std::string text = recordText(record.actions[i].label);
        // The action enters its own collection here, under that collection's lock, which is
        // released again before this collection's lock is taken below.
        const std::string uri = actions.createElement(record.actions[i]);
        VYN_LOG(kLogVerbose, "[VYN][Server] Created success noti action element %s, URI of Ele: %s", text.c_str(),
                uri.c_str());
        if (!uri.empty()) {
            references.emplace_back(uri);
            VYN_LOG(kLogVerbose, "[VYN][Server] Create action %d: %s", i, text.c_str());
        }
    }
    notification->m_actions = references;
    const std::string app = VynResApp::getInstance().getAppElementRefByAppId(record.appId);
    // When no application is known for the record's id, the notification is still added, with its
    // application reference left as constructed.
    if (!app.empty()) {
        notification->m_app = kelp::BraxElementRef(app);
    }
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        addElement(notification.release());
    }
    VYN_LOG(kLogInfo, "[VYN][Server] Update Notification successful");
}

// Takes the write lock itself, so it must be called without it. An unknown id is logged and
// otherwise ignored, and no list is published for it.
void VynResNoti::deleteElement(const std::string& id)
{
    VYN_LOG(kLogVerbose, "[VYN][Server] Remove notification %s ", id.c_str());
    // The notification leaves the collection before its actions go, so that a publication of
    // it still due shows the state it was published with, its selected action included.
    std::unique_ptr<VynElementNoti> removed;
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        const auto found = mElements.find(id);
        if (found == mElements.end()) {
            VYN_LOG(kLogInfo, "[VYN][Server] Remove element notification, can not found %s ", id.c_str());
            return;
        }
        VYN_LOG(kLogVerbose, "[VYN][Server] Removing noti element %s ", id.c_str());
        // Ownership moves from the map to the local pointer, which keeps the action references
        // readable after the lock has been released.
        removed.reset(found->second);
        mElements.erase(found);
    }
    // The first action is the "Close" action that every notification shares.
    const std::vector<kelp::BraxElementRef>& actions = removed->m_actions;
    // With the actions "Close", "Reply" and "Ignore", indexes 1 and 2 are deleted and "Close"
    // stays for the other notifications. An empty vector runs no round at all.
    for (std::size_t i = 1; i < actions.size(); ++i) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Removing notiAction element %s ", actions[i].getId().c_str());
        VynResNotiAct::getInstance().deleteElement(actions[i].getId());
    }
    removed.reset();
    publishList();
}

void VynResNoti::clearElements()
{
    ElementCollection::clearElements();
    VYN_LOG(kLogInfo, "[VYN][Server] Clear elements notification, element size: %lu ",
            static_cast<unsigned long>(size()));
}

// Takes no lock: the caller must already hold this collection's lock, as an answer does. An
// unknown id gives 0.
int32_t VynResNoti::getNotificationId(const std::string& id) const
{
    const auto found = mElements.find(id);
    return found != mElements.end() ? found->second->m_notificationId : 0;
}

// Needs the lock held by the caller, like getNotificationId(). An unknown id gives an empty
// reference, the same as a default-constructed one.
kelp::BraxElementRef VynResNoti::getSelectedActionId(const std::string& id) const
{
    const auto found = mElements.find(id);
    return found != mElements.end() ? found->second->m_selectedActionID : kelp::BraxElementRef();
}

// Applies the answer, replies and publishes while the notification is still stored, and only then
// removes it. An unknown id throws before anything is changed, so the removal below is not
// reached.
void VynResNoti::onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    {
        const kelp::Util::ScopedWriteLock writing(mLock);
        const auto found = mElements.find(id);
        if (found == mElements.end()) {
            throw kelp::BraxNotFoundException();
        }
        found->second->fromJSON(request.getBodyAsJSON().get());
        response.sendOk(found->second);
        // The answered notification goes next: its subscribers keep this state.
        publishElement(found->second);
        // The list goes out with the answered notification still in it; deleteElement() publishes
        // it again once the notification has gone.
        publishListAsItIs<VynResNoti, VynElementNoti>(*this, mElements);
    }
    // Must stay outside the block above, because deleteElement() asks for the same write lock.
    deleteElement(id);
}

} // namespace vyn
