// Desks on a library whose primary server fails: two running tgedit desks save in turn on a
// throwaway primary with a synchronous standby; the primary is killed mid-save, or stopped as a
// frozen machine is, and the standby promoted. The desks come back by themselves, every save
// they acknowledged is on the new primary, and none they did not is reported saved.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "workstation/PgPairServer.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/text/Utf16.h"

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");
constexpr int kTitleBox = 6001;
constexpr int kSaveButton = 6018;

// One running desk and the calls its page makes.
class Desk {
public:
    explicit Desk(const std::string& library) : m_tgedit({"--library", library})
    {
        const std::smatch address = m_tgedit.WaitFor(kAddress, 30s);
        if (address.empty())
            return;
        m_token = address[2];
        m_port = std::stoi(address[1]);
    }
    bool IsServing() const { return m_port != 0; }

    json Get(const std::string& path)
    {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(60, 0);
        auto res = client.Get(path, {{"X-TG-Token", m_token}});
        return res && res->status == 200 ? json::parse(res->body) : json();
    }
    json Post(const json& event)
    {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(60, 0);
        auto res = client.Post("/api/event", {{"X-TG-Token", m_token}}, event.dump(), "application/json");
        return res ? json::parse(res->body, nullptr, false) : json();
    }
    json Hwnd(int id, const std::string& kind)
    {
        json found;
        std::function<void(const json&)> walk = [&](const json& w) {
            if (found.is_null() && w["id"] == id && w["kind"] == kind)
                found = w["hwnd"];
            for (const json& child : w["children"])
                walk(child);
        };
        const json state = Get("/api/state");
        for (const json& w : state["windows"])
            walk(w);
        return found;
    }
    void Load(const std::string& clip)
    {
        Post({{"type", "drop"}, {"clip", clip}});
        m_title = Hwnd(kTitleBox, "edit");
        m_save = Hwnd(kSaveButton, "button");
    }
    // Types the title and saves; the message box the save ends in (answered), or null.
    json SaveTitle(const std::string& title)
    {
        Post({{"type", "text"}, {"hwnd", m_title}, {"text", title}});
        const json answer = Post({{"type", "click"}, {"hwnd", m_save}});
        const json modal = answer.is_object() ? answer["modal"] : json();
        if (modal.is_object())
            Post({{"type", "answer"}});
        return modal;
    }
    bool Reachable() { return Get("/api/state")["library"].value("reachable", true); }
    const std::string& Output() const { return m_tgedit.Output(); }

private:
    test::TgeditChild m_tgedit;
    std::string m_token;
    int m_port = 0;
    json m_title, m_save;
};

bool Saved(const json& modal)
{
    return modal.is_object() && modal["text"] == "保存成功";
}

// Saves until the desk says it saved, at most for the time given; how long it took.
std::optional<std::chrono::milliseconds> SaveWithin(Desk& desk, const std::string& title, std::chrono::seconds within)
{
    const auto start = Clock::now();
    while (Clock::now() - start < within) {
        if (Saved(desk.SaveTitle(title)))
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        std::this_thread::sleep_for(250ms);
    }
    return std::nullopt;
}

// Every title the clip's revisions kept, in any of their attributes, on that server.
std::vector<std::u16string> StoredRevisions(const std::string& server, const std::string& clip)
{
    workstation::library::LibraryOptions options;
    options.createIfMissing = false;
    workstation::library::PgLibraryStore store(server, {}, options);
    const auto history = store.ReadHistory(clip);
    std::vector<std::u16string> revisions;
    for (auto revision = history->oldestRestorable; revision <= history->revision; ++revision) {
        std::u16string all;
        const auto attributes = store.AttributesAt(clip, revision);
        for (const auto& [key, value] : attributes.value_or(workstation::library::ClipAttributes{}))
            all += value;
        revisions.push_back(std::move(all));
    }
    return revisions;
}

bool Holds(const std::vector<std::u16string>& revisions, const std::string& title)
{
    const auto text = workstation::text::Utf8ToUtf16(title);
    for (const auto& revision : revisions)
        if (revision.find(text) != std::u16string::npos)
            return true;
    return false;
}

std::string Title(char desk, int round)
{
    return std::string("标题-") + desk + "#" + std::to_string(round) + "#";
}

}  // namespace

