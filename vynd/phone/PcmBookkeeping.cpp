// The phone-connection server's bookkeeping: each known or discovered list of the connection
// manager is compared with the list taken in before it, and the device, service and
// device-list elements follow, their publications batched per list.
#include "vynd/phone/PcmServer.h"

#include "vynd/common/QueueMsg.h"
#include "vynd/common/VynLog.h"
#include "vynd/phone/DeviceRecord.h"
#include "vynd/phone/VynPhoneResDevList.h"
#include "vynd/phone/VynPhoneResDevice.h"
#include "vynd/phone/VynPhoneResService.h"

#include <cstring>

namespace vyn::core {

namespace {

bool sameId(const qlm::QlmBraxDevice& a, const qlm::QlmBraxDevice& b)
{
    return std::memcmp(a.mDeviceId, b.mDeviceId, sizeof(a.mDeviceId)) == 0;
}

// The first record of the list with the same unique device id, or null.
template <typename List>
const qlm::QlmBraxDevice* findRecord(const List& list, const qlm::QlmBraxDevice& record)
{
    for (int i = 0; i < list.mNumDevices; ++i) {
        if (sameId(list.mDevices[i], record)) {
            return &list.mDevices[i];
        }
    }
    return nullptr;
}

// The devices and services resources publish the changes of one list step together when it
// ends, also when a resource throws on the way: services first, then devices.
class PublicationBatch {
public:
    PublicationBatch()
    {
        VynPhoneResDevice::getInstance().startUpdate();
        VynPhoneResService::getInstance().startUpdate();
    }
    ~PublicationBatch()
    {
        VynPhoneResService::getInstance().endUpdate();
        VynPhoneResDevice::getInstance().endUpdate();
    }
    PublicationBatch(const PublicationBatch&) = delete;
    PublicationBatch& operator=(const PublicationBatch&) = delete;
};

template <typename List>
List listOf(const char* payload)
{
    auto list = queuedRecord<List>(payload);
    const int limit = static_cast<int>(std::size(list.mDevices));
    if (list.mNumDevices > limit) {
        list.mNumDevices = static_cast<uint8_t>(limit);
    }
    return list;
}

} // namespace

// The device element of each phone of the list, then its service elements, in list order: a
// phone whose earlier record `storedRecordOf` finds is updated, any other is made.
template <typename List, typename Lookup>
void CPcmServer::takeInRecords(const List& list, Lookup storedRecordOf)
{
    VynPhoneResDevice& devices = VynPhoneResDevice::getInstance();
    for (int j = 0; j < list.mNumDevices; ++j) {
        const qlm::QlmBraxDevice record = list.mDevices[j];
        const std::string id = uniqueIdOf(record);
        if (const qlm::QlmBraxDevice* stored = storedRecordOf(record)) {
            const qlm::QlmBraxDevice before = *stored;
            devices.updateElement(before, record);
            updateServiceState(id.c_str(), &record, &before);
        } else {
            VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] create device%s element", id.c_str());
            devices.createElement(record);
            updateServiceState(id.c_str(), &record, nullptr);
        }
    }
}

// The device-list element of the type follows the list: the URIs of the listed phones that
// have a device element, in list order.
template <typename List>
void CPcmServer::updateDeviceListElement(const List& list, eDevListType type)
{
    std::vector<std::string> uris;
    for (int i = 0; i < list.mNumDevices; ++i) {
        const std::string uri = VynPhoneResDevice::getInstance().getElementUri(list.mDevices[i]);
        if (!uri.empty()) {
            uris.push_back(uri);
        }
    }
    VynPhoneResDevList::getInstance().updateElement(uris, type);
}

