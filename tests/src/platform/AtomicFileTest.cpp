#include "platform/AtomicFile.h"

#include "support/TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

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

// The names created in the folder while `write` runs, in the order they were made.
template <typename Write>
std::vector<std::string> namesCreatedBy(const std::filesystem::path& folder, Write write)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    write();
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            names.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    return names;
}

} // namespace

// A reader that lists the folder by a part of the final names (the launcher takes any name holding
// ".json") must never see the temporary file as one of them: it is hidden and holds nothing of the
// final name.
TEST(AtomicFile, TheTemporaryFileIsHiddenAndHoldsNoPartOfTheFinalName)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "result.json").string();
    std::string written;
    const std::vector<std::string> created =
        namesCreatedBy(folder.path(),
                       [&]
                       {
                           platform::writeFileAtomically(path, "{}");
                           platform::writeNewFileAtomically(path, "{}", 0644, written);
                       });
    ASSERT_EQ(created.size(), 4u); // each write: its temporary file, then the final name
    for (const size_t temporary : {size_t{0}, size_t{2}})
    {
        SCOPED_TRACE(created[temporary]);
        EXPECT_EQ(created[temporary].rfind(".corvane-" + std::to_string(getpid()) + "-", 0), 0u);
        EXPECT_TRUE(created[temporary].ends_with(".part"));
        EXPECT_EQ(created[temporary].find(".json"), std::string::npos);
    }
    EXPECT_EQ(created[1], "result.json");
    EXPECT_EQ(created[3], "result-2.json");
    EXPECT_EQ(entriesIn(folder.path()), 2u);
}

namespace
{

// Writes result.json, puts a file and a folder on the next two names, then writes the content again
// to result.json: it goes to the next free name, result-4.json, and all else stays as it was.
void expectTheNextFreeNameTakenAndNothingReplaced(const TemporaryFolder& folder, const std::string& content)
{
    const std::string path = (folder.path() / "result.json").string();
    std::string written;
    ASSERT_FALSE(platform::writeNewFileAtomically(path, "first", 0644, written));
    EXPECT_EQ(written, path);
    std::ofstream(folder.path() / "result-2.json") << "someone else's";
    std::filesystem::create_directory(folder.path() / "result-3.json");

    ASSERT_FALSE(platform::writeNewFileAtomically(path, content, 0644, written));
    EXPECT_EQ(written, (folder.path() / "result-4.json").string());
    EXPECT_EQ(folder.read("result.json"), "first");
    EXPECT_EQ(folder.read("result-2.json"), "someone else's");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "result-3.json"));
    EXPECT_TRUE(folder.read("result-4.json") == content)
        << "result-4.json holds " << folder.read("result-4.json").size() << " bytes";
    EXPECT_EQ(entriesIn(folder.path()), 4u);
}

} // namespace

// Whatever holds the name (a file, a folder), it stays as it was; the bytes go to the next free name.
TEST(AtomicFile, NewFileNeverReplacesWhatHoldsItsNameAndTakesTheNextFreeOne)
{
    TemporaryFolder folder;
    expectTheNextFreeNameTakenAndNothingReplaced(folder, "second");

    std::string written;
    const platform::FileWriteError noFolder =
        platform::writeNewFileAtomically((folder.path() / "missing" / "x.json").string(), "x", 0644, written);
    EXPECT_STREQ(noFolder.step, "create");
    EXPECT_EQ(noFolder.code, ENOENT);
}

