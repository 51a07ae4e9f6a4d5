#include "platform/AtomicFile.h"

#include "support/TemporaryFolder.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

size_t entriesIn(const std::filesystem::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(AtomicFile, ReplacesAnExistingFileWhole)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "result.json").string();
    ASSERT_FALSE(platform::writeFileAtomically(path, "a much longer first version"));
    ASSERT_FALSE(platform::writeFileAtomically(path, "second"));
    EXPECT_EQ(readTextFile(path), "second");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, FailuresNameTheStepAndLeaveTheOldFileAndNoTemporary)
{
    TemporaryFolder folder;

    const platform::FileWriteError noFolder =
        platform::writeFileAtomically((folder.path() / "missing" / "x").string(), "bytes");
    EXPECT_STREQ(noFolder.step, "create");
    EXPECT_EQ(noFolder.code, ENOENT);

    // A folder in the way: the rename is refused and the folder stays as it was.
    std::filesystem::create_directory(folder.path() / "taken");
    std::filesystem::create_directory(folder.path() / "taken" / "inside");
    const platform::FileWriteError blocked =
        platform::writeFileAtomically((folder.path() / "taken").string(), "x");
    EXPECT_STREQ(blocked.step, "rename");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken" / "inside"));
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

} // namespace
