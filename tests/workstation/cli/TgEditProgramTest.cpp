// The tgedit program as a user runs it: a child process on a library file of its own.

#include "workstation/DeskSigning.h"
#include "workstation/TgEditChild.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Tgedit = test::TgeditChild;

// The exit status and the printed text of a run that has ended.
struct Outcome {
    int status;
    std::string output;
};

// For commands that end by themselves. A desk or a held lock runs until it gets a signal, so those
// tests keep the child object and stop it.
Outcome RunTgedit(const std::vector<std::string>& args)
{
    Tgedit tgedit(args);
    const int status = tgedit.Wait();
    return {status, tgedit.Output()};
}

// Gives each test an empty folder with its own library and its own runtime folder, so the address
// remembered by one test's desk cannot reach another test.
class TgEditProgramTest : public testing::Test {
protected:
    // The process ID and the test's name keep test processes running side by side apart. The
    // folder is emptied first because an interrupted run may have left one under the same name.
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("tgedit_" + std::to_string(getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_library = (m_dir / "library.db").string();
        // The desk remembers its address here, not in the user's own folder.
        setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Puts the library at the end of the line, after the command word and its arguments. It does
    // not suit arguments with a "--" in them, since the option would then be read as plain words.
    Outcome Library(std::vector<std::string> args)
    {
        args.push_back("--library");
        args.push_back(m_library);
        return RunTgedit(args);
    }

    // Creates the library when there is none and otherwise only lists it, so it can be called
    // again and gives the same clip. Some tests call it just to have a library.
    std::string FirstClipGuid()
    {
        const Outcome clips = Library({"clips", "--create"});
        return clips.output.substr(0, 36);
    }

    // What a desk showed of itself during one run. The port stays 0 when the desk did not print
    // its address.
    struct Served {
        int port = 0;
        std::string token;
        std::string key;  // the desk key the run remembered for the next one
        std::string output;
    };
    // Asked while the desk serves, with the client and what was served.
    using WhileServing = std::function<void(httplib::Client&, const Served&)>;

    // Runs the desk on the library until it has answered one request with its token (and
    // whatever while asks).
    Served Serve(std::vector<std::string> args, const WhileServing& while_ = {});

    // The one file in which the desk remembers its address.
    fs::path AddressFile() const
    {
        // Needs an earlier run of the desk, as the folder is made by it and iterating a missing
        // one throws. More than one file is reported as a failure, because the tests then could
        // not tell which one counts.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_dir / "run" / "tgedit"))
            files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    fs::path m_dir;
    std::string m_library;
};

// The address as the desk prints it: the first group is the port, the second the token of 32
// hexadecimal digits.
const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");

// Declared ahead because the next function needs it before its definition.
std::string ReadAll(const fs::path& path);

// The desk key in the remembered file, when there is one.
std::string RememberedKey(const fs::path& folder)
{
    // Before the first run there is no folder, and the iterator would throw instead of finding
    // nothing.
    if (!fs::is_directory(folder))
        return {};
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string text = ReadAll(entry.path());
        // The line break in front ties the match to the start of a line. The searched text is five
        // characters long, so the key starts at at + 5 and runs for 64.
        const std::size_t at = text.find("\nkey ");
        if (at != std::string::npos)
            return text.substr(at + 5, 64);
    }
    return {};
}

// Starts a desk, waits for its address, makes one request with the token, runs the caller's checks
// and then stops it with SIGTERM. The desk has ended when this returns, so the next call meets a
// free port and a finished address file.
TgEditProgramTest::Served TgEditProgramTest::Serve(std::vector<std::string> args, const WhileServing& while_)
{
    // The options go in without a command word, which makes the program serve the desk.
    args.insert(args.begin(), {"--library", m_library});
    Tgedit desk(args);
    // The printed address carries the port actually in use, so nothing has to be guessed before
    // the first request.
    const std::smatch address = desk.WaitFor(kAddress);
    Served served;
    // Reports without a fatal assertion, as those only work in functions that return nothing.
    // Callers can go on with an empty result.
    if (address.empty()) {
        ADD_FAILURE() << desk.Output();
        return served;
    }
    served.port = std::stoi(address[1]);
    served.token = address[2];
    httplib::Client client("127.0.0.1", served.port);
    const auto state = client.Get("/api/state", {{"X-TG-Token", served.token}});
    EXPECT_TRUE(state && state->status == 200) << desk.Output();
    // Read while the desk is still running, so it is the key of this run and is ready for the
    // checks below.
    served.key = RememberedKey(m_dir / "run" / "tgedit");
    if (while_)
        while_(client, served);
    desk.Signal(SIGTERM);
    // Being stopped by SIGTERM is a normal end for the desk, so the status must be 0.
    EXPECT_EQ(desk.Wait(), 0) << desk.Output();
    // Taken after the end, to hold the last messages too.
    served.output = desk.Output();
    return served;
}

// Asks the system for a port by binding to port 0 on the loopback address, then closes the socket
// so that a desk can bind the same number. The port is not reserved in between.
int FreePort()
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(addr);
    EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // The number the system chose is only known after the bind, and it comes in network byte
    // order.
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &size);
    close(sock);
    return ntohs(addr.sin_port);
}

