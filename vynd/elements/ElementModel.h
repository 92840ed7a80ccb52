#pragma once

// What every element of the service "smartphoneintegration" shares: the string forms that
// queries compare, the JSON forms of references, the strict value tests of client bodies, and
// the few things elements ask of the server that owns them.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElementRef.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/phone/WordTable.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <functional>
#include <string>
#include <vector>

namespace vyn {

// The value of a word, or `notFound`; the first row with the exact word wins.
template <typename T>
T statusToDataType(const WordTable<T>& table, const std::string& word, T notFound)
{
    T value = notFound;
    return StatusToDataType(table, word, value) ? value : notFound;
}

const char* boolText(bool value);
bool matchBool(const kelp::BraxQueryOption& option, const std::string& key, bool value);
bool textSearchBool(const kelp::BraxQueryOption& option, bool value);
bool matchInt(const kelp::BraxQueryOption& option, const std::string& key, int value);
bool textSearchInt(const kelp::BraxQueryOption& option, int value);

// Sets `key` to the referenced element, written unfiltered one level shallower, when that
// gives anything.
void setReference(Poco::JSON::Object& object, const std::string& key, const kelp::BraxElementRef& reference,
                  int depth);
// Sets `key` to one object per reference, when there is at least one reference.
void setReferenceList(Poco::JSON::Object& object, const std::string& key,
                      const std::vector<kelp::BraxElementRef>& references, int depth);
// Writes a word attribute when it has a word and the field selection holds the key.
void setWord(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, const std::string& key,
             const std::string& word);

// Client bodies: a name is never written, and a value of a strictly typed key must be of its
// JSON type (any failure is a bad request).
void refuseNameKey(const Poco::JSON::Object& body);
bool isJsonBool(const Poco::Dynamic::Var& value);
bool strictBool(const Poco::JSON::Object& body, const std::string& key);
int strictInt(const Poco::JSON::Object& body, const std::string& key);
std::string strictString(const Poco::JSON::Object& body, const std::string& key);
// The URIs of a JSON array, entries taken as text (a null entry raises the JSON library's
// error); empty texts are left out.
std::vector<kelp::BraxElementRef> referencesOf(const Poco::JSON::Array& entries);

// The key code of a reference that names no key event.
constexpr uint8_t kNoKeyCode = 0xFF;

// What elements ask of the projection server, which installs the answers when it starts;
// until then there is no session and nothing to drop.
struct ElementServices {
    // The technology of the only session; technologyNone when there is not exactly one.
    std::function<eTechnology()> currentTechnology;
    // Removes resolution elements by URI, in order, and publishes their list once.
    std::function<void(const std::vector<std::string>&)> dropResolutions;
    // Fills a record from the referenced resolution, read under its resource's lock; false
    // when the reference names none.
    std::function<bool(const kelp::BraxElementRef&, stResolution&)> resolutionRecord;
    // The key code of the referenced key event, read under its resource's lock; kNoKeyCode when
    // the reference names none.
    std::function<uint8_t(const kelp::BraxElementRef&)> keyCode;
};
void setElementServices(ElementServices services);
eTechnology currentSessionTechnology();
void dropResolutionElements(const std::vector<std::string>& uris);
bool resolutionRecordOf(const kelp::BraxElementRef& reference, stResolution& record);
uint8_t keyCodeOf(const kelp::BraxElementRef& reference);

} // namespace vyn