// The desks save in turn while the primary is killed at some moment of a save.
TEST(TgEditFailover, TwoDesksSavingInTurnKeepEveryAcknowledgedSaveWhenThePrimaryIsKilled)
{
    PgPairServer pair;
    TG_REQUIRE_PG_PAIR(pair);
    Desk deskA(pair.Both());
    ASSERT_TRUE(deskA.IsServing()) << deskA.Output();
    Desk deskB(pair.Both());
    ASSERT_TRUE(deskB.IsServing()) << deskB.Output();
    const json clips = deskA.Get("/api/clips")["clips"];
    ASSERT_GE(clips.size(), 2u);
    const std::string clipA = clips[0]["guid"], clipB = clips[1]["guid"];
    deskA.Load(clipA);
    deskB.Load(clipB);

    std::vector<std::string> acknowledgedA, acknowledgedB;
    std::atomic<bool> killed{false};
    std::atomic<int> round{0};
    // Some moment within the saves of the fourth round or the next (a save takes some 20 ms);
    // the processes are known beforehand, so they all die at once.
    const auto primary = pair.PrimaryProcesses();
    std::thread killer([&] {
        while (round < 4)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::random_device()() % 40));
        for (const pid_t pid : primary)
            kill(pid, SIGKILL);
        killed = true;
    });
    // Fewer saves than the history keeps, so every revision can be read back.
    while (!killed && round < 8) {
        ++round;
        if (Saved(deskA.SaveTitle(Title('A', round))))
            acknowledgedA.push_back(Title('A', round));
        if (Saved(deskB.SaveTitle(Title('B', round))))
            acknowledgedB.push_back(Title('B', round));
    }
    killer.join();
    ASSERT_TRUE(killed) << "the saves ended before the primary was killed";
    pair.SignalPrimary(SIGKILL);
    ASSERT_TRUE(pair.Promote());
    const auto promoted = Clock::now();

    // Both come back by themselves.
    const auto backA = SaveWithin(deskA, Title('A', 100), 15s);
    const auto backB = SaveWithin(deskB, Title('B', 100), 15s);
    ASSERT_TRUE(backA && backB) << deskA.Output() << deskB.Output();
    EXPECT_LT(Clock::now() - promoted, 15s);
    acknowledgedA.push_back(Title('A', 100));
    acknowledgedB.push_back(Title('B', 100));

    const auto revisionsA = StoredRevisions(pair.Standby(), clipA);
    const auto revisionsB = StoredRevisions(pair.Standby(), clipB);
    for (const auto& title : acknowledgedA)
        EXPECT_TRUE(Holds(revisionsA, title)) << title << " was acknowledged and is not on the new primary";
    for (const auto& title : acknowledgedB)
        EXPECT_TRUE(Holds(revisionsB, title)) << title << " was acknowledged and is not on the new primary";
    std::cout << "acknowledged before the kill: A " << acknowledgedA.size() - 1 << ", B " << acknowledgedB.size() - 1
              << "; back after the promotion: A " << backA->count() << " ms, B " << backB->count() << " ms\n";
}