void CPcmServer::parseKnownDevices(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto list = listOf<qlm::QlmBraxKnownDevices>(payload);
    VynPhoneResDevice& devices = VynPhoneResDevice::getInstance();
    const PublicationBatch batch;
    takeInRecords(list, [this](const qlm::QlmBraxDevice& record) {
        const qlm::QlmBraxDevice* stored = findRecord(m_knownDevices, record);
        return stored != nullptr ? stored : findRecord(m_discoveredDevices, record);
    });
    for (int i = 0; i < m_knownDevices.mNumDevices; ++i) {
        const qlm::QlmBraxDevice stored = m_knownDevices.mDevices[i];
        if (findRecord(list, stored) != nullptr) {
            continue;
        }
        const std::string id = uniqueIdOf(stored);
        updateServiceState(id.c_str(), nullptr, &stored);
        // A phone still in the discovered list keeps its device element: the discovered list
        // no longer knows it as new and would not make it again.
        if (findRecord(m_discoveredDevices, stored) != nullptr) {
            VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] NOT destroy device%s element", id.c_str());
            continue;
        }
        VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] destory device%s element", id.c_str());
        devices.destroyElement(stored);
    }
    m_knownDevices = list;
    updateDeviceListElement(m_knownDevices, eDevListKnown);
    updateServicePropertyOfDeviceElement();
}

void CPcmServer::parseDiscoveredDevices(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto list = listOf<qlm::QlmBraxDiscoveredDevices>(payload);
    VynPhoneResDevice& devices = VynPhoneResDevice::getInstance();
    const PublicationBatch batch;
    takeInRecords(list, [this](const qlm::QlmBraxDevice& record) { return findRecord(m_discoveredDevices, record); });
    for (int i = 0; i < m_discoveredDevices.mNumDevices; ++i) {
        const qlm::QlmBraxDevice stored = m_discoveredDevices.mDevices[i];
        if (findRecord(list, stored) != nullptr) {
            continue;
        }
        const std::string id = uniqueIdOf(stored);
        if (findRecord(m_knownDevices, stored) != nullptr) {
            VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] NOT destroy device%s element", id.c_str());
            continue;
        }
        updateServiceState(id.c_str(), nullptr, &stored);
        VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] destroy device%s element", id.c_str());
        devices.destroyElement(stored);
    }
    m_discoveredDevices = list;
    updateDeviceListElement(m_discoveredDevices, eDevListDiscovered);
    updateServicePropertyOfDeviceElement();
}

void CPcmServer::updateServiceState(const char* uniqueDeviceId, const qlm::QlmBraxDevice* recent,
                                    const qlm::QlmBraxDevice* stored)
{
    if (uniqueDeviceId == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server][Pcm] uniqueDeviceID is null");
        return;
    }
    if (recent == nullptr && stored == nullptr) {
        VYN_LOG(kLogError, "[VYN][Server][Pcm] t_recent and t_pre are null");
        return;
    }
    VynPhoneResService& services = VynPhoneResService::getInstance();
    // The services made or changed here go to the projection sessions together.
    std::vector<std::string> changed;
    if (stored == nullptr) {
        for (uint8_t type = 0; type < kServiceTypeCount; ++type) {
            const uint8_t state = serviceState(*recent, type);
            if ((state & (kServiceSupported | kServiceConnecting | kServiceConnected)) != 0 &&
                (state & kServiceDeactivated) == 0) {
                VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] new device%s create the service%d element", uniqueDeviceId,
                        type);
                // A phone first seen while its projection service already connects starts
                // its session now: no later list reports that step again.
                const std::string created = services.createElement(*recent, type);
                if (!created.empty()) {
                    changed.push_back(created);
                }
            }
        }
    } else if (recent == nullptr) {
        VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] device%s destroy all services", uniqueDeviceId);
        endSessions(destroyServiceElements(*stored));
        return;
    } else {
        for (uint8_t type = 0; type < kServiceTypeCount; ++type) {
            const uint8_t state = serviceState(*recent, type);
            std::string created;
            if ((state & kServiceSupported) != 0 && (state & kServiceDeactivated) == 0) {
                VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] device%s create the service%d element", uniqueDeviceId,
                        type);
                created = services.createElement(*recent, type);
            } else if ((state & kServiceSupported) == 0 ||
                       (state & (kServiceConnecting | kServiceConnected | kServiceDisconnecting)) == 0) {
                VYN_LOG(kLogVerbose, "[VYN][Server][Pcm] device%s destroy the service%d element", uniqueDeviceId,
                        type);
                const std::vector<std::string> destroyed = destroyServiceElement(*stored, type);
                if (technologyOfServiceType(type) != technologyNone) {
                    endSessions(destroyed);
                }
            }
            const std::string id = created.empty() ? services.updateElement(*stored, type, *recent) : created;
            if (!id.empty()) {
                changed.push_back(id);
            }
        }
    }
    if (!changed.empty() && m_sessions.updatePhoneServices) {
        m_sessions.updatePhoneServices(changed);
    }
}

