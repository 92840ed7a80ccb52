#pragma once

// The cover-art folder of the head unit's image server, written so no link can redirect a file.

#include <cstddef>
#include <string>

// The folder of the cover-art files that the head unit's image server publishes. The folder is
// made when it is missing and refused when it is a link or belongs to another user; a file is
// written under a temporary name that no link can redirect and then renamed into place, so a
// reader sees either the old file or the whole new one.
class CoverArtStore {
public:
    // The folder of SELKRA_COVER_ART_DIR (default "/tmp/tolvane/").
    static std::string defaultDirectory();

    explicit CoverArtStore(std::string directory);

    const std::string& directory() const { return mDirectory; }
    // Writes `size` bytes as the file `name` (mode 0644); false when the folder is refused or a
    // step fails.
    bool write(const std::string& name, const void* data, std::size_t size) const;
    // Removes the file `name`; false when there was none or it could not be removed.
    bool remove(const std::string& name) const;

private:
    bool usableDirectory() const;

    std::string mDirectory;
};