// Binary, so that the bytes compared are the bytes on disk.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The expected length 01:30:05;12 has a semicolon because that clip is drop-frame.
TEST_F(TgEditProgramTest, ANewLibraryHasTheDemoClips)
{
    const Outcome clips = Library({"clips", "--create"});
    EXPECT_EQ(clips.status, 0) << clips.output;
    EXPECT_NE(clips.output.find("城市防汛演练"), std::string::npos) << clips.output;
    EXPECT_NE(clips.output.find("01:30:05;12  NTSC 29.97 drop-frame (0x2)  8 channels"), std::string::npos)
        << clips.output;
    // One line per clip, so five line breaks mean five demo clips and nothing else printed.
    EXPECT_EQ(std::count(clips.output.begin(), clips.output.end(), '\n'), 5);
}

// Follows one clip through three runs of the program, so each step reads what an earlier process
// stored.
TEST_F(TgEditProgramTest, AddedClipIsListedAndShown)
{
    const Outcome added = Library({"add-clip", "--create", "--name", "夜间新闻", "--length", "00:02:00:00",
                                   "--standard", "pal25", "--channels", "4"});
    ASSERT_EQ(added.status, 0) << added.output;
    const std::string guid = added.output.substr(0, 36);
    // Matches the whole line, with two spaces between the fields, so a change in the order or form
    // of the columns shows up here.
    EXPECT_NE(Library({"clips"}).output.find(guid + "  00:02:00:00  PAL 25 (0x1)  4 channels  夜间新闻"),
              std::string::npos);

    const Outcome shown = Library({"show", guid, "--json"});
    ASSERT_EQ(shown.status, 0) << shown.output;
    const json clip = json::parse(shown.output);
    EXPECT_EQ(clip["name"], "夜间新闻");
    // Two minutes in PAL 25: 120 x 25 = 3000 frames.
    EXPECT_EQ(clip["length"], 3000);
    EXPECT_EQ(clip["channels"], 4);
    EXPECT_TRUE(clip["log"].empty());
}

// The current local time with the widest unit first and fixed widths, so that comparing two such
// texts compares the times.
static std::string LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The host owns the clips it adds: each has a story of its own from the start, made when it
// was added, so two stories never share an ID.
TEST_F(TgEditProgramTest, EachAddedClipHasAStoryOfItsOwnMadeWhenItWasAdded)
{
    // Taken around both runs. The stamps are whole seconds, so a clip added within the same second
    // is equal to a bound, which the checks allow.
    const std::string before = LocalNow();
    std::vector<json> stories;
    // The second pass meets a library that already exists, where --create does no harm.
    for (const char* name : {"早间新闻", "午间新闻"}) {
        const Outcome added = Library({"add-clip", "--create", "--name", name, "--length", "500"});
        ASSERT_EQ(added.status, 0) << added.output;
        const Outcome shown = Library({"show", added.output.substr(0, 36), "--json"});
        ASSERT_EQ(shown.status, 0) << shown.output;
        stories.push_back(json::parse(shown.output)["tongGao"]);
    }
    const std::string after = LocalNow();
    // Stops here if a clip has no story, before the fields are read from something that is not an
    // object.
    ASSERT_TRUE(stories[0].is_object() && stories[1].is_object());
    for (const json& story : stories) {
        const std::string guid = story["guidID"];
        // Upper-case digits in groups of 8, 4, 4, 4 and 12.
        EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}"))) << guid;
        EXPECT_NE(guid, "00000000-0000-0000-0000-000000000000");
        const std::string created = story["odtCreateTime"];
        EXPECT_GE(created, before);
        EXPECT_LE(created, after);
    }
    EXPECT_NE(stories[0]["guidID"], stories[1]["guidID"]);
}

