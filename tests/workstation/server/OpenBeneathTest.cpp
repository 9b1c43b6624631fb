// A file opened beneath a folder held open: only a regular file, only by plain names, never
// through a link, whichever way the path is walked.

#include "workstation/server/OpenBeneath.h"

#include "workstation/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using workstation::server::BeneathWalk;
using workstation::server::OpenFileBeneath;

namespace {

// Makes the missing parent folders first. The stream is a temporary, so the text is flushed and
// the file closed when the statement ends.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Takes over the descriptor and closes it. An end of file (0) and a read error (-1) both end the
// loop.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

}  // namespace

TEST(OpenBeneath, OnlyARegularFileBeneathTheFolderOpensAndNoLinkIsFollowed)
{
    TempFolder folder;
    Write(folder / "secret.txt", "secret");
    Write(folder / "root/a.txt", "a");
    Write(folder / "root/sub/b.txt", "b");
    fs::create_symlink("../secret.txt", folder / "root/link.txt");
    fs::create_symlink("a.txt", folder / "root/inside.txt");
    // The link's ".." is taken from root, where the link lies, so "up/secret.txt" would reach the
    // secret if links were followed.
    fs::create_directory_symlink("..", folder / "root/up");
    fs::create_directory_symlink("sub", folder / "root/subl");
    ASSERT_EQ(mkfifo((folder / "root/fifo").c_str(), 0600), 0);
    // The folder is held by an O_PATH descriptor, good for opening names beneath it but not for
    // reading.
    const int root = open((folder / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    struct Case {
        const char* path;
        const char* text;  // nullptr: refused
    };
    // Staying inside is not enough: "inside.txt" and "sub/../a.txt" both lead to root/a.txt and
    // are refused all the same, one for the link and one for the "..".
    const Case cases[] = {
        {"a.txt", "a"},
        {"sub/b.txt", "b"},
        {"link.txt", nullptr},
        {"inside.txt", nullptr},
        {"up/secret.txt", nullptr},
        {"subl/b.txt", nullptr},
        {"../secret.txt", nullptr},
        {"sub/../a.txt", nullptr},
        {"sub", nullptr},
        {"fifo", nullptr},
        {"none.txt", nullptr},
    };
    // Both ways of walking must give the same answer for every row.
    for (const BeneathWalk walk : {BeneathWalk::kernel, BeneathWalk::component}) {
        for (const Case& c : cases) {
            const int fd = OpenFileBeneath(root, c.path, walk);
            if (c.text) {
                ASSERT_GE(fd, 0) << c.path;
                EXPECT_EQ(ReadAll(fd), c.text) << c.path;
            } else {
                EXPECT_LT(fd, 0) << c.path;
                if (fd >= 0)
                    close(fd);
            }
        }
    }
    close(root);
}
