// The choice of the cover-art image to pull: the native image and the variants of the phone's
// image-properties XML against the caller's preferred size and size policy, the encodings in
// their order of preference, and the image descriptor that asks the phone for the choice.
//
// The XML is the phone's: every search stays inside the received bytes, which carry no
// terminator, and sizes of 0 are rejected before the image's aspect ratio is formed from them.

#include "quenta/media/qjmedia_internal.h"

#include "quenta/base/qjcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quenta::media {
namespace {

constexpr const char* kEncodings[] = {"JPEG", "JPEG2000", "PNG", "WBMP", "BMP", "GIF", ""};
constexpr uint32_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

struct Span {
    const uint8_t* begin;
    const uint8_t* end;
};

// The value after `key` between the first `open` and the next `close`, inside [begin, end).
bool findDelimited(const uint8_t* begin, const uint8_t* end, const char* key, char open, char close, Span& out)
{
    const size_t keyLength = std::strlen(key);
    const uint8_t* at = std::search(begin, end, key, key + keyLength);
    if (at == end) {
        return false;
    }
    const uint8_t* opened = std::find(at, end, static_cast<uint8_t>(open));
    if (opened == end) {
        return false;
    }
    const uint8_t* closed = std::find(opened + 1, end, static_cast<uint8_t>(close));
    if (closed == end) {
        return false;
    }
    out = {opened + 1, closed};
    return true;
}

bool sameIgnoringCase(const Span& value, const char* name)
{
    const size_t length = std::strlen(name);
    if (static_cast<size_t>(value.end - value.begin) != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (std::toupper(value.begin[i]) != std::toupper(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// Tokens of `text` split at `delimiter`, a run of delimiters counting as one.
std::vector<std::string> tokens(const std::string& text, char delimiter)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = text.find(delimiter, at);
        const size_t stop = next == std::string::npos ? text.size() : next;
        if (stop > at) {
            out.push_back(text.substr(at, stop - at));
        }
        at = stop + 1;
    }
    return out;
}

uint16_t number(const std::string& token)
{
    return static_cast<uint16_t>(std::strtol(token.c_str(), nullptr, 10));
}

struct Pixels {
    uint16_t w1 = 0;
    uint16_t h1 = 0;
    uint16_t w2 = 0;
    uint16_t h2 = 0;
};

// "W*H", "W1*H1-W2*H2" or the fixed-aspect "W1**-W2*H2".
void parseResolution(const Span& value, Pixels& out)
{
    const std::string text(value.begin, value.end);
    const size_t dash = text.find('-');
    const std::vector<std::string> first = tokens(text.substr(0, dash), '*');
    const std::vector<std::string> second =
        dash == std::string::npos ? std::vector<std::string>{} : tokens(text.substr(dash + 1), '*');
    out = Pixels{};
    if (!first.empty()) {
        out.w1 = number(first[0]);
    }
    if (first.size() > 1) {
        out.h1 = number(first[1]);
    }
    if (!second.empty()) {
        out.w2 = number(second[0]);
    }
    if (second.size() > 1) {
        out.h2 = number(second[1]);
    }
    const bool fixed = dash == std::string::npos && first.size() == 2;
    const bool range = dash != std::string::npos && second.size() == 2 && (first.size() == 2 || first.size() == 1);
    if (!fixed && !range) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unable to parse resolution from properties XML");
    }
}

// The encoding index of an element's attributes, with its pixel fields.
uint32_t parseImgProperties(const Span& element, Pixels& pixels)
{
    uint32_t encoding = kEncodingCount - 1;
    Span value{};
    if (findDelimited(element.begin, element.end, "encoding", '"', '"', value)) {
        for (uint32_t i = 0; i + 1 < kEncodingCount; ++i) {
            if (sameIgnoringCase(value, kEncodings[i])) {
                encoding = i;
                break;
            }
        }
    }
    if (findDelimited(element.begin, element.end, "pixel", '"', '"', value) && value.begin != value.end) {
        parseResolution(value, pixels);
    } else {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unable to parse resolution from properties XML");
    }
    return encoding;
}

// A float size truncated toward zero, saturating, to its low 16 bits.
uint16_t truncated(float value)
{
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 4294967295.0f) {
        return 0xFFFF;
    }
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

bool fits(uint32_t format, uint16_t w, uint16_t h, const QUENTA_MediaArtImageFormat& p)
{
    switch (format) {
    case QUENTA_MEDIA_ART_FORMAT_MAX_SIZE:
        return w <= p.preferredWidth && h <= p.preferredHeight;
    case QUENTA_MEDIA_ART_FORMAT_MIN_SIZE:
        return w >= p.preferredWidth && h >= p.preferredHeight;
    case QUENTA_MEDIA_ART_FORMAT_ANY_SIZE:
        return true;
    default:
        return false;
    }
}

// A range variant's size for the preferences, false when it cannot meet them. `ratio` is the
// native image's width over its height.
bool rangeCandidate(Pixels v, float ratio, const QUENTA_MediaArtImageFormat& p, uint16_t& cw, uint16_t& ch)
{
    const uint16_t pw = p.preferredWidth;
    const uint16_t ph = p.preferredHeight;
    if (v.h1 == 0) {
        if (v.w2 == 0) {
            return false;
        }
        v.h1 = static_cast<uint16_t>(static_cast<uint32_t>(v.w1) * v.h2 / v.w2);
    }
    switch (p.format) {
    case QUENTA_MEDIA_ART_FORMAT_MAX_SIZE:
        if (v.w1 > pw || v.h1 > ph) {
            return false;
        }
        if (v.w2 > pw) {
            cw = pw;
            ch = truncated(pw / ratio);
            if (ch > ph) {
                cw = truncated(ph * ratio);
                ch = ph;
                return cw >= v.w1;
            }
            return ch >= v.h1;
        }
        if (v.h2 > ph) {
            cw = truncated(ph * ratio);
            ch = ph;
            return cw >= v.w1;
        }
        cw = v.w2;
        ch = v.h2;
        return v.w1 <= v.w2 && v.h1 <= v.h2;
    case QUENTA_MEDIA_ART_FORMAT_MIN_SIZE:
        if (v.w2 < pw || v.h2 < ph) {
            return false;
        }
        if (v.w1 >= pw) {
            if (v.h1 < ph) {
                cw = truncated(ph * ratio);
                ch = ph;
                return cw <= v.w2;
            }
            cw = v.w1;
            ch = v.h1;
            return v.w1 <= v.w2 && v.h1 <= v.h2;
        }
        cw = pw;
        ch = truncated(pw / ratio);
        if (ph > ch) {
            cw = truncated(ph * ratio);
            ch = ph;
            return cw <= v.w2;
        }
        return ch <= v.h2;
    case QUENTA_MEDIA_ART_FORMAT_ANY_SIZE:
        cw = v.w2;
        ch = v.h2;
        if (v.w2 > pw) {
            cw = std::max({pw, v.w1, truncated(v.h1 * ratio)});
            ch = truncated(cw / ratio);
        }
        if (ch > ph) {
            ch = std::max({v.h1, ph, truncated(v.w1 / ratio)});
            cw = truncated(ch * ratio);
        }
        return true;
    default:
        return false;
    }
}

int distance(uint16_t preferred, uint16_t width)
{
    return std::abs(static_cast<int>(preferred) - static_cast<int>(width));
}

} // namespace

ArtChoice chooseArtVariant(const uint8_t* xml, uint32_t length, const QUENTA_MediaArtImageFormat& p)
{
    const uint8_t* end = xml + length;
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Img-Properties: %.*s", static_cast<int>(length), reinterpret_cast<const char*>(xml));
    Span native{};
    Pixels nativePixels{};
    uint32_t nativeEncoding = kEncodingCount - 1;
    if (xml == nullptr || !findDelimited(xml, end, "<native", ' ', '/', native)) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Can't find %s in properties XML", "<native");
    } else {
        nativeEncoding = parseImgProperties(native, nativePixels);
    }
    const uint16_t nw = nativePixels.w1;
    const uint16_t nh = nativePixels.h1;
    if (p.preferredWidth > nw && p.preferredHeight > nh) {
        return {ArtPull::kNative, nativeEncoding, nw, nh};
    }
    // Without a native size there is no aspect ratio: only fixed-size variants can be judged.
    const bool haveRatio = nw != 0 && nh != 0;
    if (!haveRatio) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Native image size %u*%u can't be used", nw, nh);
    }
    const float ratio = haveRatio ? static_cast<float>(nw) / static_cast<float>(nh) : 0.0f;
    ArtChoice best{ArtPull::kNone, kEncodingCount - 1, 0, 0};
    if (haveRatio && fits(p.format, nw, nh, p)) {
        best = {ArtPull::kNative, nativeEncoding, nw, nh};
    }
    const uint8_t* at = xml != nullptr ? xml : end;
    Span variant{};
    while (at < end && findDelimited(at, end, "<variant", ' ', '/', variant)) {
        at = variant.end;
        Pixels v{};
        const uint32_t encoding = parseImgProperties(variant, v);
        uint16_t cw = 0;
        uint16_t ch = 0;
        bool accepted = false;
        if (v.w2 == 0 && v.h2 == 0) {
            cw = v.w1;
            ch = v.h1;
            accepted = cw != 0 && ch != 0 && fits(p.format, cw, ch, p);
        } else if (haveRatio && v.w2 != 0 && v.h2 != 0) {
            accepted = rangeCandidate(v, ratio, p, cw, ch);
        }
        if (!accepted) {
            MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Variant doesn't match preferred settings");
            continue;
        }
        if (encoding < best.encoding ||
            (encoding == best.encoding && distance(p.preferredWidth, cw) < distance(p.preferredWidth, best.width))) {
            best = {ArtPull::kVariant, encoding, cw, ch};
        }
    }
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "No more variants to compare");
    if (best.encoding == kEncodingCount - 1) {
        return {ArtPull::kNone, kEncodingCount - 1, 0, 0};
    }
    return best;
}

std::vector<uint8_t> artDescriptor(uint32_t encoding, uint16_t width, uint16_t height)
{
    if (encoding + 1 >= kEncodingCount) {
        QJ_CHECK(kModule, encoding + 1 == kEncodingCount, "(int)enc < ENCODING_LUT_LEN");
        return {};
    }
    char size[16];
    std::snprintf(size, sizeof size, "%hu*%hu", width, height);
    std::string text = "<image-descriptor version=\"1.0\">\r\n\t<image encoding=\"";
    text += kEncodings[encoding];
    text += "\" pixel=\"";
    text += size;
    text += "\" />\r\n</image-descriptor>";
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    QJ_CHECK(kModule, out.size() == 87 + std::strlen(kEncodings[encoding]) + std::strlen(size),
             "ptr == *descBuf + totalLen");
    MEDIA_LOG(QJLOG_LEVEL_DEBUG, "Created Img-Descriptor (size): %.*s", static_cast<int>(out.size()), text.c_str());
    return out;
}

} // namespace quenta::media
