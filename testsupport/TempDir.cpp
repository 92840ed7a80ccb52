/*
 * Ties a mkdtemp directory and its recursive delete to one object's lifetime.
 */
#include "testsupport/TempDir.h"

#include "testsupport/TestIsolation.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zorv::test {

TempDir::TempDir()
{
    std::string pattern = isolatedSettings().baseDir + "/tmp.XXXXXX";
    // Fills in the X's in place, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    mPath = pattern;
}

TempDir::~TempDir()
{
    // Failures are dropped, so the destructor does not throw on them.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return mPath + "/" + name;
}

} // namespace zorv::test