// The primary has the COMMIT and waits for its standby (stopped), so the desk has no answer when
// the primary is killed: the desk does not say saved, and the save, found not written on the
// promoted standby, goes through once when saved again.
TEST(TgEditFailover, ASaveWhoseCommitIsUnansweredWhenThePrimaryDiesIsNeverReportedSaved)
{
    PgPairServer pair;
    TG_REQUIRE_PG_PAIR(pair);
    Desk deskA(pair.Both());
    ASSERT_TRUE(deskA.IsServing()) << deskA.Output();
    Desk deskB(pair.Both());
    ASSERT_TRUE(deskB.IsServing()) << deskB.Output();
    const json clips = deskA.Get("/api/clips")["clips"];
    const std::string clipA = clips[0]["guid"], clipB = clips[1]["guid"];
    deskA.Load(clipA);
    deskB.Load(clipB);
    ASSERT_TRUE(Saved(deskA.SaveTitle(Title('A', 1))));
    ASSERT_TRUE(Saved(deskB.SaveTitle(Title('B', 1))));

    ASSERT_TRUE(pair.StopStandby());
    auto saving = std::async(std::launch::async, [&] { return deskA.SaveTitle(Title('A', 2)); });
    {
        workstation::library::PgConnection admin(pair.Primary());
        bool bWaiting = false;
        for (const auto until = Clock::now() + 15s; !bWaiting && Clock::now() < until;) {
            bWaiting = admin.Query("SELECT 1 FROM pg_stat_activity WHERE wait_event = 'SyncRep'").Rows() > 0;
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(bWaiting) << "the commit never waited for the standby";
    }
    pair.SignalPrimary(SIGKILL);
    ASSERT_TRUE(pair.StartStandby());
    ASSERT_TRUE(pair.Promote());
    const auto promoted = Clock::now();
    const json unanswered = saving.get();
    ASSERT_TRUE(unanswered.is_object());
    EXPECT_NE(unanswered["text"], "保存成功");
    EXPECT_TRUE(unanswered["reason"] == "outcomeUnknown" || unanswered["reason"] == "connectionLost") << unanswered;

    const auto backA = SaveWithin(deskA, Title('A', 3), 15s);
    const auto backB = SaveWithin(deskB, Title('B', 3), 15s);
    ASSERT_TRUE(backA && backB) << deskA.Output() << deskB.Output();
    EXPECT_LT(Clock::now() - promoted, 15s);
    const auto revisionsA = StoredRevisions(pair.Standby(), clipA);
    EXPECT_TRUE(Holds(revisionsA, Title('A', 1)));
    EXPECT_FALSE(Holds(revisionsA, Title('A', 2))) << "the unanswered save never reached the standby";
    EXPECT_TRUE(Holds(revisionsA, Title('A', 3)));
    EXPECT_TRUE(Holds(StoredRevisions(pair.Standby(), clipB), Title('B', 3)));
    for (auto until = Clock::now() + 10s; !(deskA.Reachable() && deskB.Reachable()) && Clock::now() < until;)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(deskA.Reachable() && deskB.Reachable());
}

namespace {

class TgEditSilentPrimary : public testing::TestWithParam<PgPairServer::Reach> {};

INSTANTIATE_TEST_SUITE_P(Reaches, TgEditSilentPrimary,
                         testing::Values(PgPairServer::Reach::socket, PgPairServer::Reach::tcp),
                         [](const testing::TestParamInfo<PgPairServer::Reach>& info) {
                             return info.param == PgPairServer::Reach::socket ? std::string("UnixSocket")
                                                                              : std::string("Tcp");
                         });

}  // namespace

// Every process of the primary stopped, its sockets open: the desk says the library is out of
// reach, a save then says why, and once the standby is promoted the desk works there.
TEST_P(TgEditSilentPrimary, TheDeskSaysItIsUnreachableAndWorksOnThePromotedStandby)
{
    PgPairServer pair(GetParam());
    TG_REQUIRE_PG_PAIR(pair);
    Desk desk(pair.Both());
    ASSERT_TRUE(desk.IsServing()) << desk.Output();
    const std::string clip = desk.Get("/api/clips")["clips"][0]["guid"];
    desk.Load(clip);
    const json first = desk.SaveTitle(Title('S', 1));
    ASSERT_TRUE(Saved(first)) << first << desk.Output();

    pair.SignalPrimary(SIGSTOP);
    const auto stopped = Clock::now();
    while (desk.Reachable() && Clock::now() - stopped < 25s)
        std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(desk.Reachable());
    EXPECT_LT(Clock::now() - stopped, 20s);
    const json refused = desk.SaveTitle(Title('S', 2));
    EXPECT_NE(refused["text"], "保存成功");
    EXPECT_EQ(refused["reason"], "connectionLost") << refused;

    ASSERT_TRUE(pair.Promote());
    const auto promoted = Clock::now();
    const auto back = SaveWithin(desk, Title('S', 3), 20s);
    EXPECT_TRUE(back) << desk.Output();
    EXPECT_LT(Clock::now() - promoted, 20s);
    while (!desk.Reachable() && Clock::now() - promoted < 20s)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(desk.Reachable());
    EXPECT_TRUE(Holds(StoredRevisions(pair.Standby(), clip), Title('S', 3)));
    pair.SignalPrimary(SIGCONT);
}
