#pragma once

// The kit's SDP data-element helpers (data elements as the Bluetooth Core specification's SDP
// defines them: a header byte of type and size index, optional length bytes, then the data).

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// Reads the header of the data element at `element`, of which `available` bytes may be read.
// FALSE when the header does not fit; else its size and the size of the element's data.
KIT_API BOOL SdpParseElement(const U8* element, U32 available, U8* headerSize, U32* dataSize);
// TRUE when two UUIDs (big-endian, 2, 4 or 16 bytes each) name the same UUID once both are
// widened over the Bluetooth base UUID.
KIT_API BOOL SdpUuidCmp(const U8* uuidA, U16 lengthA, const U8* uuidB, U16 lengthB);

KIT_EXTERN_C_END
