// A whole editing journey through the desk API of a running tgedit with the real edit module:
// drop a clip, type the copy, log a passage from the clip adjust window's marks, save, stop
// tgedit, and find it all with `tgedit show`; and a save refused while another editor holds
// the clip.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "workstation/TgEditChild.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Drives a serving tgedit over HTTP on the loopback address and then checks what reached the
// library with separate tgedit commands. The pattern here picks the port and the access token out
// of the address the child prints. Events are posted one at a time, and the answer carries the
// desk's new state, from which the tests read controls, log entries and the message box. A save
// follows a fixed path: drop a clip, type into its controls, click button 6018, then answer the
// box. The tests share no library, since the fixture gives each its own folder.
const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");

// One running desk and the API calls a page makes.
class DeskClient {
public:
    // The child starts in the initializer list, and the client can be made only after the address
    // has been printed, because the port is not known before. A constructor cannot use ASSERT,
    // hence the EXPECT followed by a plain return.
    explicit DeskClient(const std::string& library) : m_tgedit({"--library", library})
    {
        const std::smatch address = m_tgedit.WaitFor(kAddress);
        EXPECT_FALSE(address.empty()) << m_tgedit.Output();
        if (address.empty())
            return;
        m_token = address[2];
        m_client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(address[1]));
        // A save may have to wait for the library, so an answer gets up to 30 seconds before the
        // request counts as failed.
        m_client->set_read_timeout(30, 0);
    }

    json State()
    {
        auto res = m_client->Get("/api/state", {{"X-TG-Token", m_token}});
        EXPECT_TRUE(res && res->status == 200);
        return res ? json::parse(res->body) : json();
    }
    json Clips()
    {
        auto res = m_client->Get("/api/clips", {{"X-TG-Token", m_token}});
        return res ? json::parse(res->body)["clips"] : json::array();
    }
    // The body is parsed whatever the status, so a refusal must answer with JSON too. Pass the
    // expected status when the desk should refuse, as with 409 for a drop on a closed window.
    json Post(const json& event, int expected = 200)
    {
        auto res = m_client->Post("/api/event", {{"X-TG-Token", m_token}}, event.dump(), "application/json");
        EXPECT_TRUE(res);
        if (!res)
            return json();
        EXPECT_EQ(res->status, expected) << event.dump() << " -> " << res->body;
        return json::parse(res->body);
    }
    // The handle of the control with that id and kind in the state's windows.
    static json Find(const json& state, int id, const std::string& kind)
    {
        // Stays null when nothing matches, which callers test for. The walk goes depth first and
        // keeps the first match. Both id and kind must agree, as an id such as 0 says little by
        // itself. The nodes are const, so the lookups cannot add missing keys: each window has to
        // carry id, kind and children.
        json found;
        std::function<void(const json&)> walk = [&](const json& w) {
            if (found.is_null() && w["id"] == id && w["kind"] == kind)
                found = w;
            for (const json& child : w["children"])
                walk(child);
        };
        for (const json& w : state["windows"])
            walk(w);
        return found;
    }
    // Fetches the state anew for each lookup, so that controls are found as they are after the
    // latest event, for example after a change of tab. If the control is missing, the test is
    // marked as failed and goes on with handle 0.
    json Hwnd(int id, const std::string& kind)
    {
        const json w = Find(State(), id, kind);
        EXPECT_FALSE(w.is_null()) << "no " << kind << " " << id;
        return w.is_null() ? json(0) : w["hwnd"];
    }
    // SIGTERM asks for an orderly end, and the tests expect exit status 0 from it.
    int Stop()
    {
        m_tgedit.Signal(SIGTERM);
        return m_tgedit.Wait();
    }
    const std::string& Output() const { return m_tgedit.Output(); }

private:
    test::TgeditChild m_tgedit;
    std::string m_token;
    std::unique_ptr<httplib::Client> m_client;
};

// Gives each test an empty folder and the path of a library that does not exist yet. Either a
// serving desk or the clips command with --create has to make the file before other commands can
// use it.
class TgEditJourneyTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep test processes that run side by side out of each
        // other's folders.
        m_dir = fs::temp_directory_path() / ("tgedit_journey_" + std::to_string(getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can be used again, so a folder left by an earlier run is cleared first.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_library = (m_dir / "library.db").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Reads through a process of its own, so the result is what the library file holds and not
    // what a desk has in memory. It also works while desks are still running.
    json Show(const std::string& guid)
    {
        test::TgeditChild show({"show", guid, "--json", "--library", m_library});
        EXPECT_EQ(show.Wait(), 0) << show.Output();
        return json::parse(show.Output());
    }

    fs::path m_dir;
    std::string m_library;
};

}  // namespace

