// The services collection: the phones' services from the device records and their batches.

#include "vynd/phone/VynPhoneResService.h"

#include "common/Settings.h"
#include "vynd/common/VynLog.h"
#include "vynd/resources/ListAsItIs.h"
#include "vynd/phone/DeviceRecord.h"
#include "vynd/phone/VynPhoneResDevice.h"

#include <algorithm>
#include <cstdlib>

namespace vyn {

// Makes, updates and removes the service elements of the phones from device records, and tells the
// subscribers of the changes. A record is first resolved to its device element through
// VynPhoneResDevice; the service then refers to that device, and lookups compare its URI or id.
// mLock guards the element map, mWaitMutex the batch depth, deadline and wait count. The devices
// collection is asked only while mLock is free, and addPublish is called after its release.
// startUpdate and endUpdate bracket a batch, and the blocking list publications inside it share
// one deadline.
VynPhoneResService::VynPhoneResService() : ElementCollection("services", "[VYN][Server] Error: element is null") {}

// Picks the less-than comparison for a sort by one attribute, given by its member name. The raw
// stored values are compared, so states and types sort by number and not by their JSON words. Any
// other name gives an empty order.
ElementOrder<VynPhoneElementService> VynPhoneResService::attributeOrder(const std::string& member)
{
    using S = VynPhoneElementService;
    if (member == "m_connectionState") {
        return [](const S& a, const S& b) { return a.m_connectionState < b.m_connectionState; };
    }
    if (member == "m_lastConnected") {
        return [](const S& a, const S& b) { return a.m_lastConnected < b.m_lastConnected; };
    }
    if (member == "m_temporaryNotAvailable") {
        return [](const S& a, const S& b) { return a.m_temporaryNotAvailable < b.m_temporaryNotAvailable; };
    }
    if (member == "m_type") {
        return [](const S& a, const S& b) { return a.m_type < b.m_type; };
    }
    return {};
}

namespace {

// The bound of a wait for the services list's publication.
std::chrono::milliseconds publicationWait()
{
    // Read as decimal milliseconds: "250" gives 250 ms. strtol yields 0 for text without a leading
    // number, so "abc", "0" and "-5" all fall back to the 1000 ms of kPublicationWait.
    const std::string text = zorv::setting("VYND_SERVICE_LIST_WAIT_MS", "");
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 ? std::chrono::milliseconds(value) : VynPhoneResService::kPublicationWait;
}

} // namespace

void VynPhoneResService::startUpdate()
{
    {
        // Batches may nest, and only the outermost, which finds the depth at 0, sets the deadline.
        // Its waits spend one common budget: with 1000 ms, a first wait of 700 ms leaves the
        // second at most 300 ms.
        std::lock_guard<std::mutex> guard(mWaitMutex);
        if (mBatchDepth++ == 0) {
            mWaitDeadline = std::chrono::steady_clock::now() + publicationWait();
        }
    }
    BraxPublishTracker::startUpdate();
}

void VynPhoneResService::endUpdate()
{
    {
        std::lock_guard<std::mutex> guard(mWaitMutex);
        // Stops at 0 on an unmatched call. From -1, the next startUpdate would not find 0 and
        // would keep an old deadline.
        if (mBatchDepth > 0) {
            --mBatchDepth;
        }
    }
    BraxPublishTracker::endUpdate();
}

void VynPhoneResService::publishListAndWait()
{
    std::chrono::steady_clock::time_point deadline;
    unsigned long wait = 0;
    {
        std::lock_guard<std::mutex> guard(mWaitMutex);
        // Inside a batch the common deadline holds, even when it has already passed; outside one,
        // this call gets a full bound of its own. The count raised next is this wait's ticket,
        // unique because it is taken under the mutex.
        deadline = mBatchDepth > 0 ? mWaitDeadline : std::chrono::steady_clock::now() + publicationWait();
        wait = ++mWaitsAsked;
    }
    publishList();
    // The publishing thread runs the mark after the list's deliveries, however many
    // subscriptions there are: with none, the wait ends at once.
    const bool queued = afterPublications([marks = mMarks, wait] {
        {
            // max keeps the mark from going back when a lower ticket is marked after a higher one.
            std::lock_guard<std::mutex> guard(marks->mutex);
            marks->delivered = std::max(marks->delivered, wait);
        }
        marks->done.notify_all();
    });
    // Without a queued mark nothing would wake the wait, and it would run to its deadline for
    // nothing.
    if (!queued) {
        return;
    }
    std::unique_lock<std::mutex> lock(mMarks->mutex);
    try {
        // The predicate is checked under the marks' mutex, so a mark made before the wait starts
        // is seen and a spurious wakeup waits on. A timeout is only logged: the caller carries on
        // with its element in place.
        if (!mMarks->done.wait_until(lock, deadline, [&] { return mMarks->delivered >= wait; })) {
            VYN_LOG(kLogError, "[VYN][Server] services list not published within its bound");
        }
    } catch (const std::system_error& error) {
        VYN_LOG(kLogError, "[VYN][Server] : %s", error.what());
    }
}

// Builds the element without the lock and takes it only to file the element. The existence check
// and the filing are separate steps, so the absence of duplicates rests on one thread making the
// services.
std::string VynPhoneResService::createElement(const qlm::QlmBraxDevice& record, uint8_t type)
{
    if (type >= kServiceTypeCount) {
        return {};
    }
    VynPhoneResDevice& devices = VynPhoneResDevice::getInstance();
    const std::string deviceUri = devices.getElementUri(record);
    const std::string deviceId = devices.getElementUuid(record);
    if (deviceUri.empty() || isServiceExisted(deviceId, type)) {
        return {};
    }
    auto* service = new VynPhoneElementService(this);
    service->setName("Service-" + service->getId());
    // Set before the conversion, which is given the record but no type.
    service->setType(type);
    service->convertFromJornData(record);
    service->m_device = kelp::BraxElementRef(deviceUri);
    // Copied while the element is still this thread's own, so the log and the result need not
    // touch it after the lock is released.
    const std::string id = service->getId();
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        addElement(service);
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] Create service element %s, type %d, for device %s success", id.c_str(), type,
            uniqueIdOf(record).c_str());
    addPublish();
    // A selected service, and hands-free, reach the subscribers before the list goes on.
    if (type == record.mFirstOffered || type == record.mSecondOffered || type == kServiceTypeHfp) {
        publishListAndWait();
    }
    return id;
}

