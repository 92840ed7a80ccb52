// The album-art files of a writer killed at random points of its work.
#include "dravo/src/JORNservice/HC_albumart.h"

#include "testsupport/KillLoop.h"
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kKills = 200;

std::vector<std::string> visibleFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

// The head unit's image server may read the album art at any moment: after a kill at any point
// the picture last reported written (or the next one) is there whole, and every file the folder
// shows is a whole picture.
TEST(AlbumArtKill, KilledWriterLeavesTheLastPictureWhole)
{
    // The folder is a setting read once per process, before the first file: it is the process's
    // for all runs of the case, and each run begins with it gone, as the writer makes it.
    static const zorv::test::TempDir folder;
    const std::string directory = folder.path() + "/art/";
    ASSERT_EQ(0, ::setenv("DRAVO_COVERART_DIR", directory.c_str(), 1));
    std::error_code removeError;
    std::filesystem::remove_all(directory, removeError);
    ASSERT_FALSE(removeError) << removeError.message();
    {
        CAlbumArtFiles files;
        const std::string first = zorv::test::numberedContent(0);
        ASSERT_NE("", files.makeAlbumArtImageFile(first.data(), static_cast<int>(first.size())));
    }

    const zorv::test::KillLoopResult result = zorv::test::killWriterRepeatedly(
        kKills,
        [&](long n) {
            // One writer per child, as a restarted service makes its own.
            static CAlbumArtFiles files;
            const std::string content = zorv::test::numberedContent(n);
            return !files.makeAlbumArtImageFile(content.data(), static_cast<int>(content.size())).empty();
        },
        [&](long last) -> std::string {
            bool lastThere = false;
            for (const std::string& name : visibleFiles(directory)) {
                const long n = zorv::test::contentNumber(zorv::test::readFileBytes(directory + name));
                if (n < 0) {
                    return name + " is no whole picture";
                }
                lastThere = lastThere || n == last || n == last + 1;
            }
            return lastThere ? "" : "the picture last written is gone";
        });
    EXPECT_EQ("", result.failure);
    EXPECT_GT(result.reportedWrites, kKills / 2) << "random seed " << result.seed;
}

} // namespace