TEST_F(TgEditJourneyTest, DropTypeLogSaveRestartShow)
{
    std::string guid;
    {
        // No command has created the library, so this also covers a desk that makes it, with its
        // clips, on first start.
        DeskClient desk(m_library);
        const json clip = desk.Clips()[0];
        guid = clip["guid"];
        const json dropped = desk.Post({{"type", "drop"}, {"clip", guid}});
        EXPECT_EQ(DeskClient::Find(dropped, 6001, "edit")["text"], "城市防汛演练在滨江公园举行");
        desk.Post({{"type", "view"}, {"clip", guid}});

        desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6001, "edit")}, {"text", "市政厅记者会"}});
        // The ampersand and angle brackets are markup characters in XML, so they show whether the
        // text survives being stored in the document and read back.
        desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6007, "edit")}, {"text", "李市长 & <记者>"}});

        // Index 1 is the log page. Its controls 6011, 6012 and 6013 are looked up after the
        // switch.
        desk.Post({{"type", "tab"}, {"hwnd", desk.Hwnd(0, "tab")}, {"index", 1}});
        // A mark takes the frame of the seek before it, so the order matters: seek to 500 and mark
        // in, then seek to 750 and mark out.
        desk.Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 500}});
        desk.Post({{"type", "adjust"}, {"action", "markIn"}});
        desk.Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 750}});
        desk.Post({{"type", "adjust"}, {"action", "markOut"}});
        desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6011, "edit")}, {"text", "市长：夜班车下月开通。"}});
        desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6012, "edit")}, {"text", "近景\n同期声"}});
        const json added = desk.Post({{"type", "click"}, {"hwnd", desk.Hwnd(6013, "button")}});
        // The clip comes with four entries, so the new one is the fifth, at index 4. The modal is
        // printed because a refused entry would explain itself there.
        ASSERT_EQ(added["log"].size(), 5u) << added["modal"];
        EXPECT_EQ(added["log"][4]["in"], 500);
        EXPECT_EQ(added["log"][4]["out"], 750);

        const json saved = desk.Post({{"type", "click"}, {"hwnd", desk.Hwnd(6018, "button")}});
        EXPECT_EQ(saved["modal"]["kind"], "messagebox");
        EXPECT_EQ(saved["modal"]["text"], "保存成功");
        // The save has left a message box open, and the answer closes it, which the null modal
        // confirms.
        EXPECT_EQ(desk.Post({{"type", "answer"}})["modal"], nullptr);
        EXPECT_EQ(desk.Stop(), 0);
    }

    const json shown = Show(guid);
    EXPECT_EQ(shown["tongGao"]["strTongGaoTitle"], "市政厅记者会");
    EXPECT_EQ(shown["tongGao"]["strWho"], "李市长 & <记者>");
    EXPECT_EQ(shown["tongGao"]["strReporter"], "张强") << "the other fields stay";
    ASSERT_EQ(shown["log"].size(), 5u);
    // The time codes follow from 25 frames a second: 500 / 25 is 20 seconds and 750 / 25 is 30
    // seconds, with no frames left over. Comparing the whole object also catches extra or missing
    // keys, and the line break in the note must survive.
    EXPECT_EQ(shown["log"][4], (json{{"in", 500},
                                     {"out", 750},
                                     {"inText", "00:00:20:00"},
                                     {"outText", "00:00:30:00"},
                                     {"soundBite", "市长：夜班车下月开通。"},
                                     {"logNote", "近景\n同期声"}}));

    // After a restart the desk loads what was saved.
    DeskClient again(m_library);
    const json reloaded = again.Post({{"type", "drop"}, {"clip", guid}});
    EXPECT_EQ(DeskClient::Find(reloaded, 6001, "edit")["text"], "市政厅记者会");
    // The state keys its lists by window handle. JSON keys are strings, so the numeric handle has
    // to be turned into decimal text first.
    const auto logList = std::to_string(DeskClient::Find(reloaded, 6017, "list")["hwnd"].get<std::uint64_t>());
    EXPECT_EQ(reloaded["lists"][logList]["rows"].size(), 5u);
}