void CPcmServer::endSessions(const std::vector<std::string>& serviceIds) const
{
    if (!m_sessions.endSession) {
        return;
    }
    for (const std::string& id : serviceIds) {
        m_sessions.endSession(id);
    }
}

void CPcmServer::updateMergeDeviceId(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto merge = queuedRecord<qlm::QlmBraxMergeDeviceId>(payload);
    const std::string removeId = textOf(merge.mRemovedDeviceId);
    const std::string remainId = textOf(merge.mRemainDeviceId);
    VYN_LOG(kLogInfo, "[VYN][Server] Merge deviceId mRemoveDeviceID = %s, mRemainDeviceID = %s", removeId.c_str(),
            remainId.c_str());
    int removed = -1;
    int remaining = -1;
    for (int i = 0; i < m_knownDevices.mNumDevices; ++i) {
        const std::string id = uniqueIdOf(m_knownDevices.mDevices[i]);
        if (id == removeId) {
            removed = i;
        }
        if (id == remainId) {
            remaining = i;
        }
    }
    if (removed < 0 || remaining < 0) {
        VYN_LOG(kLogInfo, "remainDevice or removeDevice is null!");
        return;
    }
    const qlm::QlmBraxDevice record = m_knownDevices.mDevices[removed];
    {
        // The removed phone's services go with it: no later list would remove them.
        const PublicationBatch batch;
        destroyServiceElements(record);
        VynPhoneResDevice::getInstance().destroyElement(record);
    }
    if (m_sessions.markDevicesMerged) {
        m_sessions.markDevicesMerged();
    }
    const int count = m_knownDevices.mNumDevices;
    std::memmove(&m_knownDevices.mDevices[removed], &m_knownDevices.mDevices[removed + 1],
                 sizeof(qlm::QlmBraxDevice) * static_cast<std::size_t>(count - removed - 1));
    std::memset(&m_knownDevices.mDevices[count - 1], 0, sizeof(qlm::QlmBraxDevice));
    m_knownDevices.mNumDevices = static_cast<uint8_t>(count - 1);
}

void CPcmServer::updateServicePropertyOfDeviceElement()
{
    VynPhoneResDevice::getInstance().updateElement(VynPhoneResService::getInstance().copyElements());
}

uint8_t CPcmServer::getConnStateOnSameTech(const std::string& serviceId, unsigned char index) const
{
    return VynPhoneResService::getInstance().getConnStateOnSameTech(serviceId, index);
}

uint8_t CPcmServer::getConnState(const std::string& serviceId) const
{
    return VynPhoneResService::getInstance().getConnectionState(serviceId);
}

uint8_t CPcmServer::getConnStateWithCache(const std::string& serviceId, const int& cached) const
{
    return VynPhoneResService::getInstance().getConnectionState(serviceId, static_cast<unsigned char>(cached & 0xFF));
}

uint8_t CPcmServer::getConnType(const std::string& serviceId) const
{
    return VynPhoneResService::getInstance().getConnectionType(serviceId);
}

eTechnology CPcmServer::getTechByService(const std::string& serviceId) const
{
    return VynPhoneResService::getInstance().getTechnologyByService(serviceId);
}

kelp::BraxElementRef CPcmServer::getDeviceByService(const std::string& serviceId) const
{
    return VynPhoneResService::getInstance().getDeviceByEleService(serviceId);
}

std::string CPcmServer::getDeviceUriByServiceUuid(const std::string& serviceId) const
{
    return VynPhoneResService::getInstance().getDeviceUriByServiceUuid(serviceId);
}

std::vector<std::string> CPcmServer::destroyServiceElements(const qlm::QlmBraxDevice& record)
{
    return destroyServiceElement(record, kServiceTypeAll);
}

std::vector<std::string> CPcmServer::destroyServiceElement(const qlm::QlmBraxDevice& record, uint8_t type)
{
    VynPhoneResDevice& devices = VynPhoneResDevice::getInstance();
    VynPhoneResService& services = VynPhoneResService::getInstance();
    const std::vector<std::string> uris = services.getElementUris(devices.getElementUri(record), type);
    devices.removeServiceRefs(record, uris);
    return services.destroyElement(record, type);
}

} // namespace vyn::core
