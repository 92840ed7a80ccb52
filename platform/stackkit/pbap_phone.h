#pragma once

// Between the kit's PBAP client and the scripted phones' phonebook servers. Runs with the stack
// lock held.

#include <stackkit/kit_types.h>

#include <array>

namespace stackkit::pbap {

// The service number the phones' phonebook servers listen on: the PSE's UUID.
constexpr U16 kServerService = 0x112F;
// The OBEX target of the phonebook access service.
constexpr std::array<U8, 16> kTarget = {0x79, 0x61, 0x35, 0xF0, 0xF0, 0xC5, 0x11, 0xD8,
                                        0x09, 0x66, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66};
// Application-parameter tags.
constexpr U8 kTagOrder = 0x01;
constexpr U8 kTagSearchValue = 0x02;
constexpr U8 kTagSearchProperty = 0x03;
constexpr U8 kTagMaxListCount = 0x04;
constexpr U8 kTagListStartOffset = 0x05;
constexpr U8 kTagFilter = 0x06;
constexpr U8 kTagFormat = 0x07;
constexpr U8 kTagPhonebookSize = 0x08;
constexpr U8 kTagNewMissedCalls = 0x09;
constexpr U8 kTagPrimaryVersion = 0x0A;
constexpr U8 kTagSecondaryVersion = 0x0B;
constexpr U8 kTagVcardSelector = 0x0C;
constexpr U8 kTagDatabaseId = 0x0D;
constexpr U8 kTagVcardSelectorOperator = 0x0E;
constexpr U8 kTagResetNewMissedCalls = 0x0F;

// What the phone's service record says; false when the phone offers no phonebook server.
struct Record {
    U16 version = 0;
    U32 features = 0;
    U8 repositories = 0;
};
bool phoneRecord(const U8 address[6], Record& record);

void resetClients();
void resetPhones();

} // namespace stackkit::pbap
