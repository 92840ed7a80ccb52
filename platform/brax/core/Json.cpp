#include "platform/brax/core/Json.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"

#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>

#include <sstream>

namespace kelp::detail {

std::string toJSONText(const Poco::Dynamic::Var& value)
{
    std::ostringstream text;
    Poco::JSON::Stringifier::condense(value, text);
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
