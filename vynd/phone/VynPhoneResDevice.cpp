// The devices collection: the phones of the manager's lists, made, changed and removed.

#include "vynd/phone/VynPhoneResDevice.h"

#include "vynd/common/ServerFailure.h"
#include "vynd/common/VynLog.h"
#include "vynd/resources/ResourceCommon.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vyn {

namespace {

// A write the connection manager carries out: answered before it has stored anything.
constexpr int kStatusAccepted = 202;
const char* const kForegroundAccepted = "foreground phone requested; the element shows it with the next device list";

} // namespace

VynPhoneResDevice& VynPhoneResDevice::getInstance()
{
    static VynPhoneResDevice resource;
    return resource;
}

VynPhoneResDevice::VynPhoneResDevice() : ServerOwnedResource("devices") {}

VynPhoneResDevice::~VynPhoneResDevice()
{
    clearElements();
}

VynPhoneElementDevice* VynPhoneResDevice::find_l(const qlm::QlmBraxDevice& record) const
{
    for (VynPhoneElementDevice* device : mDevices) {
        if (device->match(record)) {
            return device;
        }
    }
    return nullptr;
}

VynPhoneElementDevice* VynPhoneResDevice::find_l(const std::string& id) const
{
    for (VynPhoneElementDevice* device : mDevices) {
        if (device->hasId(id)) {
            return device;
        }
    }
    return nullptr;
}

VynPhoneElementDevice* VynPhoneResDevice::findByUniqueDeviceId_l(const std::string& uniqueDeviceId) const
{
    if (uniqueDeviceId.empty()) {
        return nullptr;
    }
    for (VynPhoneElementDevice* device : mDevices) {
        if (device->m_uniqueDeviceId == uniqueDeviceId) {
            return device;
        }
    }
    return nullptr;
}

void VynPhoneResDevice::createElement(const qlm::QlmBraxDevice& record)
{
    // Only the manager thread adds or removes devices: the check holds until the insertion.
    if (!getElementUri(record).empty()) {
        VYN_LOG(kLogError, "[VYN][Server] Error: exception still create Device although it exsited ");
        return;
    }
    auto* device = new VynPhoneElementDevice(this);
    device->setName("Device-" + device->getId());
    device->convertFromJornData(record);
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        addElement(device);
    }
    addPublish();
}

void VynPhoneResDevice::updateElement(const qlm::QlmBraxDevice& key, const qlm::QlmBraxDevice& recent)
{
    std::string changedId;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        VynPhoneElementDevice* device = find_l(key);
        if (device == nullptr) {
            return;
        }
        if (device->convertFromJornData(recent)) {
            changedId = device->getId();
        }
    }
    if (!changedId.empty()) {
        addPublish(changedId);
    }
}

void VynPhoneResDevice::destroyElement(const qlm::QlmBraxDevice& record)
{
    std::vector<VynPhoneElementDevice*> removed;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        const auto kept = std::stable_partition(mDevices.begin(), mDevices.end(),
                                                [&](const VynPhoneElementDevice* d) { return !d->match(record); });
        removed.assign(kept, mDevices.end());
        mDevices.erase(kept, mDevices.end());
    }
    // No longer reachable through the list: deleted outside the lock.
    for (VynPhoneElementDevice* device : removed) {
        VYN_LOG(kLogVerbose, "[VYN][Server] Deleting element %s", device->getURI().c_str());
        delete device;
    }
    if (!removed.empty()) {
        addPublish();
    }
}

void VynPhoneResDevice::updateElement(const std::map<std::string, VynPhoneElementService*>& services)
{
    std::vector<std::string> changed;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        for (VynPhoneElementDevice* device : mDevices) {
            try {
                bool deviceChanged = false;
                device->updateServicesProperty(services, deviceChanged);
                if (deviceChanged) {
                    changed.push_back(device->getId());
                }
            } catch (...) {
                logCaughtServerFailure();
            }
        }
    }
    if (!changed.empty()) {
        addPublish(changed);
    }
}

void VynPhoneResDevice::removeServiceRefs(const qlm::QlmBraxDevice& record, const std::vector<std::string>& serviceUris)
{
    std::string changedId;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        VynPhoneElementDevice* device = find_l(record);
        if (device != nullptr && device->removeServiceRef(serviceUris)) {
            changedId = device->getId();
        }
    }
    if (!changedId.empty()) {
        addPublish(changedId);
    }
}

void VynPhoneResDevice::clearElements()
{
    std::vector<VynPhoneElementDevice*> devices;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        devices.swap(mDevices);
    }
    for (VynPhoneElementDevice* device : devices) {
        delete device;
    }
}

std::string VynPhoneResDevice::getElementUri(const qlm::QlmBraxDevice& record) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(record);
    return device != nullptr ? device->getURI() : std::string();
}

std::string VynPhoneResDevice::getElementUuid(const qlm::QlmBraxDevice& record) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(record);
    return device != nullptr ? device->getId() : std::string();
}

std::string VynPhoneResDevice::getUniqueDeviceId(const std::string& id) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(id);
    return device != nullptr ? device->m_uniqueDeviceId : std::string();
}

bool VynPhoneResDevice::copyUniqueDeviceId(const kelp::BraxElementRef& reference, char (&field)[5]) const
{
    const std::string id = getUniqueDeviceId(reference.getId());
    if (id.empty()) {
        VYN_LOG(kLogError, "[VYN][Server] no device element at %s", reference.getURI().c_str());
        return false;
    }
    if (id.size() >= sizeof(field)) {
        VYN_LOG(kLogError, "[VYN][Server] unique device id %s does not fit its record", id.c_str());
        return false;
    }
    std::memcpy(field, id.c_str(), id.size() + 1);
    return true;
}

