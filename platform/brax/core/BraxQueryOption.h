#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace kelp {

// The query of a request or subscription URI (WireFormat.md, "Query options"):
//   $fields=a,b     field selection: only these attributes (base keys are always written)
//   $search=text    text search: elements whose searched attributes hold the text
//   $sort=k1,-k2    sort specification, read by the resource that sorts
//   key=v1,v2       attribute match: the attribute's text must equal one of the values
class BraxQueryOption {
public:
    // Filters nothing and selects every field.
    static const BraxQueryOption NO_FILTER;

    static const std::string PARAM_FIELDS;
    static const std::string PARAM_SEARCH;
    static const std::string PARAM_SORT;

    BraxQueryOption();
    // Parses the query part of a URI (without "?"), percent-decoded per parameter. An unknown
    // "$" parameter throws kelp::BraxBadRequestException.
    static BraxQueryOption fromQuery(const std::string& query);

    // True when there is no match for `key`, or `value` equals one of its values.
    bool match(const std::string& key, const std::string& value) const;
    // True when there is no search text, or `value` holds it (ASCII case ignored).
    bool textSearch(const std::string& value) const;
    // True when the field selection is empty or holds `key`.
    bool includeField(const std::string& key) const;

    const std::vector<std::string>& getFields() const;
    const std::string& getSearch() const;
    const std::string& getSort() const;

    // The memory the option takes beyond its own size, as the allocator hands it out: what a
    // subscription holds counts against its server's buffers.
    std::size_t heldBytes() const;

private:
    std::vector<std::string> mFields;
    std::string mSearch;
    std::string mSort;
    std::map<std::string, std::vector<std::string>> mMatches;
};

} // namespace kelp