TEST_F(TgEditJourneyTest, SaveIsRefusedWhileAnotherEditorHoldsTheClip)
{
    // The lock command does not make a library, so one has to be created before it.
    test::TgeditChild init({"clips", "--create", "--library", m_library});
    ASSERT_EQ(init.Wait(), 0);
    const std::string guid = init.Output().substr(0, 36);
    test::TgeditChild holder({"lock", guid, "--library", m_library});
    // The holder must report its lock before the desk starts, or the desk's save could get there
    // first and succeed.
    ASSERT_FALSE(holder.WaitFor(std::regex("holding the right to update")).empty()) << holder.Output();

    {
        DeskClient desk(m_library);
        // Loading the clip still works while another process holds it; the refusal comes at the
        // save.
        desk.Post({{"type", "drop"}, {"clip", guid}});
        desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6001, "edit")}, {"text", "不该写入"}});
        const json refused = desk.Post({{"type", "click"}, {"hwnd", desk.Hwnd(6018, "button")}});
        EXPECT_EQ(refused["modal"]["kind"], "messagebox");
        EXPECT_EQ(refused["modal"]["text"], "素材正在被其他用户编辑，或您没有权限，无法更新。");
        desk.Post({{"type", "answer"}});
        EXPECT_EQ(desk.Stop(), 0);
    }
    // An interrupt ends the holder in an orderly way. The library is read afterwards to show that
    // the refused title never reached it.
    holder.Signal(SIGINT);
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(Show(guid)["tongGao"]["strTongGaoTitle"], "城市防汛演练在滨江公园举行");
}

TEST_F(TgEditJourneyTest, ClosedEditWindowShownAgainWorksWithTheClipAdjustWindow)
{
    DeskClient desk(m_library);
    const std::string guid = desk.Clips()[0]["guid"];
    json state = desk.State();
    json edit;
    // The edit window is found by its class and its handle is kept, because the same handle must
    // bring the window back after it was closed.
    for (const json& w : state["windows"])
        if (w["class"] == "CTGEditWindow")
            edit = w["hwnd"];
    ASSERT_FALSE(edit.is_null());

    // Closing hides the window but keeps it in the state. This check and the one after the show
    // event expect it to be first in the list.
    EXPECT_EQ(desk.Post({{"type", "close"}, {"hwnd", edit}})["windows"][0]["visible"], false);
    // With the edit window closed there is nothing to take the clip, so the desk answers 409.
    desk.Post({{"type", "drop"}, {"clip", guid}}, 409);
    EXPECT_EQ(desk.Post({{"type", "show"}, {"hwnd", edit}})["windows"][0]["visible"], true);

    desk.Post({{"type", "drop"}, {"clip", guid}});
    desk.Post({{"type", "view"}, {"clip", guid}});
    desk.Post({{"type", "tab"}, {"hwnd", desk.Hwnd(0, "tab")}, {"index", 1}});
    // A full pass over the log page after reopening. Marks at 100 and 200 must arrive in the new
    // entry, which shows that the page and the clip adjust window are connected again.
    desk.Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 100}});
    desk.Post({{"type", "adjust"}, {"action", "markIn"}});
    desk.Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 200}});
    desk.Post({{"type", "adjust"}, {"action", "markOut"}});
    const json added = desk.Post({{"type", "click"}, {"hwnd", desk.Hwnd(6013, "button")}});
    EXPECT_EQ(added["modal"], nullptr) << "the log page has its clip adjust window again";
    ASSERT_EQ(added["log"].size(), 5u);
    EXPECT_EQ(added["log"][4]["in"], 100);
    EXPECT_EQ(added["log"][4]["out"], 200);
    EXPECT_EQ(desk.Stop(), 0);
}

TEST_F(TgEditJourneyTest, ACopyLoadedBeforeAnotherDesksSaveIsRefusedAndOffersTheReload)
{
    test::TgeditChild init({"clips", "--create", "--library", m_library});
    ASSERT_EQ(init.Wait(), 0);
    const std::string guid = init.Output().substr(0, 36);
    // Both desks load the clip before either saves, so the second one's copy is out of date once
    // the first has saved.
    DeskClient first(m_library), second(m_library);
    first.Post({{"type", "drop"}, {"clip", guid}});
    second.Post({{"type", "drop"}, {"clip", guid}});

    first.Post({{"type", "text"}, {"hwnd", first.Hwnd(6001, "edit")}, {"text", "第一台的标题"}});
    EXPECT_EQ(first.Post({{"type", "click"}, {"hwnd", first.Hwnd(6018, "button")}})["modal"]["text"], "保存成功");
    first.Post({{"type", "answer"}});

    second.Post({{"type", "text"}, {"hwnd", second.Hwnd(6001, "edit")}, {"text", "旧副本的标题"}});
    const json refused = second.Post({{"type", "click"}, {"hwnd", second.Hwnd(6018, "button")}});
    // The text is the same as for a clip locked by someone else. The detail and reloadClip are
    // what tell an outdated copy apart.
    EXPECT_EQ(refused["modal"]["text"], "素材正在被其他用户编辑，或您没有权限，无法更新。");
    EXPECT_EQ(refused["modal"]["reloadClip"], guid);
    EXPECT_NE(refused["modal"]["detail"].get<std::string>().find("saved elsewhere since this workstation read it"),
              std::string::npos)
        << refused["modal"];
    second.Post({{"type", "answer"}});
    EXPECT_EQ(Show(guid)["tongGao"]["strTongGaoTitle"], "第一台的标题");

    // Reloaded, the second desk sees the first one's title and may save over it.
    const json reloaded = second.Post({{"type", "drop"}, {"clip", guid}});
    EXPECT_EQ(DeskClient::Find(reloaded, 6001, "edit")["text"], "第一台的标题");
    second.Post({{"type", "text"}, {"hwnd", second.Hwnd(6001, "edit")}, {"text", "第二台的标题"}});
    EXPECT_EQ(second.Post({{"type", "click"}, {"hwnd", second.Hwnd(6018, "button")}})["modal"]["text"], "保存成功");
    second.Post({{"type", "answer"}});
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(second.Stop(), 0);
    EXPECT_EQ(Show(guid)["tongGao"]["strTongGaoTitle"], "第二台的标题");
}

