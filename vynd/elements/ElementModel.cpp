// The elements' shared forms and the services the projection server installs for them.

#include "vynd/elements/ElementModel.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxObject.h"
#include "platform/brax/util/StringUtil.h"
#include "vynd/common/JsonInteger.h"

#include <Poco/JSON/Array.h>

#include <mutex>
#include <typeinfo>

namespace vyn {

namespace {

// Gives the elements common helpers for matching queries, writing JSON and checking client bodies,
// and a way to ask the projection server for answers. The strict readers refuse a bad value by
// throwing, so a caller gets either a value of the right type or no result. The server's answers
// are functions kept in one process-wide set under this mutex; until they are installed, each
// question gets a neutral answer.
std::mutex& servicesMutex()
{
    // Guards the installed element services: set once by the projection server's set-up, copied
    // by the element code on whichever thread builds or answers an element.
    static std::mutex mutex;
    return mutex;
}

// Starts with four empty functions. The returned reference is not guarded by itself: hold
// servicesMutex() for as long as it is used.
ElementServices& installedServices()
{
    static ElementServices services;
    return services;
}

// The value of a key that must be present and not null.
Poco::Dynamic::Var presentValue(const Poco::JSON::Object& body, const std::string& key)
{
    // Poco returns an empty value for a missing key as well as for a JSON null, so one test
    // refuses both.
    const Poco::Dynamic::Var value = body.get(key);
    if (value.isEmpty()) {
        throw kelp::BraxBadRequestException();
    }
    return value;
}

} // namespace

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

bool matchBool(const kelp::BraxQueryOption& option, const std::string& key, bool value)
{
    // Query options compare text, so the value must have the same form as in a query: true matches
    // as "true", not as "1".
    return option.match(key, boolText(value));
}

bool textSearchBool(const kelp::BraxQueryOption& option, bool value)
{
    return option.textSearch(boolText(value));
}

bool matchInt(const kelp::BraxQueryOption& option, const std::string& key, int value)
{
    return option.match(key, kelp::Util::StringUtil::toString(value));
}

bool textSearchInt(const kelp::BraxQueryOption& option, int value)
{
    return option.textSearch(kelp::Util::StringUtil::toString(value));
}

void setReference(Poco::JSON::Object& object, const std::string& key, const kelp::BraxElementRef& reference,
                  int depth)
{
    if (reference.getId().empty()) {
        return;  // refers to nothing: it writes no key, and no object need be made for it
    }
    Poco::JSON::Object::Ptr referenced = new Poco::JSON::Object();
    reference.refToJSON(*referenced, kelp::BraxQueryOption::NO_FILTER, depth - 1);
    // When the reference wrote nothing, the key stays absent instead of holding an empty object.
    if (referenced->size() > 0) {
        object.set(key, referenced);
    }
}

void setReferenceList(Poco::JSON::Object& object, const std::string& key,
                      const std::vector<kelp::BraxElementRef>& references, int depth)
{
    Poco::JSON::Array::Ptr list = new Poco::JSON::Array();
    for (const kelp::BraxElementRef& reference : references) {
        Poco::JSON::Object::Ptr referenced = new Poco::JSON::Object();
        reference.refToJSON(*referenced, kelp::BraxQueryOption::NO_FILTER, depth - 1);
        // Unlike setReference, an entry that wrote nothing is still added, as an empty object, so
        // the list has one entry per reference in the same order.
        list->add(referenced);
    }
    if (list->size() > 0) {
        object.set(key, list);
    }
}

void setWord(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, const std::string& key,
             const std::string& word)
{
    if (!word.empty() && option.includeField(key)) {
        object.set(key, word);
    }
}

void refuseNameKey(const Poco::JSON::Object& body)
{
    // Tests for the key, not its value: a name of null is refused too.
    if (body.has(kelp::BraxObject::KEY_NAME)) {
        throw kelp::BraxBadRequestException();
    }
}

bool isJsonBool(const Poco::Dynamic::Var& value)
{
    // The stored type must be exactly bool. The number 1 and the text "true" fail, although Poco
    // could convert them.
    return !value.isEmpty() && value.type() == typeid(bool);
}

bool strictBool(const Poco::JSON::Object& body, const std::string& key)
{
    const Poco::Dynamic::Var value = presentValue(body, key);
    if (!isJsonBool(value)) {
        throw kelp::BraxBadRequestException();
    }
    return value.extract<bool>();
}

int strictInt(const Poco::JSON::Object& body, const std::string& key)
{
    // presentValue is not used here, so a missing key reaches int32Field as an empty value and is
    // judged there.
    return int32Field(body.get(key), key);
}

std::string strictString(const Poco::JSON::Object& body, const std::string& key)
{
    const Poco::Dynamic::Var value = presentValue(body, key);
    // A number is refused, not turned into text: 7 does not become "7".
    if (!value.isString()) {
        throw kelp::BraxBadRequestException();
    }
    return value.extract<std::string>();
}

std::vector<kelp::BraxElementRef> referencesOf(const Poco::JSON::Array& entries)
{
    std::vector<kelp::BraxElementRef> references;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Converts instead of testing the type, so a number 7 becomes the URI "7". Order and
        // duplicates are kept: "a", "", "a" gives two references.
        const std::string uri = entries.get(i).convert<std::string>();
        if (!uri.empty()) {
            references.emplace_back(uri);
        }
    }
    return references;
}

void setElementServices(ElementServices services)
{
    const std::lock_guard<std::mutex> lock(servicesMutex());
    // Replaces the whole set, so a function left empty in the new set loses its earlier answer. A
    // thread that has already copied an old function may still call it after this returns, so
    // whatever it captures must live on.
    installedServices() = std::move(services);
}

eTechnology currentSessionTechnology()
{
    std::function<eTechnology()> answer;
    {
        const std::lock_guard<std::mutex> lock(servicesMutex());
        // Copied under the lock but called after its release, so the answer may take locks of its
        // own or ask another service here without deadlock. The other three questions work the
        // same way.
        answer = installedServices().currentTechnology;
    }
    return answer ? answer() : technologyNone;
}

void dropResolutionElements(const std::vector<std::string>& uris)
{
    std::function<void(const std::vector<std::string>&)> drop;
    {
        const std::lock_guard<std::mutex> lock(servicesMutex());
        drop = installedServices().dropResolutions;
    }
    if (drop) {
        drop(uris);
    }
}

bool resolutionRecordOf(const kelp::BraxElementRef& reference, stResolution& record)
{
    std::function<bool(const kelp::BraxElementRef&, stResolution&)> fill;
    {
        const std::lock_guard<std::mutex> lock(servicesMutex());
        fill = installedServices().resolutionRecord;
    }
    // Without an installed function the record is left untouched, so read it only after a true
    // result.
    return fill && fill(reference, record);
}

uint8_t keyCodeOf(const kelp::BraxElementRef& reference)
{
    std::function<uint8_t(const kelp::BraxElementRef&)> code;
    {
        const std::lock_guard<std::mutex> lock(servicesMutex());
        code = installedServices().keyCode;
    }
    // kNoKeyCode lies within the return type's range, so compare with it before using the result
    // as a key code.
    return code ? code(reference) : kNoKeyCode;
}

} // namespace vyn
