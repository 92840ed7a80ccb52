#pragma once

// The smartphone-integration collection "smartphoneIntegrationSessions".

#include "vynd/elements/VynElementSession.h"
#include "vynd/resources/ElementCollection.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace vyn {

// The collection "smartphoneIntegrationSessions": one session element per technology that
// projects, bound to the phone service that carries it. The projection server starts, moves
// and ends sessions; the technology processes' reports change them; the user interface reads
// them and writes what a session element accepts.
class VynResSession : public ElementCollection<VynResSession, VynElementSession> {
public:
    static const std::map<eTechnology, std::string> TECH_NAME;

    static ElementOrder<VynElementSession> attributeOrder(const std::string& member);

    void createElement(eTechnology technology, const std::string& serviceUuid, const std::string& serviceUri);
    // Moves the session of the technology to the service when it belongs to the same phone (or
    // a merge made two records one phone); false when no session took it.
    bool updateElement(eTechnology technology, const std::string& serviceUuid);
    // The id of the last session removed, or an empty text.
    std::string endSessionWithServiceUuid(const std::string& serviceUuid);

    eTechnology getTechnology() const;
    std::size_t getNumberOfSessions() const;
    std::string getServiceUuidOfCarplaySession() const;
    bool checkRenderingExist(eTechnology technology) const;
    kelp::BraxElementRef getCurrentPlayback() const;
    void publishElementIfExist();

    bool isSwitching() const { return mSwitching; }
    void setIsSwitching(bool switching) { mSwitching = switching; }
    bool isRenderingReady() const { return mRenderingReady; }
    void setRenderingReady(bool ready);
    bool isMergeDevice() const { return mMergeDevice; }
    void setMergeDevice(bool merge) { mMergeDevice = merge; }

    void updateScreenOwnerType(const stScreenOwnerType& record, eTechnology technology);
    void updateGuidance(bool active, eTechnology technology);
    void updateVideoAvailable(bool flag, eTechnology technology);
    void updatePlaybackState(const stPlaybackState& record, eTechnology technology);
    void updateWifiSignalBad(bool flag, eTechnology technology);
    void updateBatteryLowLevel(bool flag, eTechnology technology);
    void updateDeviceLocked(bool flag, eTechnology technology);
    void updateMediaAudioStartRequest(eMediaAudioStartRequest value, eTechnology technology);
    void startPreviousMediaSource(eStartPreviousMediaSource value, eTechnology technology);
    void updateClientCapabilities(const stMlResClientCapabilities& record, eTechnology technology);
    void updateAvailableResolution(const kelp::BraxElementRef& reference, eTechnology technology);
    void updateLastUseNavType(bool flag, eTechnology technology);
    void changeAccessMode(bool flag);
    void changeCertifyContent(bool flag);
    void setRenderingSurfaceExist(eTechnology technology);
    void updateSpeechAssistant(const std::string& uri, unsigned port, const std::string& host);
    void updatePhoneInstanceOfCurrentSession(const std::string& uri);
    void updateAppsList(const std::vector<std::string>& uris);

    void onUpdateElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;
    void onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

private:
    friend class ElementCollection<VynResSession, VynElementSession>;

    VynResSession();
    VynElementSession* getElementByTechnology_l(eTechnology technology) const;
    VynElementSession* getElement_l() const;
    // Runs `change` on the session of the technology under the write lock and publishes it.
    template <typename Change>
    bool changeSession(eTechnology technology, Change change);

    std::atomic<bool> mSwitching{false};
    std::atomic<bool> mRenderingReady{false};
    std::atomic<bool> mRenderingSurfaceExist{false};
    std::atomic<bool> mMergeDevice{false};
};

} // namespace vyn
