#pragma once

// Writes a list of values as their words into an element's JSON.

#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/phone/WordTable.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <string>
#include <vector>

namespace vyn {

// Sets `key` to the words of the values, in order (a value without a word gives the empty
// text), when there is at least one value and the field selection holds the key.
template <typename T>
void setWordList(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, const std::string& key,
                 const WordTable<T>& table, const std::vector<T>& values)
{
    if (values.empty() || !option.includeField(key)) {
        return;
    }
    Poco::JSON::Array::Ptr words = new Poco::JSON::Array();
    for (const T value : values) {
        words->add(DataTypeToStatus(table, value));
    }
    object.set(key, words);
}

} // namespace vyn