namespace
{

// What link answers on the file system of FileSystemWithoutNoReplaceRename; 0: the system's link.
int linkError = 0;
// The size a write may grow a file to once link was asked, or none when 0.
rlim_t largestFileAfterLink = 0;

int renameWithoutNoReplace(const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

int linkOfTheFileSystem(const char* from, const char* to)
{
    if (largestFileAfterLink != 0)
    {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = largestFileAfterLink;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (linkError == 0)
        return link(from, to);
    errno = linkError;
    return -1;
}

// A file system without the no-replace rename (FUSE answers EINVAL) whose link fails with
// `linkFails`, or links when it is 0; the system's calls again at the end of the scope.
class FileSystemWithoutNoReplaceRename
{
  public:
    explicit FileSystemWithoutNoReplaceRename(int linkFails)
    {
        linkError = linkFails;
        platform::setNoReplaceCalls({renameWithoutNoReplace, linkOfTheFileSystem});
    }
    ~FileSystemWithoutNoReplaceRename()
    {
        platform::setNoReplaceCalls({});
        linkError = 0;
        largestFileAfterLink = 0;
    }
    FileSystemWithoutNoReplaceRename(const FileSystemWithoutNoReplaceRename&) = delete;
    FileSystemWithoutNoReplaceRename& operator=(const FileSystemWithoutNoReplaceRename&) = delete;
};

// Bytes that differ along the file, several write calls' worth: a result cut short or shifted shows.
std::string longResult()
{
    std::string text;
    for (int line = 0; text.size() < 3 * 1024 * 1024; ++line)
        text += "{\"frame\": " + std::to_string(line) + "}\n";
    return text;
}

} // namespace

// Where the file system lacks the no-replace rename, and also links (FAT and some FUSE file systems
// refuse them), the result is still written whole under a free name, never over another file, and
// no temporary file stays.
TEST(AtomicFile, NewFileFindsAWayOnFileSystemsWithoutRenameOrLink)
{
    const struct
    {
        const char* what;
        int linkError;
    } cases[] = {
        {"links", 0},
        {"no links (EPERM)", EPERM},
        {"no links (EOPNOTSUPP, ENOTSUP on Linux)", EOPNOTSUPP},
        {"no links (ENOSYS)", ENOSYS},
    };
    const std::string result = longResult();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        const FileSystemWithoutNoReplaceRename fileSystem(c.linkError);
        expectTheNextFreeNameTakenAndNothingReplaced(folder, result);
    }
}

// Another failure of link is the file system's answer, not its lack: the write fails as it did.
// A write into the final name that fails part way takes away what it wrote: no part of a result
// stands under a result's name.
TEST(AtomicFile, NewFileThatFindsNoWayFailsAndLeavesNothing)
{
    TemporaryFolder folder;
    const std::string path = (folder.path() / "result.json").string();
    std::string written;
    {
        const FileSystemWithoutNoReplaceRename fileSystem(EACCES);
        const platform::FileWriteError refused = platform::writeNewFileAtomically(path, "x", 0644, written);
        EXPECT_STREQ(refused.step, "rename");
        EXPECT_EQ(refused.code, EACCES);
        EXPECT_EQ(entriesIn(folder.path()), 0u);
    }
    {
        // The file size limit is met by the second write only: the whole temporary file is written first.
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // EFBIG rather than the end of the process
        const FileSystemWithoutNoReplaceRename fileSystem(EPERM);
        largestFileAfterLink = 4096;
        const platform::FileWriteError cut =
            platform::writeNewFileAtomically(path, longResult(), 0644, written);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_STREQ(cut.step, "write");
        EXPECT_EQ(cut.code, EFBIG) << std::strerror(cut.code);
        EXPECT_EQ(entriesIn(folder.path()), 0u);
    }
}

TEST(AtomicFile, NumberedPathsKeepTheFolderAndTheExtension)
{
    const struct
    {
        const char* path;
        const char* numbered;
    } cases[] = {
        {"results/lowend_2026-12-10-21_41_35.json", "results/lowend_2026-12-10-21_41_35-2.json"},
        {"a.b.json", "a.b-2.json"},
        {"noextension", "noextension-2"},
        {"dotted.folder/name", "dotted.folder/name-2"},
        {"results/.hidden", "results/.hidden-2"},
        {".hidden.json", ".hidden-2.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::numberedPath(c.path, 2), c.numbered) << c.path;
}
