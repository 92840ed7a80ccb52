// The OEM icon's variants.

#include "libpavane/Sources/Core/CarPlayOemIcons.h"

#include "libpavane/Sources/Core/LogUtils.h"

#include <utility>

CarPlayOemIcons::CarPlayOemIcons(std::string filePath, int32_t widthPixels, int32_t heightPixels, bool prerendered)
    : mFilePath(std::move(filePath)), mWidthPixels(widthPixels), mHeightPixels(heightPixels), mPrerendered(prerendered)
{
    SUPLOG(kLogLevelTrace, "%s constructor (%s)", "CarPlayOemIcons", mFilePath.c_str());
}

CarPlayOemIcons::~CarPlayOemIcons()
{
    SUPLOG(kLogLevelTrace, "%s destructor (%s)\n", "~CarPlayOemIcons", mFilePath.c_str());
}
