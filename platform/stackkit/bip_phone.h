#pragma once

// Between the kit's cover-art client and the scripted phones' cover-art service: the service
// number the phones listen on, the OBEX target and the imaging headers. Runs with the stack lock
// held.

#include <stackkit/kit_types.h>

#include <array>

namespace stackkit::bip {

// The phones' cover-art service sits in their AVRCP target record.
constexpr U16 kService = 0x110C;
// The OBEX target of AVRCP cover art.
constexpr std::array<U8, 16> kTarget = {0x71, 0x63, 0xDD, 0x54, 0x4A, 0x7E, 0x11, 0xE2,
                                        0xB4, 0x7C, 0x00, 0x50, 0xC2, 0x49, 0x00, 0x48};
// Imaging headers: the image handle (Unicode text) and the image descriptor (bytes).
constexpr U8 kHdrImgHandle = 0x30;
constexpr U8 kHdrImgDescription = 0x71;

void resetClients();
void resetPhones();

} // namespace stackkit::bip