TEST_F(TgEditProgramTest, ShowPrintsTheNewsClipsDocuments)
{
    // Called for its effect: the library must exist before show can find the clip by name.
    FirstClipGuid();
    const Outcome text = Library({"show", "城市防汛演练"});
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("strTongGaoTitle   城市防汛演练在滨江公园举行"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Log (4 entries)"), std::string::npos);
    EXPECT_NE(text.output.find("2. 00:00:16:00 - 00:00:36:00"), std::string::npos);

    // The same clip asked for by its GUID, as it is the first in the list. Both ways of naming a
    // clip are covered.
    const Outcome json = Library({"show", FirstClipGuid(), "--json"});
    ASSERT_EQ(json.status, 0) << json.output;
    const auto clip = json::parse(json.output);
    EXPECT_EQ(clip["tongGao"]["strReporter"], "张强");
    ASSERT_EQ(clip["log"].size(), 4u);
    // The index counts from 0, so this is the third entry. Its start is a frame count, not a
    // timecode.
    EXPECT_EQ(clip["log"][2]["in"], 1500);
    // The line break inside the note has to survive storing and the JSON.
    EXPECT_EQ(clip["log"][2]["logNote"], "冲锋舟转移被困群众\n航拍镜头");
    EXPECT_FALSE(clip["logDamaged"]);
}

// Separates the two kinds of failure by their status: 2 when the arguments are refused, 1 when a
// well-formed command cannot be carried out.
TEST_F(TgEditProgramTest, ClearErrorsAndExitStatus)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"show", "no such clip"}, 1, "no clip \"no such clip\""},
        {{"lock", "00000000-0000-0000-0000-000000000000"}, 1, "no clip"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"--port", "99999"}, 2, "--port takes a number"},
        {{"add-clip", "--name", "x", "--length", "1:2"}, 2, "neither a frame count"},
    };
    // The cases do not pass --create, so without this call the first two would fail for want of a
    // library and not for want of the clip.
    FirstClipGuid();
    for (const Case& c : cases) {
        const Outcome run = Library(c.args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    // Help is asked for without a library, so it must be printed before one is opened.
    for (const char* command : {"clips", "add-clip", "show", "lock"}) {
        const Outcome help = RunTgedit({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.output.find(std::string("usage: tgedit ") + command), std::string::npos);
    }
    EXPECT_NE(RunTgedit({"--help"}).output.find("usage: tgedit [--library FILE]"), std::string::npos);
}

// Three bad targets: a file that was never a library, a library damaged afterwards, and a path
// whose folders do not exist. The two files must have the same bytes after the run as before it.
TEST_F(TgEditProgramTest, DamagedOrMissingLibraryIsRefusedAndLeftAlone)
{
    const fs::path damaged = m_dir / "damaged.db";
    const std::string garbage = "this is not a media library\n";
    std::ofstream(damaged) << garbage;
    for (const char* command : {"clips", "show"}) {
        std::vector<std::string> args{command, "--library", damaged.string()};
        // show needs a clip, otherwise it would stop at its arguments with status 2 and not touch
        // the file.
        if (std::string(command) == "show")
            args.insert(args.begin() + 1, "x");
        const Outcome run = RunTgedit(args);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("cannot open the media library"), std::string::npos) << run.output;
    }
    std::ifstream in(damaged);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);

    // A real library whose pages were overwritten: said once, named damaged, left as it was.
    const fs::path broken = m_dir / "broken.db";
    ASSERT_EQ(RunTgedit({"clips", "--create", "--library", broken.string()}).status, 0);
    std::string bytes;
    {
        // The block closes the stream before the file is written again.
        std::ifstream file(broken, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    // The loop below writes up to byte 12287, so a smaller file would be overrun.
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // The first 4096 bytes stay whole, so the file still begins like a library and the damage is
    // met further in. The cast keeps the low byte: 4096 x 7 is 28672, which writes 0, and the
    // bytes after it are 7, 14 and so on.
    for (size_t i = 4096; i < 3 * 4096; ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << bytes;
    const Outcome damagedPages = RunTgedit({"clips", "--library", broken.string()});
    EXPECT_EQ(damagedPages.status, 1) << damagedPages.output;
    const std::string opening = "cannot open the media library";
    const size_t first = damagedPages.output.find(opening);
    EXPECT_NE(first, std::string::npos) << damagedPages.output;
    // Searches on from behind the first hit, as the same failure must not be reported a second
    // time.
    EXPECT_EQ(damagedPages.output.find(opening, first + 1), std::string::npos) << damagedPages.output;
    EXPECT_NE(damagedPages.output.find("is damaged"), std::string::npos) << damagedPages.output;
    {
        // Compares all bytes, so neither a repair nor a partial write would go unnoticed.
        std::ifstream file(broken, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), bytes);
    }

    const Outcome missing = RunTgedit({"clips", "--library", (m_dir / "no/such/folder.db").string()});
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("cannot open the media library"), std::string::npos);
}

// Two processes compete for one clip, and then the right passes on after the first has gone.
TEST_F(TgEditProgramTest, LockIsHeldUntilInterruptedAndRefusedToOthers)
{
    const std::string guid = FirstClipGuid();
    Tgedit holder({"lock", guid, "--library", m_library});
    // Waits until the holder says it has the clip. Started any earlier, the second process might
    // get there first.
    ASSERT_FALSE(holder.WaitFor(std::regex("holding the right to update")).empty()) << holder.Output();

    const Outcome other = Library({"lock", guid});
    EXPECT_EQ(other.status, 1) << other.output;
    EXPECT_NE(other.output.find("cannot take the right to update"), std::string::npos) << other.output;

    // An interrupt is the normal way to end the command: it gives the right back, says so and ends
    // with 0.
    holder.Signal(SIGINT);
    EXPECT_EQ(holder.Wait(), 0) << holder.Output();
    EXPECT_NE(holder.Output().find("gave back the right to update"), std::string::npos);

    // Shows that the right was really released and not only reported so. This one is stopped by
    // SIGTERM, which must end it just as well.
    Tgedit next({"lock", guid, "--library", m_library});
    EXPECT_FALSE(next.WaitFor(std::regex("holding the right to update")).empty()) << next.Output();
    next.Signal(SIGTERM);
    EXPECT_EQ(next.Wait(), 0);
}

// Speaks to one running desk over HTTP, with and without its token, and then starts a second one
// on its port.
TEST_F(TgEditProgramTest, ServesTheDeskUntilStoppedAndRefusesAPortInUse)
{
    // The library does not exist yet; the desk makes it without --create, unlike the commands.
    Tgedit desk({"--library", m_library, "--port", "0"});
    const std::smatch address = desk.WaitFor(kAddress);
    ASSERT_FALSE(address.empty()) << desk.Output();
    const int port = std::stoi(address[1]);
    const std::string token = address[2];

    httplib::Client client("127.0.0.1", port);
    auto clips = client.Get("/api/clips", {{"X-TG-Token", token}});
    ASSERT_TRUE(clips);
    EXPECT_EQ(clips->status, 200);
    EXPECT_EQ(json::parse(clips->body)["clips"].size(), 5u);
    const std::string guid = json::parse(clips->body)["clips"][0]["guid"];
    // An event names its kind and its clip, and the answer carries the new state of the parts of
    // the page, read below.
    auto viewed = client.Post("/api/event", {{"X-TG-Token", token}}, json{{"type", "view"}, {"clip", guid}}.dump(),
                              "application/json");
    ASSERT_TRUE(viewed);
    EXPECT_EQ(viewed->status, 200) << viewed->body;
    EXPECT_EQ(json::parse(viewed->body)["clipAdjust"]["name"], "城市防汛演练");
    EXPECT_EQ(json::parse(viewed->body)["storyboard"]["frame"], true);
    // The same request without the token header, which must be refused.
    auto refused = client.Get("/api/clips");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    // A port given on the command line is binding: the second desk ends with status 1 instead of
    // moving to another port.
    const Outcome second = RunTgedit({"--library", m_library, "--port", std::to_string(port)});
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("cannot serve on 127.0.0.1:" + std::to_string(port) + ": the port is in use"),
              std::string::npos)
        << second.output;

    desk.Signal(SIGTERM);
    EXPECT_EQ(desk.Wait(), 0) << desk.Output();
}