TEST_F(TgEditJourneyTest, AFailedSaveShowsAndLogsTheLibrarysReasonBesideTheModulesText)
{
    test::TgeditChild init({"clips", "--create", "--library", m_library});
    ASSERT_EQ(init.Wait(), 0);
    const std::string guid = init.Output().substr(0, 36);
    DeskClient desk(m_library);
    // The clip is loaded before the trigger goes in, so that the save is the step that fails.
    desk.Post({{"type", "drop"}, {"clip", guid}});
    // The library cannot take the lock row, as on a full disk.
    workstation::library::SqliteDb(m_library, workstation::library::SqliteDb::Mode::openExisting)
        .ExecConstant(
            "CREATE TRIGGER full BEFORE INSERT ON clip_lock"
            " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6001, "edit")}, {"text", "写不进去"}});
    // Saving needs a row in clip_lock. The trigger aborts that insert in the desk's process too,
    // because it is stored in the library file and not in the connection that created it.
    const json failed = desk.Post({{"type", "click"}, {"hwnd", desk.Hwnd(6018, "button")}});
    EXPECT_EQ(failed["modal"]["text"], "素材正在被其他用户编辑，或您没有权限，无法更新。");
    EXPECT_NE(failed["modal"]["detail"].get<std::string>().find("database or disk is full"), std::string::npos)
        << failed["modal"];
    // Reloading would not help here, since the copy is current, so no reload may be offered.
    EXPECT_FALSE(failed["modal"].contains("reloadClip"));
    desk.Post({{"type", "answer"}});
    EXPECT_EQ(desk.Stop(), 0);
    // Checked after the desk has stopped, when its output is complete. The log line names the
    // failed step and the clip.
    EXPECT_NE(desk.Output().find("tgedit: locking clip " + guid + " failed"), std::string::npos) << desk.Output();
    EXPECT_NE(desk.Output().find("database or disk is full"), std::string::npos) << desk.Output();
}

TEST_F(TgEditJourneyTest, AClipWhoseStoredDocumentCannotBeReadIsNamedBeforeASaveReplacesIt)
{
    test::TgeditChild init({"clips", "--create", "--library", m_library});
    ASSERT_EQ(init.Wait(), 0);
    const std::string damaged = init.Output().substr(0, 36);
    // The listing has one clip per line, each starting with its GUID, so the second GUID is the 36
    // characters after the first line break.
    const std::string other = init.Output().substr(init.Output().find('\n') + 1, 36);
    {
        workstation::library::SqliteLibraryStore library(m_library);
        ASSERT_TRUE(library.AcquireLock(damaged));
        // The store takes the text as it is, without parsing it. D800 is half of a surrogate pair
        // standing alone, which is not valid UTF-16, so the document cannot be read later.
        ASSERT_TRUE(library.SaveAttributes(damaged, {{workstation::library::kBasicInfoAttributeKey,
                                                      u"<?xml version=\"1.1\"?><TongGaoData>\xD800</TongGaoData>"}}));
    }
    DeskClient desk(m_library);
    const json dropped = desk.Post({{"type", "drop"}, {"clip", damaged}});
    // The notice must come with the drop, while the stored text is still there and nothing has
    // been saved over it.
    EXPECT_EQ(dropped["libraryNotice"]["unreadableDocument"], damaged) << dropped["libraryNotice"];
    // The notice belongs to the clip just loaded, so dropping a readable one must clear it.
    EXPECT_TRUE(desk.Post({{"type", "drop"}, {"clip", other}})["libraryNotice"].is_null());
    EXPECT_EQ(desk.Stop(), 0);
}