// Compares the type's state in the two records and converts the element from recent only when they
// differ. The device is looked up through key. createElement refuses a second service of the same
// device and type, so one match is expected.
std::string VynPhoneResService::updateElement(const qlm::QlmBraxDevice& key, uint8_t type,
                                              const qlm::QlmBraxDevice& recent)
{
    VynPhoneResDevice& devices = VynPhoneResDevice::getInstance();
    const std::string deviceUri = devices.getElementUri(key);
    if (deviceUri.empty()) {
        return {};
    }
    // Read before this resource's lock is taken: no lock of the devices is asked for under it.
    const bool audioQualityShown = devices.getAudioQualityInfoDisplayed(devices.getElementUuid(key));
    // True when recent has A2DP connected, the device has not had its audio quality info displayed
    // and the record's first-A2DP flag is clear.
    const bool a2dpFirstConnected = type == kServiceTypeA2dp &&
                                    (serviceState(recent, kServiceTypeA2dp) & kServiceConnected) != 0 &&
                                    !audioQualityShown && (recent.mFlags & qlm::kDeviceFlagFirstA2dp) == 0;
    std::string changedId;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        for (auto& [id, service] : mElements) {
            if (service == nullptr || service->m_type != type || service->m_device.getURI() != deviceUri) {
                continue;
            }
            if (type < kServiceTypeCount && serviceState(key, type) == serviceState(recent, type)) {
                auto& history = service->m_history;
                // An unchanged state still takes a place in the history: {1, 3, 3, 3} becomes {1,
                // 1, 3, 3}. The right side is built whole before the assignment, so it reads the
                // old entries. changedId stays empty, so this alone publishes nothing.
                history = {history[0], history[0], history[1], history[2]};
            } else {
                service->convertFromJornData(recent);
                changedId = service->getId();
            }
            // Also runs when the state is unchanged, so the flag alone can make the element count
            // as changed.
            if (a2dpFirstConnected && !service->m_audioQualityInfoDisplayed) {
                // Set here, so published as any other change of the element is.
                service->m_audioQualityInfoDisplayed = true;
                changedId = service->getId();
            }
        }
    }
    if (!changedId.empty()) {
        VYN_LOG(kLogVerbose, "[VYN][Server] publishElement %s", changedId.c_str());
        addPublish(changedId);
    }
    return changedId;
}

