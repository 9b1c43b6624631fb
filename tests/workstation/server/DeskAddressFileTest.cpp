// The file in which tgedit remembers a library's desk port and desk key, on a real file system.

#include "workstation/server/DeskAddressFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "workstation/TempFolder.h"

namespace fs = std::filesystem;
using workstation::server::DeskAddress;
using workstation::server::DeskAddressFile;

namespace {

// GoodText() spells out this same port and key by hand, so a change here has to be made there too.
// The key is one 16-digit group four times over, 64 hex digits in all, which the damaged cases
// rely on when they swap a part of it.
const workstation::server::DeskAddress kAddress{41234,
                                                "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"};

// lstat rather than stat, so a symbolic link would be judged as itself and not as its target. The
// mask 07777 keeps the set-id and sticky bits as well, so a stray one of those also fails a
// comparison with 0600 or 0700.
unsigned ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class DeskAddressFileTest : public testing::Test {
protected:
    // Gives a new object at each call, so what Read returns after a Write has to come from the
    // disk and not from the object that wrote it.
    workstation::server::DeskAddressFile File() const { return DeskAddressFile(m_folder, m_library); }

    // Overwrites the remembered file with text, in a file of that mode.
    void Plant(const std::string& text, mode_t mode = 0600) const
    {
        // Removed first so that the stream creates a new file: opening an existing symbolic link
        // would write through to its target.
        fs::remove(File().Path());
        std::ofstream(File().Path()) << text;
        // The umask shapes the mode of a newly created file, so the wanted mode is set explicitly
        // afterwards.
        chmod(File().Path().c_str(), mode);
    }

    std::string GoodText() const
    {
        // weakly_canonical, because the tests never create library.db and plain canonical fails on
        // a path that does not exist.
        return "tgedit desk address 2\nlibrary " + fs::weakly_canonical(m_library).string() +
               "\nport 41234\nkey 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n";
    }

    // The file is not trusted, says why, and the next Write puts a trusted one in its place.
    void ExpectDistrustedAndReplaced(const std::string& what) const
    {
        std::string why;
        EXPECT_FALSE(File().Read(why).has_value()) << what;
        EXPECT_FALSE(why.empty()) << what;
        // Port and key both differ from kAddress, so reading them back proves a new file was
        // written and not that the planted one was accepted after all.
        const workstation::server::DeskAddress fresh{40001, std::string(64, 'f')};
        ASSERT_TRUE(File().Write(fresh, why)) << what << ": " << why;
        EXPECT_EQ(ModeOf(File().Path()), 0600u) << what;
        const auto read = File().Read(why);
        ASSERT_TRUE(read.has_value()) << what << ": " << why;
        EXPECT_EQ(read->port, fresh.port) << what;
        EXPECT_EQ(read->key, fresh.key) << what;
    }

    // Has to stay the first member: the initialisers of the two paths below use it.
    TempFolder m_temp;
    fs::path m_folder = m_temp / "run/tgedit";
    fs::path m_library = m_temp / "library.db";
};

}  // namespace

TEST_F(DeskAddressFileTest, WrittenPrivatelyAndReadBack)
{
    std::string why;
    EXPECT_FALSE(File().Read(why).has_value());
    EXPECT_EQ(why, "") << "no file yet is no complaint";

    // This umask would turn a requested 0600 into 0400 and a requested 0700 into 0500, so the mode
    // checks below hold only if Write sets the modes whatever the umask. The old one is put back
    // before the first ASSERT, which may leave the test.
    const mode_t old = umask(0277);
    const bool written = File().Write(kAddress, why);
    umask(old);
    ASSERT_TRUE(written) << why;
    EXPECT_EQ(ModeOf(m_folder), 0700u);
    EXPECT_EQ(ModeOf(File().Path()), 0600u);
    EXPECT_EQ(File().Path().parent_path(), m_folder);

    const auto read = File().Read(why);
    ASSERT_TRUE(read.has_value()) << why;
    EXPECT_EQ(read->port, kAddress.port);
    EXPECT_EQ(read->key, kAddress.key);
    std::ifstream in(File().Path());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GoodText());

    // The same library by another spelling is the same file; another library has its own.
    EXPECT_EQ(workstation::server::DeskAddressFile(m_folder, m_temp / "run/../library.db").Path(), File().Path());
    EXPECT_NE(workstation::server::DeskAddressFile(m_folder, m_temp / "other.db").Path(), File().Path());
    EXPECT_FALSE(workstation::server::DeskAddressFile(m_folder, m_temp / "other.db").Read(why).has_value());
}

