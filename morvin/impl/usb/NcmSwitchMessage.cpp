// The message that switches the phone's USB link to NCM.

#include "morvin/impl/usb/NcmSwitchMessage.h"

#include "morvin/impl/MorvinLog.h"

#include <wolfssl/options.h>
#include <wolfssl/wolfcrypt/sha256.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace morvin::usb {

namespace {

// Builds the switch message as a flat byte vector of tag, length and value fields at fixed
// offsets, with the variable-length address second to last. buildNcmSwitchMessage fills in
// defaults, sizes the zeroed vector, then writes the fields in order, using hexPair to turn text
// into bytes and getDeviceIdHash for the identity field. Bad hexadecimal text is logged and does
// not stop the message from being built. The remaining helpers turn bytes and numbers into text.
std::string withoutColons(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // tolower is undefined for negative values, so the character goes through unsigned char first.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

} // namespace

// On failure value is left as it was. The text "1f" gives 1 * 16 + 15 = 31.
bool hexPair(const std::string& text, std::size_t position, std::uint8_t& value)
{
    if (position + 2 > text.size()) {
        return false;
    }
    const int high = hexDigit(text[position]);
    const int low = hexDigit(text[position + 1]);
    if (high < 0 || low < 0) {
        return false;
    }
    value = static_cast<std::uint8_t>(high * 16 + low);
    return true;
}

// out must have room for 32 bytes. It is only meaningful when the result is true.
bool getSha256(const std::uint8_t* data, std::size_t length, std::uint8_t* out)
{
    wc_Sha256 sha;
    if (wc_InitSha256(&sha) != 0) {
        return false;
    }
    const bool done = wc_Sha256Update(&sha, data, static_cast<word32>(length)) == 0 && wc_Sha256Final(&sha, out) == 0;
    wc_Sha256Free(&sha);
    return done;
}

std::string toHexString(const std::uint8_t* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xf];
    }
    return text;
}

std::string uint16ToHexString(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string formatUsbVersion(std::uint16_t bcd)
{
    return std::to_string(bcd >> 8) + "." + std::to_string(bcd & 0xff);
}

std::array<std::uint8_t, 32> getDeviceIdHash(const std::string& mac, const std::string& modelId)
{
    // The hash covers the characters, not the bytes they spell: the two defaults give the text
    // "00040900001122334455".
    const std::string raw = modelId + withoutColons(mac);
    std::array<std::uint8_t, 32> hash{};
    getSha256(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), hash.data());
    MLOG(kLogDetail, "device id raw : %s", raw.c_str());
    MLOG(kLogDetail, "device id sha256 : %s", toHexString(hash.data(), hash.size()).c_str());
    return hash;
}

std::vector<std::uint8_t> buildNcmSwitchMessage(std::string modelId, std::string btMac, const std::string& address,
                                                std::uint16_t port)
{
    if (modelId.empty()) {
        MLOG(kLogNormal, "Car model ID is empty, using the default.");
        modelId = kDefaultModelId;
    }
    if (btMac.empty()) {
        MLOG(kLogNormal, "Bluetooth MAC address is empty, using the default.");
        btMac = kDefaultBtMac;
    }
    // Cutting at 179 characters keeps the whole message within 256 bytes and the address length
    // within its single byte.
    const std::string ip = address.substr(0, kMaxAddressLength);
    // 71 bytes precede the address text and the port field after it takes 6. An address of 11
    // characters gives 88, stored low byte first as 0x58 0x00.
    const std::size_t length = 77 + ip.size();
    std::vector<std::uint8_t> message(length, 0);
    std::copy_n("hwnearby", 8, message.begin());
    message[8] = static_cast<std::uint8_t>(length & 0xff);
    message[9] = static_cast<std::uint8_t>(length >> 8);
    const std::uint8_t fixed[9] = {0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x01};
    std::copy(fixed, fixed + 9, message.begin() + 10);

    message[19] = 1;
    message[20] = 3;
    bool modelRead = true;
    // The first three pairs go here and the fourth into the next field: "00040900" gives 00 04 09,
    // then 00. A bad pair ends the loop, leaves the later bytes 0 and also skips the fourth pair.
    for (std::size_t pair = 0; pair < 3 && modelRead; ++pair) {
        modelRead = hexPair(modelId, pair * 2, message[21 + pair]);
        if (!modelRead) {
            message[21 + pair] = 0;
            MLOG(kLogFailure, "Car model ID is not right,%s", modelId.c_str());
        }
    }
    message[24] = 2;
    message[25] = 1;
    if (modelRead && !hexPair(modelId, 6, message[26])) {
        message[26] = 0;
        MLOG(kLogFailure, "Car submodel ID is not right,%s", modelId.c_str());
    }
    MLOG(kLogNormal, "ModulID:%02X%02X%02X", message[21], message[22], message[23]);

    message[27] = 3;
    message[28] = 32;
    // Runs after the defaults were filled in, so the hash and the address field below come from
    // the same MAC text.
    const std::array<std::uint8_t, 32> hash = getDeviceIdHash(btMac, modelId);
    std::copy(hash.begin(), hash.end(), message.begin() + 29);

    message[61] = 4;
    message[62] = 6;
    const std::string macDigits = withoutColons(btMac);
    // Pairs before a bad one are kept; that one and those after it stay 0.
    for (std::size_t pair = 0; pair < 6; ++pair) {
        if (!hexPair(macDigits, pair * 2, message[63 + pair])) {
            message[63 + pair] = 0;
            MLOG(kLogFailure, "Bluetooth MAC address is not right,%s", btMac.c_str());
            break;
        }
    }

    message[69] = 6;
    message[70] = static_cast<std::uint8_t>(ip.size());
    std::copy(ip.begin(), ip.end(), message.begin() + 71);
    const std::size_t tail = 71 + ip.size();
    message[tail] = 7;
    // The value is four bytes long but a port fills only the lower two; the others keep the
    // vector's zeros. Port 5000 is written as 88 13 00 00.
    message[tail + 1] = 4;
    message[tail + 2] = static_cast<std::uint8_t>(port & 0xff);
    message[tail + 3] = static_cast<std::uint8_t>(port >> 8);
    MLOG(kLogNormal, "Ip:%s Port:%d", ip.c_str(), port);
    return message;
}

} // namespace morvin::usb
