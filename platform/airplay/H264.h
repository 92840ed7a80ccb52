#pragma once

#include "platform/airplay/Status.h"

#include <cstddef>
#include <cstdint>

// H.264 helpers of the AirPlay support library. Phones send video as access units whose NAL
// units carry big-endian length fields, with the parameter sets in an AVC decoder
// configuration record ("avcC", ISO/IEC 14496-15); decoders take an Annex-B byte stream, where
// each NAL unit follows the start code 00 00 00 01.

// The Annex-B header of a configuration record: each sequence parameter set, then each
// picture parameter set, each after a 4-byte start code. With `header` null only the length
// is answered (in `outHeaderLength`); otherwise the header is written when `headerCapacity`
// holds it (else kSizeErr). `outNALLengthSize` (may be null) receives the width of the length
// fields of the stream's access units: 1, 2 or 4. A record that is not version 1, is cut
// short or announces a length field of 3 bytes gives kFormatErr.
OSStatus H264ConvertAVCCtoAnnexBHeader(const uint8_t* avcc, size_t avccLength, uint8_t* header, size_t headerCapacity,
                                       size_t* outHeaderLength, size_t* outNALLengthSize);

// The next NAL unit of [src, end): with `nalLengthSize` 1, 2 or 4 the unit follows its
// big-endian length field; with 0 the range is Annex-B text, where a leading start code
// (00 00 01 or 00 00 00 01) is skipped and the unit runs up to the next start code, without
// the zero bytes before it (a range without start codes is one unit). Answers the unit in
// `outNAL`/`outNALLength` and where the next one starts in `outNext`. kEndingErr at the end
// of the range, kFormatErr for a length field that runs past it, kParamErr for another
// length-field width.
OSStatus H264GetNextNALUnit(const uint8_t* src, const uint8_t* end, size_t nalLengthSize, const uint8_t** outNAL,
                            size_t* outNALLength, const uint8_t** outNext);
