// The text side of DeviceList.
#include "tarq/devices/DeviceListText.h"

#include <cstdint>
#include <limits>

std::string technologyText(TECHNOLOGY_e technology)
{
    return std::to_string(static_cast<uint32_t>(technology)) + getTechnologyName(technology);
}

std::string attributeText(ATTRIBUTE_e attribute)
{
    return std::to_string(static_cast<uint32_t>(attribute)) + getAttributeName(attribute);
}

std::string attributeValueForLog(ATTRIBUTE_e attribute, const std::string& value)
{
    if (attribute == ATTR_WLAN_PASSWD && !value.empty()) {
        return "********";
    }
    return value;
}

const std::string& linkKeyMask()
{
    static const std::string mask(2 * DEVICE_LINK_KEY_SIZE, '*');
    return mask;
}

uint32_t leadingDecimal(const std::string& text)
{
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit) {
            return static_cast<uint32_t>(limit);
        }
    }
    return static_cast<uint32_t>(value);
}

bool isTechnologyIndex(TECHNOLOGY_e technology)
{
    return static_cast<uint32_t>(technology) < kTechnologyCount;
}

unsigned long addressOf(const void* record)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(record));
}
