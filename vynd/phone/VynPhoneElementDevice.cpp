// A device element: its JSON, its values from the device records and its service references.

#include "vynd/phone/VynPhoneElementDevice.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/ServerFailure.h"
#include "vynd/common/VynLog.h"
#include "vynd/jorn/Pontilo.h"
#include "vynd/phone/DeviceRecord.h"
#include "vynd/phone/VynPhoneElementService.h"

#include <Poco/JSON/Array.h>

#include <algorithm>
#include <cstring>

namespace vyn {

const std::string VynPhoneElementDevice::KEY_BLUETOOTHDEVICEADDRESS = "bluetoothDeviceAddress";
const std::string VynPhoneElementDevice::KEY_BLUETOOTHDEVICECLASS = "bluetoothDeviceClass";
const std::string VynPhoneElementDevice::KEY_PRODUCTID = "productId";
const std::string VynPhoneElementDevice::KEY_SERVICESELECTIONLIST = "serviceSelectionList";
const std::string VynPhoneElementDevice::KEY_SERVICES = "services";
const std::string VynPhoneElementDevice::KEY_VENDORID = "vendorId";
const std::string VynPhoneElementDevice::KEY_VERSION = "version";
const std::string VynPhoneElementDevice::KEY_WLANMACADDRESS = "wlanMacAddress";
const std::string VynPhoneElementDevice::KEY_FOREGROUNDPHONE = "foregroundPhone";

namespace {

// What the connection manager reads as "no foreground phone".
const char kNoForegroundPhone[] = "0";

template <typename T>
void take(T& member, const T& value, bool& changed)
{
    if (member != value) {
        member = value;
        changed = true;
    }
}

// The referenced services, each written one level shallower; references to services that
// have gone are left out.
Poco::JSON::Array::Ptr servicesOf(const std::vector<kelp::BraxElementRef>& references, int depth)
{
    Poco::JSON::Array::Ptr array = new Poco::JSON::Array();
    try {
        for (const kelp::BraxElementRef& reference : references) {
            if (reference.getURI().empty()) {
                continue;
            }
            Poco::JSON::Object::Ptr service = new Poco::JSON::Object();
            reference.refToJSON(*service, kelp::BraxQueryOption::NO_FILTER, depth - 1);
            if (service->size() > 0) {
                array->add(service);
            }
        }
    } catch (...) {
        logCaughtServerFailure("[VYN][Server] %s");
    }
    return array;
}

// Rebuilds `list` from `elements` when it differs from them; true when it did.
bool rebuild(std::vector<kelp::BraxElementRef>& list, const std::vector<VynPhoneElementService*>& elements,
             const char* logFormat)
{
    bool same = list.size() == elements.size();
    for (std::size_t i = 0; same && i < list.size(); ++i) {
        same = std::any_of(elements.begin(), elements.end(),
                           [&](const VynPhoneElementService* s) { return s->getId() == list[i].getId(); });
    }
    if (same) {
        return false;
    }
    list.clear();
    for (const VynPhoneElementService* service : elements) {
        VYN_LOG(kLogVerbose, logFormat, service->getId().c_str());
        list.emplace_back(service->getURI());
    }
    return true;
}

} // namespace

VynPhoneElementDevice::VynPhoneElementDevice(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

bool VynPhoneElementDevice::convertFromJornData(const qlm::QlmBraxDevice& record)
{
    bool changed = false;
    const std::string name = textOf(record.mDeviceName);
    setName(name.empty() ? "Device-empty" : name);
    take(m_receivedName, name, changed);
    take(m_uniqueDeviceId, uniqueIdOf(record), changed);
    take(m_bluetoothDeviceAddress, textOf(record.mBtMac), changed);
    take(m_bluetoothDeviceClass, textOf(record.mBtDeviceClass), changed);
    take(m_productId, textOf(record.mProductId), changed);
    take(m_vendorId, textOf(record.mVendorId), changed);
    take(m_version, textOf(record.mVersion), changed);
    take(m_wlanMacAddress, textOf(record.mWlanMac), changed);
    take(m_firstSelection, record.mFirstOffered, changed);
    take(m_secondSelection, record.mSecondOffered, changed);
    take(m_foregroundPhone, (record.mFlags & qlm::kDeviceFlagForeground) != 0, changed);
    return changed;
}

bool VynPhoneElementDevice::match(const qlm::QlmBraxDevice& record) const
{
    return m_uniqueDeviceId == uniqueIdOf(record);
}

bool VynPhoneElementDevice::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match(KEY_BLUETOOTHDEVICEADDRESS, m_bluetoothDeviceAddress) &&
           option.match(KEY_BLUETOOTHDEVICECLASS, m_bluetoothDeviceClass) &&
           option.match(KEY_PRODUCTID, m_productId) && option.match(KEY_VENDORID, m_vendorId) &&
           option.match(KEY_VERSION, m_version) && option.match(KEY_WLANMACADDRESS, m_wlanMacAddress) &&
           option.match(KEY_FOREGROUNDPHONE, m_foregroundPhone ? "true" : "false");
}

bool VynPhoneElementDevice::textSearch(const kelp::BraxQueryOption& option) const
{
    if (kelp::BraxObject::textSearch(option)) {
        return true;
    }
    for (const std::string* text : {&m_bluetoothDeviceAddress, &m_bluetoothDeviceClass, &m_productId, &m_vendorId}) {
        if (option.textSearch(*text)) {
            return true;
        }
    }
    return option.textSearch(m_foregroundPhone ? "true" : "false") || option.textSearch(m_version) ||
           option.textSearch(m_wlanMacAddress);
}

void VynPhoneElementDevice::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const auto put = [&](const std::string& key, const Poco::Dynamic::Var& value) {
        if (option.includeField(key)) {
            object.set(key, value);
        }
    };
    put(KEY_BLUETOOTHDEVICEADDRESS, m_bluetoothDeviceAddress);
    put(KEY_BLUETOOTHDEVICECLASS, m_bluetoothDeviceClass);
    put(KEY_PRODUCTID, m_productId);
    for (const auto& [key, list] : {std::make_pair(&KEY_SERVICESELECTIONLIST, &m_serviceSelectionList),
                                    std::make_pair(&KEY_SERVICES, &m_services)}) {
        if (option.includeField(*key)) {
            Poco::JSON::Array::Ptr array = servicesOf(*list, depth);
            if (array->size() > 0) {
                object.set(*key, array);
            }
        }
    }
    put(KEY_VENDORID, m_vendorId);
    put(KEY_VERSION, m_version);
    put(KEY_WLANMACADDRESS, m_wlanMacAddress);
    put(KEY_FOREGROUNDPHONE, m_foregroundPhone);
}