// A session of an earlier run, signed as the page signs: whether this run renews it.
int RenewStatus(httplib::Client& client, int port, const std::string& deskKey)
{
    // The request is signed for a method, a port and a path, so the port has to be that of the
    // desk being asked.
    const auto session = workstation::test::SessionUnder(deskKey);
    const auto res = client.Post("/api/session", workstation::test::Signed(session, "POST", port, "/api/session"), "",
                                 "application/json");
    // Without an answer there is no status, and -1 differs from each one the tests expect.
    return res ? res->status : -1;
}

// A chain of desks on one library, each starting from what the one before it remembered. The order
// matters: every step compares its port or key with an earlier run's.
TEST_F(TgEditProgramTest, RestartKeepsThePortWithANewTokenAndRenewsTheLastRunsSessions)
{
    const Served first = Serve({});
    ASSERT_GT(first.port, 0);
    EXPECT_NE(first.output.find("created the media library"), std::string::npos);
    const fs::path file = AddressFile();
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type, so this means readable and
    // writable by the owner alone.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A full-length key shows that one was found. Otherwise the renewals below would be refused
    // for the wrong reason.
    ASSERT_EQ(first.key.size(), 64u);
    EXPECT_EQ(ReadAll(file).find(first.token), std::string::npos) << "the token is never written down";

    // The same port, a token and a key of its own: nothing of the last run opens it but the
    // renewal of its sessions, and only of the last run's.
    const Served again = Serve({}, [&first](httplib::Client& client, const Served& now) {
        // The token is good for its own run only.
        EXPECT_EQ(client.Get("/api/state", {{"X-TG-Token", first.token}})->status, 401);
        // A session under the last run's key may be renewed, though the same kind of session is
        // refused for an ordinary request just below.
        EXPECT_EQ(RenewStatus(client, now.port, first.key), 200);
        const auto session = workstation::test::SessionUnder(first.key);
        EXPECT_EQ(client.Get("/api/state", workstation::test::Signed(session, "GET", now.port, "/api/state"))->status,
                  401)
            << "a session of the last run is only renewed";
    });
    EXPECT_EQ(again.port, first.port);
    EXPECT_NE(again.token, first.token);
    EXPECT_NE(again.key, first.key);
    // The key changes with each run, so after this third start only the second run's sessions are
    // renewed, and the first run's are out of reach.
    Serve({"--port", "0"}, [&first, &again](httplib::Client& client, const Served& now) {
        EXPECT_EQ(now.port, first.port) << "--port 0 is no port given";
        EXPECT_EQ(RenewStatus(client, now.port, again.key), 200);
        EXPECT_EQ(RenewStatus(client, now.port, first.key), 401) << "two runs ago";
    });

    // Another port given on the command line is served, renewing nothing: a page of the
    // last run is on the other port.
    const int given = FreePort();
    // The result of the third run was not kept, so its key is read from the file, before the next
    // desk replaces it.
    const std::string before = RememberedKey(m_dir / "run" / "tgedit");
    const Served onGiven =
        Serve({"--port", std::to_string(given)}, [&before](httplib::Client& client, const Served& now) {
            // Refused although the key is the last run's, because the port is not the remembered
            // one.
            EXPECT_EQ(RenewStatus(client, now.port, before), 401);
        });
    EXPECT_EQ(onGiven.port, given);

    // The remembered port taken by another program: any free one, renewing nothing.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    // Without this option the bind below could fail, as the closed connections of the last desk
    // still occupy the port for a while.
    int yes = 1;  // past the TIME_WAIT of the last run's connections
    setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(given));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Now the remembered port is held by this test process, and it stays so until the desk below
    // has come and gone.
    ASSERT_EQ(listen(holder, 1), 0);
    // Unlike a port given by the user, a remembered one is only a preference: the desk moves on
    // and says so.
    const Served moved = Serve({}, [&onGiven](httplib::Client& client, const Served& now) {
        EXPECT_EQ(RenewStatus(client, now.port, onGiven.key), 401);
    });
    close(holder);
    EXPECT_NE(moved.port, given);
    EXPECT_GT(moved.port, 0);
    EXPECT_NE(moved.output.find("the port of the last run is not free"), std::string::npos) << moved.output;
    // The holder is gone by now, yet the desk stays on the port it moved to and renews the
    // sessions made there.
    const Served afterMove = Serve({}, [&moved](httplib::Client& client, const Served& now) {
        EXPECT_EQ(RenewStatus(client, now.port, moved.key), 200);
    });
    EXPECT_EQ(afterMove.port, moved.port) << "the new port is the one remembered";
}

