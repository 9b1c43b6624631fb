// A running tgedit whose library fails under it, on each store: the PostgreSQL server stopped,
// the SQLite file's shared-memory journal marked immutable. Every kind of request the page makes
// gets an answer that carries the library's own reason, and the desk goes on serving; the
// refusals that used to say something else (a clip "not in the library", a body "too large")
// say what is really wrong.

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/Sqlite.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");

struct Answer {
    int status = 0;
    json body;
};

// A tgedit serving the library, and the requests of its page.
class ServingDesk {
public:
    explicit ServingDesk(std::vector<std::string> args) : m_tgedit(args)
    {
        const std::smatch address = m_tgedit.WaitFor(kAddress);
        EXPECT_FALSE(address.empty()) << m_tgedit.Output();
        if (address.empty())
            return;
        m_token = address[2];
        m_client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(address[1]));
        m_client->set_read_timeout(30, 0);
    }

    Answer Get(const std::string& path) { return Of(m_client->Get(path, Headers())); }
    Answer Post(const std::string& path, const std::string& body, const char* type = "application/json")
    {
        return Of(m_client->Post(path, Headers(), body, type));
    }
    Answer Event(const json& event) { return Post("/api/event", event.dump()); }

    // The handle of the control with that id and kind in the windows of a state.
    static json Find(const json& state, int id, const std::string& kind)
    {
        json found;
        std::function<void(const json&)> walk = [&](const json& w) {
            if (found.is_null() && w["id"] == id && w["kind"] == kind)
                found = w["hwnd"];
            for (const json& child : w["children"])
                walk(child);
        };
        for (const json& w : state["windows"])
            walk(w);
        return found;
    }
    json Hwnd(int id, const std::string& kind) { return Find(Get("/api/state").body, id, kind); }

    // The desk still serves the page its state.
    bool Serves() { return Get("/api/state").status == 200; }
    int Stop()
    {
        m_tgedit.Signal(SIGTERM);
        return m_tgedit.Wait();
    }
    const std::string& Output() const { return m_tgedit.Output(); }

private:
    httplib::Headers Headers() const { return {{"X-TG-Token", m_token}}; }
    static Answer Of(const httplib::Result& res)
    {
        if (!res)
            return {};
        return {res->status, json::parse(res->body, nullptr, false)};
    }

    test::TgeditChild m_tgedit;
    std::string m_token;
    std::unique_ptr<httplib::Client> m_client;
};

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SetImmutable(const fs::path& path, bool on)
{
    const std::string command = std::string("chattr ") + (on ? "+i '" : "-i '") + path.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

constexpr const char* kSrt = "1\n00:00:01,000 --> 00:00:02,000\n导入的同期声\n\n";

class DeskLibraryFaultTest : public LibraryStoreFixture {
protected:
    std::vector<std::string> ServeArgs() const
    {
        return {"--library", m_location, "--media-cache", (m_folder / "cache").string()};
    }

    // The library fails for real under the running desk; false when this machine cannot do it.
    bool BreakLibrary()
    {
        if (OnPostgres()) {
            PgTestServer::Shared().Stop();
            return true;
        }
        m_immutable = fs::path(m_location + "-shm");
        return SetImmutable(m_immutable, true);
    }

    void TearDown() override
    {
        if (!m_immutable.empty())
            SetImmutable(m_immutable, false);
    }

    fs::path m_immutable;
};

TG_ON_EVERY_STORE(DeskLibraryFaultTest);

// The answer names the library's failure, and the desk is still there.
void ExpectLibraryFailure(const Answer& answer, ServingDesk& desk)
{
    EXPECT_TRUE(answer.status == 503 || answer.status == 500) << answer.status << " " << answer.body;
    EXPECT_TRUE(answer.body.is_object() && answer.body.contains("libraryFailure") &&
                !answer.body["libraryFailure"].get<std::string>().empty())
        << answer.body;
    EXPECT_TRUE(desk.Serves());
}

}  // namespace

