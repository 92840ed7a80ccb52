#pragma once

// What a phonebook server sends of an object for the application parameters of a pull (PBAP
// 1.2): the vCards or listing entries the vCard selector chooses, from the list start offset on
// and at most the maximum list count of them, each vCard with only the properties of the property
// filter.

#include <stackkit/kit_types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stackkit::pbap {

struct PullParams {
    U16 maxListCount = 0xFFFF;
    U16 listStartOffset = 0;
    uint64_t filter = 0; // 0: every property
    uint64_t selector = 0; // 0: every vCard
    U8 selectorOperator = 0; // 0 any selected property, 1 all of them
};

// The parameters of a pull's application-parameter header; absent or malformed ones keep their
// defaults.
PullParams pullParams(const std::vector<U8>& appParams);

// A phonebook object (vCards one after another): the chosen vCards, filtered. `size` is the
// number of vCards the selector chose, before offset and count.
std::string selectPhonebook(const std::string& vcards, const PullParams& params, U16& size);

// A vCard listing: the chosen entries with the listing's head and tail. `vcardOf` gives the vCard
// of an entry's handle (null when the phone has none, which no selector chooses).
std::string selectListing(const std::string& listing, const PullParams& params,
                          const std::function<const std::string*(const std::string& handle)>& vcardOf, U16& size);

// One vCard with only the properties of the filter; the properties vCard 3.0 requires are always
// kept.
std::string filterVcard(const std::string& vcard, uint64_t filter);

} // namespace stackkit::pbap