TEST_F(DeskAddressFileTest, DamagedContentIsNotTrusted)
{
    std::string why;
    ASSERT_TRUE(File().Write(kAddress, why)) << why;
    const std::string good = GoodText();
    // Changes the first occurrence. The text looked for must occur in the good file, since
    // replace() throws when find() gives npos.
    const auto replace = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each text is the good file with one thing wrong. Cutting 5 bytes takes the line break and 4
    // key digits, leaving 60. The cases for capitals and for a non-hex digit both hit the key's
    // first group, as the groups are alike.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 5)},
        {"no last line break", good.substr(0, good.size() - 1)},
        {"trailing text", good + "x\n"},
        {"another header", replace("address 2", "address 3")},
        {"the token of an older tgedit",
         replace("key " + std::string(kAddress.key), "token 0123456789abcdef0123456789abcdef")},
        {"another library", replace("library.db", "library.dc")},
        {"port 0", replace("41234", "0")},
        {"port too large", replace("41234", "70000")},
        {"port with a leading zero", replace("41234", "041234")},
        {"port with a sign", replace("41234", "+41234")},
        {"key too short", replace(kAddress.key, kAddress.key.substr(0, 32))},
        {"key in capitals", replace(kAddress.key.substr(0, 16), "0123456789ABCDEF")},
        {"key not hex", replace(kAddress.key.substr(48), "0123456789abcdeg")},
        {"binary garbage", std::string("\0\x01\xff", 3)},
    };
    for (const auto& c : cases) {
        Plant(c.text);
        ExpectDistrustedAndReplaced(c.what);
    }
}

TEST_F(DeskAddressFileTest, FileOfAnotherModeKindOrOwnerIsNotTrusted)
{
    std::string why;
    ASSERT_TRUE(File().Write(kAddress, why)) << why;
    // The content is good, so the mode alone is at fault. 0400 and 0700 give others nothing and
    // are refused all the same: the mode has to be exactly 0600. A failure message shows it in
    // decimal, 0644 as 420.
    for (mode_t mode : {0644, 0640, 0604, 0400, 0700, 0666}) {
        Plant(GoodText(), mode);
        ExpectDistrustedAndReplaced("mode " + std::to_string(mode));
    }

    // A link to a well-formed file elsewhere is not followed, and the link itself is replaced.
    const fs::path elsewhere = m_temp / "elsewhere";
    // The target has good content and mode 0600, so only the link can be the reason for refusal.
    std::ofstream(elsewhere) << GoodText();
    chmod(elsewhere.c_str(), 0600);
    fs::remove(File().Path());
    fs::create_symlink(elsewhere, File().Path());
    ExpectDistrustedAndReplaced("symbolic link");
    EXPECT_FALSE(fs::is_symlink(File().Path()));
    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GoodText()) << "left alone";

    fs::remove(File().Path());
    fs::create_directory(File().Path());
    EXPECT_FALSE(File().Read(why).has_value());
    EXPECT_FALSE(why.empty());
    fs::remove(File().Path());

    // Kept last, because the skip leaves the test at once; the checks above have run by then for
    // every user.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    Plant(GoodText());
    ASSERT_EQ(chown(File().Path().c_str(), 65534, 65534), 0);
    ExpectDistrustedAndReplaced("another owner");
}

TEST_F(DeskAddressFileTest, FolderOthersCanWriteIsNotUsed)
{
    std::string why;
    ASSERT_TRUE(File().Write(kAddress, why)) << why;
    chmod(m_folder.c_str(), 0777);
    EXPECT_FALSE(File().Read(why).has_value());
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(File().Write(kAddress, why));
    EXPECT_FALSE(why.empty());
    // Refusal hangs on the folder's present mode: once that is 0700 again, Read succeeds without
    // another successful Write.
    chmod(m_folder.c_str(), 0700);
    EXPECT_TRUE(File().Read(why).has_value()) << why;
}