TEST_P(DeskLibraryFaultTest, EveryRequestAnswersTheLibrarysFailureAndTheDeskStaysUp)
{
    ServingDesk desk(ServeArgs());
    const json clips = desk.Get("/api/clips").body["clips"];
    ASSERT_GE(clips.size(), 2u) << desk.Output();
    const std::string loaded = clips[0]["guid"], other = clips[1]["guid"];
    ASSERT_EQ(desk.Event({{"type", "drop"}, {"clip", loaded}}).status, 200);
    ASSERT_EQ(desk.Event({{"type", "text"}, {"hwnd", desk.Hwnd(6001, "edit")}, {"text", "库坏了也不丢"}}).status, 200);
    const std::string media = FileBytes(fs::path(TG_TEST_MEDIA) / "p30_0ch.mov");
    ASSERT_FALSE(media.empty());
    if (!BreakLibrary())
        GTEST_SKIP() << "marking a file immutable needs CAP_LINUX_IMMUTABLE on a file system that keeps the mark";

    const std::string exportPath = "/api/exchange/export?format=srt&clip=" + loaded;
    const std::string readPath = "/api/exchange/read?format=srt&name=log.srt&clip=" + loaded;
    const json entries = {{{"in", 25}, {"out", 50}, {"soundBite", "加上的"}, {"logNote", ""}}};
    const struct {
        const char* kind;
        std::function<Answer()> request;
    } cases[] = {
        {"drop",
         [&] {
             return desk.Event({{"type", "drop"}, {"clip", other}});
         }},
        {"load", [&] { return desk.Get("/api/documents?clip=" + loaded); }},
        {"view",
         [&] {
             return desk.Event({{"type", "view"}, {"clip", loaded}});
         }},
        {"search", [&] { return desk.Get("/api/search?q=%E9%98%B2%E6%B1%9B"); }},
        {"export", [&] { return desk.Get(exportPath); }},
        {"import", [&] { return desk.Post(readPath, kSrt, "text/plain"); }},
        {"import into the log",
         [&] {
             return desk.Post("/api/exchange/add", json{{"clip", loaded}, {"entries", entries}}.dump());
         }},
        {"upload", [&] { return desk.Post("/api/media/upload?name=p30.mov", media, "application/octet-stream"); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        ExpectLibraryFailure(test.request(), desk);
    }

    // A save is the edit module's own: its message box, with the library's reason beside it.
    const Answer saved = desk.Event({{"type", "click"}, {"hwnd", desk.Hwnd(6018, "button")}});
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body["modal"]["kind"], "messagebox") << saved.body["modal"];
    EXPECT_FALSE(saved.body["modal"].value("detail", "").empty()) << saved.body["modal"];
    EXPECT_EQ(desk.Event({{"type", "answer"}}).status, 200);
    // The edit window still holds the clip and the typing.
    const json state = desk.Get("/api/state").body;
    EXPECT_EQ(state["clip"], loaded);
    EXPECT_TRUE(desk.Serves());
    EXPECT_EQ(desk.Stop(), 0) << desk.Output();
}

// A stored value of an odd number of bytes is no UTF-16 text: the drop loads nothing and says
// so, rather than answering 200 with the edit window as it was.
TEST_P(DeskLibraryFaultTest, ADropOfAClipWithAnOddLengthValueSaysWhy)
{
    ServingDesk desk(ServeArgs());
    const std::string guid = desk.Get("/api/clips").body["clips"][0]["guid"];
    const std::string odd =
        "UPDATE attribute_value SET value = x'414243' WHERE id ="
        " (SELECT min(value_id) FROM clip_attribute WHERE clip_guid = '" +
        guid + "')";
    if (OnPostgres())
        workstation::library::PgConnection(m_location)
            .ExecConstant(("UPDATE clip_attribute SET value = '\\x414243'::bytea WHERE id ="
                           " (SELECT min(id) FROM clip_attribute WHERE clip_guid = '" +
                           guid + "')")
                              .c_str());
    else
        workstation::library::SqliteDb(m_location, workstation::library::SqliteDb::Mode::openExisting)
            .ExecConstant(odd.c_str());
    const Answer dropped = desk.Event({{"type", "drop"}, {"clip", guid}});
    EXPECT_EQ(dropped.status, 500) << dropped.body;
    EXPECT_NE(dropped.body.value("libraryFailure", "").find("odd number of bytes"), std::string::npos) << dropped.body;
    EXPECT_TRUE(desk.Get("/api/state").body["clip"].is_null()) << "nothing was loaded";
    EXPECT_EQ(desk.Stop(), 0) << desk.Output();
}

// Without a media cache a PostgreSQL library's desk keeps no media files: an upload of any size
// hears that, not that its body is too large or that there is no such address.
TEST(DeskWithoutMediaCache, AnUploadOfAnySizeSaysWhy)
{
    TG_REQUIRE_POSTGRES();
    ServingDesk desk({"--library", PgTestServer::Shared().NewDatabase()});
    for (const std::size_t size : {std::size_t{0}, std::size_t{8 << 10}, std::size_t{29 << 10}, std::size_t{3 << 20}}) {
        SCOPED_TRACE(size);
        const Answer refused =
            desk.Post("/api/media/upload?name=clip.mp4", std::string(size, 'x'), "application/octet-stream");
        EXPECT_EQ(refused.status, 503) << refused.body;
        EXPECT_NE(refused.body.value("error", "").find("--media-cache"), std::string::npos) << refused.body;
        EXPECT_TRUE(desk.Serves());
    }
    EXPECT_EQ(desk.Stop(), 0) << desk.Output();
}
