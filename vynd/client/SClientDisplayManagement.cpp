// The display-management client: creates the rendering surfaces and hands them to the server.

#include "vynd/client/SClientDisplayManagement.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/common/VynLog.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <cstring>
#include <exception>

namespace vyn::client {

const std::string SClientDisplayManagement::DISPLAY_SERVICE_NAME = "displaymanagement";
const std::string SClientDisplayManagement::DISPLAY_RES_RENDERINGSURFACES_NAME = "renderingSurfaces";
const std::string SClientDisplayManagement::INTERNAL_ID = "internalIdentifier";
const std::string SClientDisplayManagement::KEY_WIDTH = "width";
const std::string SClientDisplayManagement::KEY_HEIGHT = "height";

SClientDisplayManagement& SClientDisplayManagement::getInstance()
{
    // The projection server takes the surfaces once it exists; until then they are only logged.
    static SClientDisplayManagement instance(nullptr);
    return instance;
}

SClientDisplayManagement::SClientDisplayManagement(SurfaceSink sink) : mSink(std::move(sink)) {}

void SClientDisplayManagement::setSink(SurfaceSink sink)
{
    mSink = std::move(sink);
}

SClientDisplayManagement::~SClientDisplayManagement()
{
    stopConnections();
}

stRenderingSurfaceID SClientDisplayManagement::surfaceRecord(const std::string& identifier)
{
    stRenderingSurfaceID record{};
    std::memcpy(record.renderingSurfaceID, identifier.data(),
                std::min(identifier.size(), sizeof(record.renderingSurfaceID) - 1));
    return record;
}

void SClientDisplayManagement::createElementRenderingSurface(const int& width, const int& height,
                                                             const eTechnology& technology)
{
    try {
        Poco::JSON::Object body;
        body.set(KEY_WIDTH, width);
        body.set(KEY_HEIGHT, height);
        body.set(FIELD_NAME, "pontilo");
        std::string location;
        const int32_t status = sendPost(DISPLAY_SERVICE_NAME + "/" + DISPLAY_RES_RENDERINGSURFACES_NAME, body, location);
        if (status != 200 && status != 201) {
            VYN_LOG(kLogError, "[VYN][Client][Display] Create rendering surface failed %d", status);
            return;
        }
        VYN_LOG(kLogDebug, "[VYN][Client][Display] Created renderingSurface at tech: %d", static_cast<int>(technology));
        const std::string identifier = _parseObject(location, technology);
        if (identifier.empty()) {
            return;
        }
        if (mSink) {
            mSink(location, surfaceRecord(identifier), technology);
        }
    } catch (...) {
        logCaughtClientFailure({kClientBraxFailure, kClientFailureSpaced, kClientFailureSpaced,
                                kClientUnknownFailure});
    }
}

std::string SClientDisplayManagement::_parseObject(const std::string& uri, eTechnology)
{
    Poco::JSON::Object::Ptr response;
    if (sendGet(uri, response) != 200) {
        VYN_LOG(kLogError, "VYN][Client][Display] Cannot get the object.");
        return "";
    }
    const Poco::JSON::Object::Ptr object = answerDataObject(response);
    if (object.isNull()) {
        return "";
    }
    const std::string identifier =
        object->has(INTERNAL_ID) ? textOf(object->get(INTERNAL_ID)) : "";
    if (!identifier.empty()) {
        VYN_LOG(kLogInfo, "[VYN][Client] internal surface ID : %s ", identifier.c_str());
    }
    return identifier;
}

} // namespace vyn::client