std::optional<bool> VynPhoneElementDevice::foregroundPhoneOf(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return std::nullopt;
    }
    if (body->has(KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
    if (!body->has(KEY_FOREGROUNDPHONE)) {
        return std::nullopt;
    }
    const Poco::Dynamic::Var value = body->get(KEY_FOREGROUNDPHONE);
    if (value.isEmpty() || value.type() != typeid(bool)) {
        throw kelp::BraxBadRequestException();
    }
    return value.extract<bool>();
}

kelp::BraxElement* VynPhoneElementDevice::fromJSON(const Poco::JSON::Object* body)
{
    foregroundPhoneOf(body);
    return this;
}

void VynPhoneElementDevice::requestForegroundPhone(bool foreground) const
{
    vynbtapp::BTForegroundPhone bluetooth{};
    std::memcpy(bluetooth.mBtAddress, m_bluetoothDeviceAddress.data(),
                std::min(m_bluetoothDeviceAddress.size(), sizeof(bluetooth.mBtAddress)));
    bluetooth.mForegroundPhone = foreground;
    CPontilo::getInstance()->sendForegroundPhone(bluetooth);

    qlm::QlmBraxForegroundPhone daemon{};
    const std::string id = foreground ? m_uniqueDeviceId : kNoForegroundPhone;
    std::memcpy(daemon.mDeviceId, id.data(), std::min(id.size(), sizeof(daemon.mDeviceId)));
    CPontilo::getInstance()->sendForegroundPhone(daemon);
}

void VynPhoneElementDevice::updateServicesProperty(const std::map<std::string, VynPhoneElementService*>& services,
                                                   bool& changed)
{
    const std::string uri = getURI();
    std::vector<VynPhoneElementService*> all;
    std::vector<VynPhoneElementService*> selected;
    for (const auto& [id, service] : services) {
        if (service == nullptr || service->m_device.getURI() != uri) {
            continue;
        }
        all.push_back(service);
        if (service->m_type == m_firstSelection || service->m_type == m_secondSelection) {
            selected.push_back(service);
        }
    }
    if (rebuild(m_serviceSelectionList, selected, "[VYN][Server] Update devices.serviceSelectionList uuid = %s")) {
        changed = true;
    }
    if (rebuild(m_services, all, "[VYN][Server] Update devices.service uuid = %s")) {
        changed = true;
    }
}

bool VynPhoneElementDevice::removeServiceRef(const std::vector<std::string>& serviceUris)
{
    bool removed = false;
    for (const std::string& uri : serviceUris) {
        for (auto* list : {&m_services, &m_serviceSelectionList}) {
            const auto found = std::find_if(list->begin(), list->end(),
                                            [&](const kelp::BraxElementRef& r) { return r.getURI() == uri; });
            if (found != list->end()) {
                list->erase(found);
                removed = true;
            }
        }
    }
    return removed;
}

} // namespace vyn
