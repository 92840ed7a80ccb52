// Tests that a cover-art writer killed at any point leaves a whole file.

#include "selkra/src/core/CoverArtStore.h"

#include "testsupport/KillLoop.h"
#include "testsupport/TempDir.h"

#include <dirent.h>
#include <gtest/gtest.h>

namespace {

constexpr int kKills = 200;
constexpr const char* kName = "cover.jpg";

// The image server reads the cover-art file at any time: a writer killed at any point leaves
// the last file it reported written, or the next one, whole under its name.
TEST(CoverArtKill, KilledWriterLeavesTheOldOrTheNewFileWhole)
{
    zorv::test::TempDir folder;
    const std::string directory = folder.path() + "/art/";
    const CoverArtStore store(directory);
    const std::string first = zorv::test::numberedContent(0);
    ASSERT_TRUE(store.write(kName, first.data(), first.size()));

    const zorv::test::KillLoopResult result = zorv::test::killWriterRepeatedly(
        kKills,
        [&](long n) {
            const std::string content = zorv::test::numberedContent(n);
            return store.write(kName, content.data(), content.size());
        },
        [&](long last) { return zorv::test::checkNumberedFile(directory + kName, last); });
    EXPECT_EQ("", result.failure);
    EXPECT_GT(result.reportedWrites, kKills / 2) << "random seed " << result.seed;

    // What a cut write left under its temporary name is no file of the folder's after the next.
    const std::string next = zorv::test::numberedContent(1);
    ASSERT_TRUE(store.write(kName, next.data(), next.size()));
    DIR* dir = opendir(directory.c_str());
    ASSERT_NE(nullptr, dir);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    EXPECT_EQ(std::vector<std::string>{kName}, names);
}

} // namespace
