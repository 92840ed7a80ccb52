#pragma once

// The phone-connection collection "devices".

#include "common/VynPackets.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/resources/ServerOwnedResource.h"
#include "vynd/common/BraxPublishTracker.h"
#include "vynd/phone/VynPhoneElementDevice.h"

#include <map>
#include <string>
#include <vector>

namespace vyn {

class VynPhoneElementService;

// The collection "devices": one element per phone of the connection manager's lists, in the
// order the elements were made. The manager thread makes, changes and removes them; changes
// are published through the tracker, in batches while a device list is taken in.
class VynPhoneResDevice : public ServerOwnedResource, public BraxPublishTracker {
public:
    static VynPhoneResDevice& getInstance();
    ~VynPhoneResDevice() override;

    void createElement(const qlm::QlmBraxDevice& record);
    void updateElement(const qlm::QlmBraxDevice& key, const qlm::QlmBraxDevice& recent);
    void destroyElement(const qlm::QlmBraxDevice& record);
    void updateElement(const std::map<std::string, VynPhoneElementService*>& services);
    void removeServiceRefs(const qlm::QlmBraxDevice& record, const std::vector<std::string>& serviceUris);
    void clearElements();

    std::string getElementUri(const qlm::QlmBraxDevice& record) const;
    std::string getElementUuid(const qlm::QlmBraxDevice& record) const;
    std::string getUniqueDeviceId(const std::string& id) const;
    // Copies the unique id of the device element that the reference leads to, with its closing
    // zero, into a record's 5-byte field. False, with a log line, when the reference leads to no
    // device element or the id does not fit: a request must never name a phone by a cut id.
    bool copyUniqueDeviceId(const kelp::BraxElementRef& reference, char (&field)[5]) const;
    // URI and name of the device element with that unique device id; empty when there is none.
    std::string getUriByUniqueDeviceId(const std::string& uniqueDeviceId) const;
    std::string getNameByUniqueDeviceId(const std::string& uniqueDeviceId) const;
    // URI of the device element with that Bluetooth address; empty when there is none.
    std::string getUriByBtAddress(const std::string& address) const;
    // The name of the device element with that id; empty when there is none.
    std::string getDeviceName(const std::string& id) const;
    bool getAudioQualityInfoDisplayed(const std::string& id) const;
    void setAudioQualityInfoDisplayed(const std::string& id);

    void publishResource() override;
    void publishElementList(const std::vector<std::string>& ids) override;

    void addElement(kelp::BraxElement* element) override;
    kelp::BraxElement* getElement(const std::string& id) const override;
    void onReadElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onReadElementList(kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onPublishElement(kelp::WsSubscription* subscription) override;
    void onPublishList(kelp::WsSubscription* subscription, bool deliverEmpty) override;
    bool refToJSON(const std::string& id, Poco::JSON::Object& object, const kelp::BraxQueryOption& option,
                   int depth) override;

private:
    VynPhoneResDevice();
    VynPhoneElementDevice* find_l(const qlm::QlmBraxDevice& record) const;
    VynPhoneElementDevice* find_l(const std::string& id) const;
    VynPhoneElementDevice* findByUniqueDeviceId_l(const std::string& uniqueDeviceId) const;
    std::vector<VynPhoneElementDevice*> select_l(const kelp::BraxQueryOption& option) const;

    // Guards mDevices: written by the manager thread's phone records, read by the brax request
    // threads and the publisher thread.
    mutable kelp::Util::TimedReadWriteLock mLock;
    std::vector<VynPhoneElementDevice*> mDevices;
};

} // namespace vyn
