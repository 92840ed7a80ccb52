#pragma once

// The client of the head unit's display management ("::1", port 49600): creates a rendering
// surface for a technology's session and hands its location and internal identifier to the
// projection server.

#include "vynd/client/SBraxClientBase.h"

#include "common/VynTechnologyPackets.h"

#include <functional>
#include <string>

namespace vyn::client {

// Where a created surface goes: the projection server's saveNewRenderingSurface.
using SurfaceSink = std::function<void(const std::string& location, const stRenderingSurfaceID& id,
                                       const eTechnology& technology)>;

class SClientDisplayManagement : public SBraxClientBase {
public:
    static constexpr uint16_t DISPLAY_PORT_NUM = 49600;
    static const std::string DISPLAY_SERVICE_NAME;                // "displaymanagement"
    static const std::string DISPLAY_RES_RENDERINGSURFACES_NAME;  // "renderingSurfaces"
    static const std::string INTERNAL_ID;                         // "internalIdentifier"
    static const std::string KEY_WIDTH;                           // "width"
    static const std::string KEY_HEIGHT;                          // "height"

    static SClientDisplayManagement& getInstance();
    explicit SClientDisplayManagement(SurfaceSink sink);
    // Where the surfaces go from now on; set once, when the projection server starts.
    void setSink(SurfaceSink sink);
    ~SClientDisplayManagement() override;

    void createElementRenderingSurface(const int& width, const int& height, const eTechnology& technology);
    std::string _parseObject(const std::string& uri, eTechnology technology);
    void onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage&) override {}

    // The identifier in the 32-byte record: at most 31 characters and a closing zero.
    static stRenderingSurfaceID surfaceRecord(const std::string& identifier);

private:
    SurfaceSink mSink;
};

} // namespace vyn::client
