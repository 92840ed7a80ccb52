// The application parameters of a pull applied to the phone's object, as PBAP 1.2 gives them:
// the vCard selector and its operator choose vCards by the properties they hold, the list start
// offset and maximum list count cut the chosen ones, and the property filter keeps only the
// properties it names, the mandatory ones of vCard 3.0 always.

#include "pbap_selection.h"

#include "obex_session.h"
#include "pbap_phone.h"

#include <algorithm>
#include <cctype>

namespace stackkit::pbap {
namespace {

// The properties of the filter and selector bits 0 to 31, in bit order.
const char* const kPbapPropertyBits[] = {
    "VERSION", "FN",       "N",          "PHOTO",       "BDAY",  "ADR",   "LABEL", "TEL",
    "EMAIL",   "MAILER",   "TZ",         "GEO",         "TITLE", "ROLE",  "LOGO",  "AGENT",
    "ORG",     "NOTE",     "REV",        "SOUND",       "URL",   "UID",   "KEY",   "NICKNAME",
    "CATEGORIES", "PROID", "CLASS",      "SORT-STRING", "X-IRMC-CALL-DATETIME", "X-BT-SPEEDDIALKEY",
    "X-BT-UCI", "X-BT-UID",
};
constexpr size_t kPbapKnownBits = sizeof kPbapPropertyBits / sizeof kPbapPropertyBits[0];
// VERSION, FN, N and TEL: what a vCard 3.0 always carries.
constexpr uint64_t kPbapMandatory = 0x1 | 0x2 | 0x4 | 0x80;
constexpr U8 kPbapOperatorAnd = 1;

uint64_t pbapBigEndian(const std::vector<U8>& value)
{
    uint64_t result = 0;
    for (U8 byte : value) {
        result = result << 8 | byte;
    }
    return result;
}

// The property name of a content line: up to its first ';' or ':', in capitals.
std::string pbapPropertyOf(const std::string& line)
{
    std::string name = line.substr(0, line.find_first_of(";:"));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    // A group prefix ("item1.TEL") does not change the property.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The bit of a property, or -1 for one the filter cannot name.
int pbapBitOf(const std::string& property)
{
    for (size_t bit = 0; bit < kPbapKnownBits; ++bit) {
        if (property == kPbapPropertyBits[bit]) {
            return static_cast<int>(bit);
        }
    }
    return -1;
}

// The content lines of a vCard with their line ends; a folded line (one that begins with a blank)
// belongs to the line before it.
std::vector<std::string> pbapLinesOf(const std::string& vcard)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < vcard.size()) {
        const size_t end = vcard.find('\n', at);
        const size_t next = end == std::string::npos ? vcard.size() : end + 1;
        std::string line = vcard.substr(at, next - at);
        if (!lines.empty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.back() += line;
        } else {
            lines.push_back(line);
        }
        at = next;
    }
    return lines;
}

uint64_t pbapPropertiesOf(const std::string& vcard)
{
    uint64_t held = 0;
    for (const std::string& line : pbapLinesOf(vcard)) {
        const int bit = pbapBitOf(pbapPropertyOf(line));
        if (bit >= 0) {
            held |= uint64_t{1} << bit;
        }
    }
    return held;
}

bool pbapChosen(const std::string* vcard, const PullParams& params)
{
    if (params.selector == 0) {
        return true;
    }
    if (vcard == nullptr) {
        return false;
    }
    const uint64_t held = pbapPropertiesOf(*vcard) & params.selector;
    return params.selectorOperator == kPbapOperatorAnd ? held == params.selector : held != 0;
}

// The part of the chosen items that the offset and count leave.
template <typename Item>
std::vector<Item> pbapWindow(const std::vector<Item>& items, const PullParams& params)
{
    const size_t from = std::min<size_t>(params.listStartOffset, items.size());
    const size_t to = std::min<size_t>(items.size(), from + params.maxListCount);
    return std::vector<Item>(items.begin() + static_cast<long>(from), items.begin() + static_cast<long>(to));
}

} // namespace