std::string VynPhoneResDevice::getUriByUniqueDeviceId(const std::string& uniqueDeviceId) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = findByUniqueDeviceId_l(uniqueDeviceId);
    return device != nullptr ? device->getURI() : std::string();
}

std::string VynPhoneResDevice::getNameByUniqueDeviceId(const std::string& uniqueDeviceId) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = findByUniqueDeviceId_l(uniqueDeviceId);
    return device != nullptr ? device->getName() : std::string();
}

std::string VynPhoneResDevice::getUriByBtAddress(const std::string& address) const
{
    if (address.empty()) {
        return {};
    }
    kelp::Util::ScopedReadLock reading(mLock);
    for (const VynPhoneElementDevice* device : mDevices) {
        if (device->m_bluetoothDeviceAddress == address) {
            return device->getURI();
        }
    }
    return {};
}

std::string VynPhoneResDevice::getDeviceName(const std::string& id) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(id);
    return device != nullptr ? device->getName() : std::string();
}

bool VynPhoneResDevice::getAudioQualityInfoDisplayed(const std::string& id) const
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(id);
    return device != nullptr && device->m_audioQualityInfoDisplayed;
}

void VynPhoneResDevice::setAudioQualityInfoDisplayed(const std::string& id)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (VynPhoneElementDevice* device = find_l(id)) {
        device->m_audioQualityInfoDisplayed = true;
    }
}

void VynPhoneResDevice::publishResource()
{
    publishList();
}

// Publishing changes nothing: the read lock suffices, and the services that a device writes
// into its publication are read under their own resource's lock meanwhile. A subscriber of the
// list learns of its elements' changes too: it gets the list as it is with them, once for the
// whole batch (a batch that published the whole list has given it already).
void VynPhoneResDevice::publishElementList(const std::vector<std::string>& ids)
{
    kelp::Util::ScopedReadLock reading(mLock);
    bool published = false;
    for (const std::string& id : ids) {
        if (VynPhoneElementDevice* device = find_l(id)) {
            publishElement(device);
            published = true;
        }
    }
    if (published && !resourcePublishedWithThem()) {
        publishListNow([this](const kelp::WsSubscription& subscription) {
            const std::vector<VynPhoneElementDevice*> selected = select_l(subscription.getQueryOption());
            return std::vector<kelp::BraxElement*>(selected.begin(), selected.end());
        });
    }
}

void VynPhoneResDevice::addElement(kelp::BraxElement* element)
{
    auto* device = dynamic_cast<VynPhoneElementDevice*>(element);
    if (device == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] element is null");
        return;
    }
    if (find_l(device->getId()) == nullptr) {
        mDevices.push_back(device);
    }
}

kelp::BraxElement* VynPhoneResDevice::getElement(const std::string& id) const
{
    return find_l(id);
}

std::vector<VynPhoneElementDevice*> VynPhoneResDevice::select_l(const kelp::BraxQueryOption& option) const
{
    std::vector<VynPhoneElementDevice*> selected;
    for (VynPhoneElementDevice* device : mDevices) {
        if (device->match(option) && device->textSearch(option)) {
            selected.push_back(device);
        }
    }
    return selected;
}

void VynPhoneResDevice::onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(id);
    if (device == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] the element %s is not found", id.c_str());
        throw kelp::BraxNotFoundException();
    }
    if (!device->match(request.getQueryOption()) || !device->textSearch(request.getQueryOption())) {
        throw kelp::BraxBadRequestException("Query option non match");
    }
    response.sendOk(device);
}

void VynPhoneResDevice::onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    kelp::Util::ScopedReadLock reading(mLock);
    response.sendOk(select_l(request.getQueryOption()), nullptr);
}

void VynPhoneResDevice::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                        kelp::BraxResponse& response)
{
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(id);
    if (device == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server] the element %s is not found", id.c_str());
        throw kelp::BraxNotFoundException();
    }
    const std::optional<bool> foreground = VynPhoneElementDevice::foregroundPhoneOf(body.get());
    if (!foreground) {
        response.sendOk(device);
        return;
    }
    device->requestForegroundPhone(*foreground);
    // Nothing is stored yet: the element shows the change once the connection manager's next
    // device record carries it, and its subscribers are given it then.
    response.send(kStatusAccepted, kForegroundAccepted);
}

void VynPhoneResDevice::onPublishElement(kelp::WsSubscription* subscription)
{
    if (subscription == nullptr) {
        return;
    }
    kelp::Util::ScopedReadLock reading(mLock);
    if (const VynPhoneElementDevice* device = find_l(subscription->getElementId())) {
        subscription->sendElement(device);
    }
}

void VynPhoneResDevice::onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty)
{
    if (subscription == nullptr) {
        return;
    }
    const kelp::BraxQueryOption option = subscription->getQueryOption();
    kelp::Util::ScopedReadLock reading(mLock);
    const auto selected = select_l(option);
    if (deliverEmpty || !selected.empty()) {
        subscription->sendList(selected);
    }
}

bool VynPhoneResDevice::refToJSON(const std::string& id, Poco::JSON::Object& object,
                                  const kelp::BraxQueryOption& option, int depth)
{
    kelp::Util::ScopedReadLock reading(mLock);
    const VynPhoneElementDevice* device = find_l(id);
    if (device == nullptr) {
        return false;
    }
    device->toJSON(object, option, depth);
    return true;
}

} // namespace vyn
