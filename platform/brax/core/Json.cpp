#include "platform/brax/core/Json.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>

#include <sstream>

namespace kelp::detail {

namespace {

// One text stream per thread, emptied before each use: a stream's construction (its locale
// and buffer set-up) costs about as much as writing a small object into it.
std::ostringstream& emptyTextStream()
{
    thread_local std::ostringstream text;
    text.str(std::string());
    text.clear();
    return text;
}

} // namespace

std::string toJSONText(const Poco::Dynamic::Var& value)
{
    std::ostringstream& text = emptyTextStream();
    Poco::JSON::Stringifier::condense(value, text);
    return text.str();
}

std::string toJSONText(const Poco::JSON::Object& object)
{
    if (object.getEscapeUnicode()) {
        // Held in a value, the object is written with the writer's escaping, not its own.
        return toJSONText(Poco::Dynamic::Var(object));
    }
    std::ostringstream& text = emptyTextStream();
    // What condense writes for an object: no indentation, no spaces.
    object.stringify(text, 0, -1);
    return text.str();
}

Poco::JSON::Object::Ptr parseJSONObject(const std::string& text, const std::string& what)
{
    Poco::Dynamic::Var parsed;
    try {
        Poco::JSON::Parser parser;
        parsed = parser.parse(text);
    } catch (const Poco::Exception& e) {
        throw BraxBadRequestException(what + " is not valid JSON: " + e.message());
    }
    if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) {
        throw BraxBadRequestException(what + " is not a JSON object");
    }
    return parsed.extract<Poco::JSON::Object::Ptr>();
}

Poco::JSON::Object::Ptr elementToJSON(const BraxElement& element, const BraxQueryOption& option, int depth)
{
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object();
    element.toJSON(*object, option, depth);
    return object;
}

Poco::JSON::Array::Ptr listToJSON(const std::vector<BraxElement*>& list, const BraxQueryOption& option, int depth)
{
    Poco::JSON::Array::Ptr array = new Poco::JSON::Array();
    for (const BraxElement* element : list) {
        if (element != nullptr) {
            array->add(elementToJSON(*element, option, depth));
        }
    }
    return array;
}

Poco::JSON::Object::Ptr selectFields(const Poco::JSON::Object& object, const BraxQueryOption& option)
{
    Poco::JSON::Object::Ptr selected = new Poco::JSON::Object();
    for (const auto& [key, value] : object) {
        const bool baseKey = key == BraxObject::KEY_URI || key == BraxObject::KEY_ID || key == BraxObject::KEY_NAME;
        if (baseKey || option.includeField(key)) {
            selected->set(key, value);
        }
    }
    return selected;
}

} // namespace kelp::detail