// Plants a known key in the remembered file and makes one thing wrong with the file at a time. If
// the desk accepted it, a session signed under that key would be renewed.
TEST_F(TgEditProgramTest, RememberedAddressOfWrongModeOrContentIsNotTrusted)
{
    const Served first = Serve({});
    const fs::path file = AddressFile();
    const std::string planted(64, 'a');
    std::string good = ReadAll(file);
    // Everything but the key stays as the desk wrote it, so the planted key is the only difference
    // from a genuine file.
    good.replace(good.find(first.key), first.key.size(), planted);

    // Two cases have the right content and the wrong mode, two the right mode and the wrong
    // content: three characters cut off the end, or one line too many.
    const struct {
        const char* what;
        std::string text;
        mode_t mode;
    } cases[] = {
        {"readable by others", good, 0644},
        {"readable by the group", good, 0640},
        {"damaged", good.substr(0, good.size() - 3), 0600},
        {"with text after it", good + "port 1\n", 0600},
    };
    for (const auto& c : cases) {
        // Each case starts from a new file, as the run before has written its own.
        fs::remove(file);
        std::ofstream(file, std::ios::binary) << c.text;
        // The mode of a newly made file depends on the umask, so it is set explicitly.
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const Served run = Serve({}, [&](httplib::Client& client, const Served& now) {
            EXPECT_EQ(RenewStatus(client, now.port, planted), 401) << c.what;
        });
        // The desk must make a key of its own instead of taking over the planted one.
        EXPECT_NE(run.key, planted) << c.what;
        EXPECT_NE(run.output.find("not using the remembered address"), std::string::npos)
            << c.what << ": " << run.output;
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
        // The refused file is replaced during the same run, with the strict mode and the key now
        // in use.
        EXPECT_NE(ReadAll(file).find("key " + run.key + "\n"), std::string::npos) << c.what;
        Serve({}, [&](httplib::Client& client, const Served& now) {
            EXPECT_EQ(RenewStatus(client, now.port, run.key), 200) << c.what << ": the replacement is trusted";
        });
    }

    // The file as it should be is trusted, planted key and all.
    fs::remove(file);
    // The counterpart to the cases above: the same planted text with the right mode is accepted,
    // which shows that they were refused for their mode or damage and not for the key.
    std::ofstream(file, std::ios::binary) << good;
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    Serve({},
          [&](httplib::Client& client, const Served& now) { EXPECT_EQ(RenewStatus(client, now.port, planted), 200); });
}