std::vector<std::string> VynPhoneResService::destroyElement(const qlm::QlmBraxDevice& record, uint8_t type)
{
    const std::string deviceUri = VynPhoneResDevice::getInstance().getElementUri(record);
    if (deviceUri.empty()) {
        return {};
    }
    std::vector<VynPhoneElementService*> removed;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        for (auto entry = mElements.begin(); entry != mElements.end();) {
            VynPhoneElementService* service = entry->second;
            if (service != nullptr && service->m_device.getURI() == deviceUri &&
                (type == kServiceTypeAll || service->m_type == type)) {
                removed.push_back(service);
                // erase returns the entry after the removed one; stepping on here as well would
                // skip an element.
                entry = mElements.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    // Out of the map, so no reader reaches them any more: deleted outside the lock.
    std::vector<std::string> ids;
    for (VynPhoneElementService* service : removed) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Deleting element %s", service->getURI().c_str());
        ids.push_back(service->getId());
        delete service;
    }
    if (!ids.empty()) {
        addPublish();
    }
    return ids;
}

bool VynPhoneResService::isServiceExisted(const std::string& deviceId, uint8_t type) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    for (const auto& [id, service] : mElements) {
        if (service != nullptr && service->m_type == type && service->m_device.getId() == deviceId) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> VynPhoneResService::getElementUris(const std::string& deviceUri, uint8_t type) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    std::vector<std::string> uris;
    for (const auto& [id, service] : mElements) {
        if (service != nullptr && service->m_device.getURI() == deviceUri &&
            (type == kServiceTypeAll || service->m_type == type)) {
            uris.push_back(service->getURI());
        }
    }
    return uris;
}

std::string VynPhoneResService::getUriOfServiceByDeviceAndType(const std::string& deviceUri, uint8_t type) const
{
    // kServiceTypeAll is refused because getElementUris takes it as a wildcard, and the first URI
    // could then belong to a service of any type.
    if (deviceUri.empty() || type == kServiceTypeAll) {
        return {};
    }
    const std::vector<std::string> uris = getElementUris(deviceUri, type);
    return uris.empty() ? std::string() : uris.front();
}

namespace {

constexpr uint8_t kNoServiceType = 15;

// The pointer is into the collection, so the caller holds mLock for as long as it uses it. Null
// stands for an unknown id and for a null entry alike.
const VynPhoneElementService* findService(const ElementMap<VynPhoneElementService>& services, const std::string& id)
{
    const auto found = services.find(id);
    return found != services.end() ? found->second : nullptr;
}

} // namespace

uint8_t VynPhoneResService::getConnectionState(const std::string& id) const
{
    return getConnectionState(id, 0);
}

uint8_t VynPhoneResService::getConnectionState(const std::string& id, const unsigned char& index) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementService* service = findService(mElements, id);
    // The index is checked before the read: 4 or more gives kDisconnected, as the history has four
    // entries.
    if (service == nullptr || index >= service->m_history.size()) {
        return VynPhoneElementService::kDisconnected;
    }
    return service->m_history[index];
}

uint8_t VynPhoneResService::getConnectionType(const std::string& id) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementService* service = findService(mElements, id);
    return service != nullptr ? service->m_type : kNoServiceType;
}

eTechnology VynPhoneResService::getTechnologyByService(const std::string& id) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementService* service = findService(mElements, id);
    return service != nullptr ? service->guessTechnology() : technologyNone;
}

