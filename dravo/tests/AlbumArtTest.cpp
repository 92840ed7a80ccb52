// The album-art files in the album-art directory (a private folder here).
#include "dravo/src/JORNservice/HC_albumart.h"
#include "dravo/tests/AudioWorld.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

class AlbumArtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dravo::test::audioWorld(); }
    // Each case begins without the directory (it is made as it is needed) and leaves none: the
    // other suites of the program share the folder, and one of another user would refuse them.
    void SetUp() override { removeFolder(); }
    void TearDown() override { removeFolder(); }
    static void removeFolder() { std::system(("rm -rf '" + folder() + "'").c_str()); }
    static std::string folder()
    {
        std::string path = dravo::test::audioWorld().coverArtDir;
        path.pop_back();
        return path;
    }
    static std::string file(const std::string& name) { return folder() + "/" + name; }
};

TEST_F(AlbumArtTest, OnlyTheNewestFileIsLeft)
{
    CAlbumArtFiles files;
    EXPECT_EQ(files.makeAlbumArtImageFile(nullptr, 10), "");
    struct stat status {};
    EXPECT_NE(::stat(folder().c_str(), &status), 0);  // nothing to write, nothing made

    const std::string pictures[] = {"first picture", "second picture", "third picture"};
    for (int number = 0; number < 3; ++number) {
        SCOPED_TRACE(number);
        const std::string name = files.makeAlbumArtImageFile(pictures[number].data(),
                                                             static_cast<int>(pictures[number].size()));
        EXPECT_EQ(name, "hicar_coverart_" + std::to_string(number) + ".png");
        EXPECT_EQ(contents(file(name)), pictures[number]);
        for (int older = 0; older < number; ++older) {
            EXPECT_FALSE(exists(file("hicar_coverart_" + std::to_string(older) + ".png"))) << older;
        }
    }
    ASSERT_EQ(::stat(folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755U);
    ASSERT_EQ(::stat(file("hicar_coverart_2.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644U);
}

TEST_F(AlbumArtTest, PlantedLinksAreNeverFollowed)
{
    ::mkdir(folder().c_str(), 0755);
    const std::string target = folder() + ".target";
    std::ofstream(target) << "precious";
    // Links under the next file's name and under the name it is written as first.
    ASSERT_EQ(::symlink(target.c_str(), file("hicar_coverart_0.png").c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), file(".hicar_coverart_0.png.part").c_str()), 0);
    CAlbumArtFiles files;
    const std::string name = files.makeAlbumArtImageFile("picture", 7);
    EXPECT_EQ(name, "hicar_coverart_0.png");
    EXPECT_EQ(contents(target), "precious");
    struct stat status {};
    ASSERT_EQ(::lstat(file(name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(contents(file(name)), "picture");
    EXPECT_FALSE(exists(file(".hicar_coverart_0.png.part")));
    std::remove(target.c_str());
}

TEST_F(AlbumArtTest, DirectoryThatIsALinkOrAnotherUsersIsRefused)
{
    const std::string elsewhere = folder() + ".elsewhere";
    std::system(("rm -rf '" + elsewhere + "'").c_str());
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder().c_str()), 0);
    CAlbumArtFiles files;
    EXPECT_EQ(files.makeAlbumArtImageFile("picture", 7), "");
    EXPECT_FALSE(exists(elsewhere + "/hicar_coverart_0.png"));
    ::unlink(folder().c_str());
    std::system(("rm -rf '" + elsewhere + "'").c_str());

    // Only a process that may give a directory away can make one of another user.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(folder().c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder().c_str(), 4242, 4242), 0);
        EXPECT_EQ(files.makeAlbumArtImageFile("picture", 7), "");
        EXPECT_FALSE(exists(file("hicar_coverart_0.png")));
    }
}

} // namespace
