// What the dynamic loader maps before the daemon's main: the libraries the program names as
// its dependencies. Those of the frames that start after the start-up's pause are loaded by
// the daemon itself (tarq/frame/FrameLibraries.h) and must not be among them, or the loader
// maps them, and the USB libraries behind them, on the way to the bus name again.
#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED entries of a 64-bit ELF program, read from its dynamic segment; empty when the
// file is not one.
std::vector<std::string> neededLibraries(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> file(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    Elf64_Ehdr header{};
    if (file.size() < sizeof(header)) {
        return {};
    }
    std::memcpy(&header, file.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return {};
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (header.e_phoff + segments.size() * sizeof(Elf64_Phdr) > file.size()) {
        return {};
    }
    std::memcpy(segments.data(), file.data() + header.e_phoff, segments.size() * sizeof(Elf64_Phdr));
    // A dynamic entry's addresses are where the loader maps them; the loaded segments give the
    // file offset of each.
    auto fileOffset = [&segments](Elf64_Addr address) -> size_t {
        for (const Elf64_Phdr& segment : segments) {
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address < segment.p_vaddr + segment.p_filesz) {
                return segment.p_offset + (address - segment.p_vaddr);
            }
        }
        return 0;
    };
    std::vector<Elf64_Dyn> entries;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type == PT_DYNAMIC && segment.p_offset + segment.p_filesz <= file.size()) {
            entries.resize(segment.p_filesz / sizeof(Elf64_Dyn));
            std::memcpy(entries.data(), file.data() + segment.p_offset, entries.size() * sizeof(Elf64_Dyn));
        }
    }
    size_t strings = 0;
    for (const Elf64_Dyn& entry : entries) {
        if (entry.d_tag == DT_STRTAB) {
            strings = fileOffset(entry.d_un.d_ptr);
        }
    }
    std::vector<std::string> needed;
    for (const Elf64_Dyn& entry : entries) {
        if (entry.d_tag == DT_NEEDED && strings != 0 && strings + entry.d_un.d_val < file.size()) {
            needed.emplace_back(file.data() + strings + entry.d_un.d_val);
        }
    }
    return needed;
}

TEST(ProgramDependencies, TheFramesLibrariesAreLoadedByTheDaemonNotBeforeItsMain)
{
    const std::vector<std::string> needed = neededLibraries(TARQ_PROGRAM);
    // The reading itself: the program's own libraries are there.
    ASSERT_NE(std::find(needed.begin(), needed.end(), "libgio-2.0.so.0"), needed.end());
    ASSERT_NE(std::find(needed.begin(), needed.end(), TARQ_HUB_LIBRARY), needed.end());
    for (const char* loadedLater : {TARQ_USB_SERVICE_LIBRARY, TARQ_PHONE_MANAGER_LIBRARY, "libusb-1.0.so.0", "libudev.so.1"}) {
        EXPECT_EQ(std::find(needed.begin(), needed.end(), loadedLater), needed.end()) << loadedLater;
    }
}

} // namespace
