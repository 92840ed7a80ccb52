#pragma once

// The element of what the head unit offers to one technology's phone.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <vector>

namespace vyn {

enum ePhysicalTransport : uint8_t { transportWired = 0, transportWireless = 1 };

// What the head unit offers to one technology's phone (keys, notification and icon limits,
// requested resolutions, the car maker's icon, the physical transports the technology is
// enabled on) and where the phone's rendering surface and input targets live.
class VynElementTechParams : public kelp::BraxElement {
public:
    static const WordTable<ePhysicalTransport> PHYSICAL_TRANSPORT_STRINGS;
    static const WordTable<eTechnology> TECH_STRINGS;

    explicit VynElementTechParams(kelp::BraxObject* parent);
    ~VynElementTechParams() override;

    // The counts give what the record holds: at most 25 keys and 10 resolutions.
    void convertToJornData(stMlReqClientCapabilities& record) const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // The requested resolution goes at once to the technology's process, the car maker's icon to
    // CarPlay's. A refused body changes nothing and sends nothing.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;
    // Throws kelp::BraxBadRequestException when the body's "requestedResolutions" names anything
    // but a resolution there is, or its "availableKeys" anything but a key event there is (a
    // word that is no list included). Called before the resource's lock is taken: a reference
    // to an element of another resource would be written, and its resource's lock waited for,
    // while this one is held.
    static void refuseUnknownReferences(const Poco::JSON::Object* body);
    // Sends the technology's process the display record of `resolution` (after the speech
    // controller's notice, where one was announced); false when the technology takes none or
    // the reference names no resolution.
    static bool tellDisplayRecord(eTechnology technology, const kelp::BraxElementRef& resolution);

    std::vector<kelp::BraxElementRef> m_availableKeys;
    int m_iconHeight = -1;
    int m_iconWidth = -1;
    int m_notificationsActionNameMaxLength = -1;
    int m_notificationsBodyMaxLength = -1;
    int m_iconColourDepth = -1;
    int m_notificationsMaxNumberOfActions = -1;
    int m_notificationsTitleMaxLength = -1;
    bool m_oemIconPresentCarPlay = false;
    bool m_notificationsEnabled = false;
    std::vector<uint8_t> m_physicalTransport;
    std::vector<kelp::BraxElementRef> m_requestedResolutions;
    eTechnology m_technology = static_cast<eTechnology>(-1);
    stRenderingSurfaceID m_renderingSurfaceId{};
    // Guards the rendering surface and the touch target, which other threads write.
    mutable kelp::Util::TimedReadWriteLock m_lock;
    kelp::BraxElementRemoteRef m_renderingSurface;
    kelp::BraxElementRemoteRef m_touchInputTarget;
    kelp::BraxElementRemoteRef m_proximityInputTarget;
    kelp::BraxElementRemoteRef m_pttButtonInputTarget;
};

} // namespace vyn
