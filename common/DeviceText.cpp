// The bounded reads and writes of the DEVICE record's fixed-size text fields.
#include "common/DeviceText.h"

#include <cstring>

std::string readBoundedText(const char* field, std::size_t fieldSize)
{
    return std::string(field, strnlen(field, fieldSize));
}

bool writeDeviceText(char (&slot)[DEVICE_TEXT_SIZE], const std::string& value)
{
    // A value that begins with a zero byte is empty and must not clear a device id.
    const std::string stored = storedDeviceText(value);
    if (stored.empty()) {
        return false;
    }
    std::memset(slot, 0, DEVICE_TEXT_SIZE);
    std::memcpy(slot, stored.data(), stored.size());
    return true;
}

std::string storedDeviceText(const std::string& value)
{
    // A slot holds the text up to its first zero byte, so that is all of a value that counts.
    const std::size_t length = strnlen(value.c_str(), value.size());
    return value.substr(0, length < DEVICE_TEXT_MAX_LENGTH ? length : DEVICE_TEXT_MAX_LENGTH);
}

void clearDeviceText(char (&slot)[DEVICE_TEXT_SIZE])
{
    std::memset(slot, 0, DEVICE_TEXT_SIZE);
}

std::string getAttributeText(const DEVICE& device, ATTRIBUTE_e attribute)
{
    // Attribute numbers may come from peers: one past the table reads nothing.
    if (attribute >= ATTR_MAX) {
        return std::string();
    }
    return readBoundedText(device.mAttribute[attribute]);
}

bool setAttributeText(DEVICE& device, ATTRIBUTE_e attribute, const std::string& value)
{
    if (attribute >= ATTR_MAX) {
        return false;
    }
    return writeDeviceText(device.mAttribute[attribute], value);
}
