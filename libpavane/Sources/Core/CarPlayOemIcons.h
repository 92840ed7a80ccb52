#pragma once

// The OEM icon's variants, as the host configures them.

#include <cstdint>
#include <string>

// One variant of the OEM icon.
class CarPlayOemIcons {
public:
    CarPlayOemIcons(std::string filePath, int32_t widthPixels, int32_t heightPixels, bool prerendered);
    CarPlayOemIcons(const CarPlayOemIcons& other) = default;
    ~CarPlayOemIcons();

    std::string getFilePath() const { return mFilePath; }
    int32_t getWidthPixels() const { return mWidthPixels; }
    int32_t getHeightPixels() const { return mHeightPixels; }
    bool isPrerendered() const { return mPrerendered; }

private:
    std::string mFilePath;
    int32_t mWidthPixels;
    int32_t mHeightPixels;
    bool mPrerendered;
};