// Returned by value: the copy is made under the lock and outlives the service.
kelp::BraxElementRef VynPhoneResService::getDeviceByEleService(const std::string& id) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementService* service = findService(mElements, id);
    return service != nullptr ? service->m_device : kelp::BraxElementRef();
}

std::string VynPhoneResService::getDeviceUriByServiceUuid(const std::string& id) const
{
    return getDeviceByEleService(id).getURI();
}

uint8_t VynPhoneResService::getConnStateOnSameTech(const std::string& id, unsigned char index) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementService* service = findService(mElements, id);
    uint8_t state = VynPhoneElementService::kDisconnected;
    if (service == nullptr || index >= service->m_history.size()) {
        return state;
    }
    const eTechnology technology = service->guessTechnology();
    if (technology == technologyNone) {
        return state;
    }
    // The loop does not stop at the first match, so a later service in map order overrides an
    // earlier one: entries 1, 3 and 2 give 2. The service asked for takes part too. Its index
    // check covers the others, since the histories have one fixed size.
    for (const auto& [otherId, other] : mElements) {
        if (other->m_device.getId() == service->m_device.getId() && other->guessTechnology() == technology &&
            other->m_history[index] != VynPhoneElementService::kDisconnected) {
            state = other->m_history[index];
            VYN_LOG(kLogVerbose, "[VYN][Server] Get connection state of service %s cache[%d]=%d", otherId.c_str(),
                    index, state);
        }
    }
    return state;
}

ElementMap<VynPhoneElementService> VynPhoneResService::copyElements() const
{
    // Copies the pointers, not the elements, so a copy is of use only until destroyElement deletes
    // one of them.
    kelp::Util::ScopedReadLock reading(mLock);
    return mElements;
}

void VynPhoneResService::publishResource()
{
    publishList();
}

// A subscriber of the list learns of its elements' changes too: it gets the list as it is
// with them, once for the whole batch (a batch that published the whole list has given it
// already).
void VynPhoneResService::publishElementList(const std::vector<std::string>& ids)
{
    kelp::Util::ScopedReadLock reading(mLock);
    bool published = false;
    // An id whose element has since been removed is passed over; if none is left, the list is not
    // sent from here either.
    for (const std::string& id : ids) {
        const auto found = mElements.find(id);
        if (found != mElements.end() && found->second != nullptr) {
            publishElement(found->second);
            published = true;
        }
    }
    if (published && !resourcePublishedWithThem()) {
        publishListAsItIs<VynPhoneResService, VynPhoneElementService>(*this, mElements);
    }
}

void VynPhoneResService::addElement(kelp::BraxElement* element)
{
    // Takes no lock itself: createElement holds mLock for writing around this call.
    fileElement_l(element);
}

// Applies the body under the write lock, answers under the read lock, then publishes and informs
// the device with neither held. When fromJSON throws on a refused body, the guard releases the
// lock and the answer, the publication and the device call are all skipped.
void VynPhoneResService::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                         kelp::BraxResponse& response)
{
    bool audioQualityShown = false;
    std::string deviceId;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        const auto found = mElements.find(id);
        if (found == mElements.end() || found->second == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        VynPhoneElementService* service = found->second;
        service->fromJSON(request.getBodyAsJSON().get());
        // Read after the write, so it is the flag as it now stands, not what the body asked for. A
        // body that changes only the consent state still passes an already set flag on to the
        // device.
        audioQualityShown = service->m_audioQualityInfoDisplayed;
        deviceId = service->m_device.getId();
    }
    {
        kelp::Util::ScopedReadLock reading(mLock);
        const auto found = mElements.find(id);
        if (found != mElements.end() && found->second != nullptr) {
            response.sendOk(found->second);
        }
    }
    addPublish(id);
    if (audioQualityShown) {
        VynPhoneResDevice::getInstance().setAudioQualityInfoDisplayed(deviceId);
    }
}

void VynPhoneResService::onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty)
{
    publishElementListCommon<VynPhoneResService, VynPhoneElementService>(subscription, deliverEmpty, mLock,
                                                                         mElements);
}

} // namespace vyn
