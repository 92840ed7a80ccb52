#pragma once

// The album-art files that the head unit's image server serves from the album-art directory
// (DRAVO_COVERART_DIR): one file at a time, named "hicar_coverart_" with a counter and ".png".

#include <mutex>
#include <string>

// The directory is shared with the image server and lies in a place other users may write to,
// so it is made when missing (mode 0755), refused when it is a symbolic link or belongs to
// another user, and reached only through its opened handle; each file is written under a
// temporary name created exclusively, without following a link, and renamed into place, so a
// planted link is never followed and the server never reads half a file.
class CAlbumArtFiles {
public:
    // Writes `size` bytes as the next album-art file and removes the one before it. Answers the
    // new file's name, or an empty name when there are no bytes or the file could not be written
    // (logged).
    std::string makeAlbumArtImageFile(const char* bytes, int size);

private:
    // The album-art directory opened for the file operations, or -1 after a logged refusal.
    static int openDirectory();
    // Writes the bytes under the name in the directory; false after a logged failure.
    static bool writeFile(int directory, const std::string& name, const char* bytes, int size);

    // Guards mCounter and the files in the directory for the whole of one file's making, on the
    // threads that hand over a track's album art; a leaf.
    std::mutex mMutex;
    unsigned mCounter = 0;  // the number of the next file
};