PullParams pullParams(const std::vector<U8>& appParams)
{
    PullParams p;
    std::vector<U8> value;
    if (obex::findParam(appParams, kTagMaxListCount, value) && value.size() == 2) {
        p.maxListCount = static_cast<U16>(pbapBigEndian(value));
    }
    if (obex::findParam(appParams, kTagListStartOffset, value) && value.size() == 2) {
        p.listStartOffset = static_cast<U16>(pbapBigEndian(value));
    }
    if (obex::findParam(appParams, kTagFilter, value) && value.size() == 8) {
        p.filter = pbapBigEndian(value);
    }
    if (obex::findParam(appParams, kTagVcardSelector, value) && value.size() == 8) {
        p.selector = pbapBigEndian(value);
    }
    if (obex::findParam(appParams, kTagVcardSelectorOperator, value) && value.size() == 1) {
        p.selectorOperator = value[0];
    }
    return p;
}

std::string filterVcard(const std::string& vcard, uint64_t filter)
{
    if (filter == 0) {
        return vcard;
    }
    std::string kept;
    for (const std::string& line : pbapLinesOf(vcard)) {
        const std::string property = pbapPropertyOf(line);
        const int bit = pbapBitOf(property);
        const bool keep = property == "BEGIN" || property == "END" ||
                          (bit >= 0 && ((filter | kPbapMandatory) & (uint64_t{1} << bit)) != 0);
        if (keep) {
            kept += line;
        }
    }
    return kept;
}

std::string selectPhonebook(const std::string& vcards, const PullParams& params, U16& size)
{
    static const std::string kEnd = "END:VCARD";
    std::vector<std::string> cards;
    for (size_t at = vcards.find("BEGIN:VCARD"); at != std::string::npos; at = vcards.find("BEGIN:VCARD", at)) {
        size_t end = vcards.find(kEnd, at);
        end = end == std::string::npos ? vcards.size() : vcards.find('\n', end);
        end = end == std::string::npos ? vcards.size() : end + 1;
        const std::string card = vcards.substr(at, end - at);
        if (pbapChosen(&card, params)) {
            cards.push_back(card);
        }
        at = end;
    }
    size = static_cast<U16>(std::min<size_t>(cards.size(), 0xFFFF));
    std::string sent;
    for (const std::string& card : pbapWindow(cards, params)) {
        sent += filterVcard(card, params.filter);
    }
    return sent;
}

std::string selectListing(const std::string& listing, const PullParams& params,
                          const std::function<const std::string*(const std::string& handle)>& vcardOf, U16& size)
{
    static const std::string kCard = "<card ";
    const size_t first = listing.find(kCard);
    if (first == std::string::npos) {
        size = 0;
        return listing;
    }
    std::vector<std::string> entries;
    size_t at = first;
    for (; at != std::string::npos && listing.compare(at, kCard.size(), kCard) == 0;) {
        size_t end = listing.find("/>", at);
        end = end == std::string::npos ? listing.size() : listing.find_first_not_of("\r\n", end + 2);
        end = end == std::string::npos ? listing.size() : end;
        const std::string entry = listing.substr(at, end - at);
        const size_t handleAt = entry.find("handle=\"");
        const std::string handle =
            handleAt == std::string::npos ? "" : entry.substr(handleAt + 8, entry.find('"', handleAt + 8) - handleAt - 8);
        if (pbapChosen(vcardOf(handle), params)) {
            entries.push_back(entry);
        }
        at = end < listing.size() ? end : std::string::npos;
    }
    size = static_cast<U16>(std::min<size_t>(entries.size(), 0xFFFF));
    std::string sent = listing.substr(0, first);
    for (const std::string& entry : pbapWindow(entries, params)) {
        sent += entry;
    }
    return sent + (at == std::string::npos ? "" : listing.substr(at));
}

} // namespace stackkit::pbap
