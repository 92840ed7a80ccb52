/*
 * Turns the query part of a URI into a filter that is consulted element by element. fromQuery does
 * all the parsing and checking and fills the members; the filter methods afterwards only read
 * them. An empty member restricts nothing, so a default-constructed option lets everything
 * through.
 */
#include "platform/brax/core/BraxQueryOption.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/HeldBytes.h"
#include "platform/brax/util/StringUtil.h"

#include <Poco/Ascii.h>
#include <Poco/URI.h>

#include <algorithm>

namespace kelp {

const BraxQueryOption BraxQueryOption::NO_FILTER;
const std::string BraxQueryOption::PARAM_FIELDS = "$fields";
const std::string BraxQueryOption::PARAM_SEARCH = "$search";
const std::string BraxQueryOption::PARAM_SORT = "$sort";

BraxQueryOption::BraxQueryOption() = default;

BraxQueryOption BraxQueryOption::fromQuery(const std::string& query)
{
    BraxQueryOption option;
    Poco::URI::QueryParameters parameters;
    try {
        Poco::URI uri;
        uri.setRawQuery(query);
        parameters = uri.getQueryParameters();
    } catch (const Poco::Exception& e) {
        // Poco's parsing errors are rethrown as the library's own type, so a caller handles one
        // kind of exception for any bad query.
        throw BraxBadRequestException("malformed query: " + e.message());
    }
    for (const auto& [key, value] : parameters) {
        if (key == PARAM_FIELDS) {
            Util::StringUtil::split(value, ',', option.mFields, true);
        } else if (key == PARAM_SEARCH) {
            // A repeated "$search" overwrites the earlier one; "$sort" behaves the same way.
            option.mSearch = value;
        } else if (key == PARAM_SORT) {
            option.mSort = value;
        } else if (!key.empty() && key[0] == '$') {
            // Names starting with "$" are reserved: a misspelt option is refused here and does not
            // turn into an attribute match.
            throw BraxBadRequestException("unknown query option " + key);
        } else if (!key.empty()) {
            // The value is already percent-decoded, so "%2C" separates like a plain comma. With
            // "state=on,off", match("state", "on") is true, match("state", "idle") is false, and a
            // key that was not asked for passes. The entry exists even if no value is split into
            // it, and match then refuses every value.
            Util::StringUtil::split(value, ',', option.mMatches[key], true);
        }
    }
    return option;
}

bool BraxQueryOption::match(const std::string& key, const std::string& value) const
{
    const auto found = mMatches.find(key);
    if (found == mMatches.end()) {
        return true;
    }
    const std::vector<std::string>& values = found->second;
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool BraxQueryOption::textSearch(const std::string& value) const
{
    if (mSearch.empty()) {
        return true;
    }
    // Compared where they stand, ASCII case ignored: a search text that a client made long costs
    // nothing against the many short texts of the elements it is matched with.
    const auto sameLetter = [](char a, char b) {
        // The casts keep bytes above 127 from becoming negative numbers where char is signed.
        return Poco::Ascii::toLower(static_cast<unsigned char>(a)) ==
               Poco::Ascii::toLower(static_cast<unsigned char>(b));
    };
    return mSearch.size() <= value.size() &&
           std::search(value.begin(), value.end(), mSearch.begin(), mSearch.end(), sameLetter) != value.end();
}

bool BraxQueryOption::includeField(const std::string& key) const
{
    return mFields.empty() || std::find(mFields.begin(), mFields.end(), key) != mFields.end();
}

const std::vector<std::string>& BraxQueryOption::getFields() const
{
    return mFields;
}

const std::string& BraxQueryOption::getSearch() const
{
    return mSearch;
}

const std::string& BraxQueryOption::getSort() const
{
    return mSort;
}

std::size_t BraxQueryOption::heldBytes() const
{
    const auto strings = [](const std::vector<std::string>& list) {
        // Counts capacity, not size, since reserved room is held too: room for three strings of 32
        // bytes gives 96 + 16 = 112.
        std::size_t bytes = detail::heapBytes(list.capacity() * sizeof(std::string));
        for (const std::string& text : list) {
            bytes += detail::heldByString(text);
        }
        return bytes;
    };
    std::size_t bytes = strings(mFields) + detail::heldByString(mSearch) + detail::heldByString(mSort);
    for (const auto& [key, values] : mMatches) {
        // The node's size already includes the key and vector objects, so only their separate
        // buffers are added.
        bytes += detail::treeNodeBytes<decltype(mMatches)::value_type>() + detail::heldByString(key) + strings(values);
    }
    return bytes;
}

} // namespace kelp
