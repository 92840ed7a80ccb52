#pragma once

// The profile library's settings: where the files lie and their phrase.

#include <cstddef>
#include <string>

// Where the profile files lie and the phrase they are scrambled with. Read from the environment
// each time they are needed, so that a process may point the library elsewhere between loads.
namespace tamber {

constexpr const char* kDefaultProfileDir = "/zorv/bt/";
constexpr std::size_t kFileNameBufferSize = 128;

// TAMBER_PROFILE_DIR, always ending with "/".
std::string profileDirectory();
// TAMBER_KEY_PHRASE; secret: never logged.
std::string keyPhrase();

// A phonebook data file of 5000 contacts, the most that can be addressed, has 17,880,012
// bytes; the default bound lies far above it and far below what a malformed size could ask.
constexpr std::size_t kDefaultPhonebookMaxBytes = 64u * 1024u * 1024u;
// The most a setting may lift the bound to: the whole file is held in memory while it is read,
// so a setting must not let a file of any size ask for that much.
constexpr std::size_t kPhonebookMaxBytesCap = 256u * 1024u * 1024u;
// TAMBER_PHONEBOOK_MAX_BYTES (decimal, above 0; one above kPhonebookMaxBytesCap gives the cap),
// else the default: a larger phonebook data file is not read.
std::size_t phonebookMaxBytes();

// "<directory><name>_<slot>", or "<directory><name>" for a negative slot, into a buffer of
// kFileNameBufferSize characters. False when it does not fit: a name cut short could be the
// name of another file.
bool formatProfileFileName(char (&buffer)[kFileNameBufferSize], const char* name, int slot);

} // namespace tamber
