#pragma once

// Text helpers of the iAP2 programs, among them the secured form for log lines.

#include "libtundra/Sources/UTILS/iAP2ComponentMarshal.h"
#include "libtundra/Sources/UTILS/iAP2Marshal.h"

#include <string>

// The secured form of a text, for log lines: its standard Base64 form rotated right by this many
// characters. Undoing the rotation and decoding gives the text back.
constexpr std::size_t kSecuredFormRotation = 5;

// Standard Base64 (RFC 4648, "=" padding, no line breaks) into outBuffer with its zero; 0, -6705
// or -6743. *outLength gets the characters written, also after an error.
int base64Encode(const unsigned char* inBuffer, unsigned long inLength, char* outBuffer, unsigned long outCapacity,
                 unsigned long* outLength);
// The secured form in a new array (released with delete[]), or null.
char* createBase64EncodedString(std::string& in);
std::string getSecuredString(std::string in);
std::string getSecuredUtf8(unsigned char* in);
std::string getSecuredChar(char* in);
// Twelve characters become six colon-separated pairs; any other length is returned as given.
std::string insertColonIntoMacAddress(std::string mac);
std::string removeCharFromString(std::string in, const std::string& pattern);
// Reads a byte string from the cursor into the record (value made with new[]).
int reSettingUtf8ParamForCPP(CmdSaveUtf8Param* param, MarshalIo* io);
// Records whose buffers come from iAP2_malloc.
int changeStringToByteArrayForMacAddr(CmdSaveParam* record, const char* text);
int reSettingUtf8ParamFromCharValue(CmdSaveUtf8Param* record, char* text);
void removeCharInString(char* text, char c);