// The page comes from the files built into tgedit, byte for byte the page's sources, so nothing
// on disk that could be swapped for a link is ever opened for it; --web-root serves a folder of
// the page's files instead, for developing them.
TEST_F(TgEditProgramTest, ServesThePageBuiltInOrFromAGivenWebRoot)
{
    std::vector<fs::path> sources;
    // The list is read from the source folder at run time, so a file added there but not built
    // into the program fails this test.
    for (const auto& entry : fs::directory_iterator(fs::path(TG_SOURCE_DIR) / "workstation/web"))
        if (entry.is_regular_file())
            sources.push_back(entry.path());
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(sources.empty());
    {
        Tgedit desk({"--library", m_library});
        const std::smatch address = desk.WaitFor(kAddress);
        ASSERT_FALSE(address.empty()) << desk.Output();
        httplib::Client client("127.0.0.1", std::stoi(address[1]));
        for (const fs::path& source : sources) {
            std::ifstream in(source, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            // Asked for without a token: the page's files are open to the browser, unlike the /api
            // paths.
            const auto res = client.Get("/" + source.filename().string());
            ASSERT_TRUE(res) << source;
            EXPECT_EQ(res->status, 200) << source;
            EXPECT_EQ(res->body, bytes) << source;
        }
        // The bare path must give the index page, recognised by a script it names.
        const auto index = client.Get("/");
        ASSERT_TRUE(index);
        EXPECT_NE(index->body.find("deskproof.js"), std::string::npos);
    }
    const fs::path root = m_dir / "dev-web";
    fs::create_directories(root);
    // The folder holds this one file only, so the answers below can be told apart from the
    // built-in page.
    std::ofstream(root / "index.html") << "<p>page in development</p>";
    Tgedit desk({"--library", m_library, "--web-root", root.string()});
    const std::smatch address = desk.WaitFor(kAddress);
    ASSERT_FALSE(address.empty()) << desk.Output();
    httplib::Client client("127.0.0.1", std::stoi(address[1]));
    const auto index = client.Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->body, "<p>page in development</p>");
    // A name missing from the folder gives 404 and does not fall back on the built-in files, so
    // the two sets are not mixed.
    const auto js = client.Get("/desk.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 404) << "only the given folder's files";
}
