// A serving tgedit killed at random moments while the desk saves, and a tgedit command run
// between the restarts: every save the desk showed as saved is in the library, each save's
// title and log entry are stored together or not at all, and the file stays intact.

#include "workstation/TgEditChild.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "workstation/TempFolder.h"

using nlohmann::json;

namespace {

const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");

json Find(const json& state, int id, const std::string& kind)
{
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

// A desk that may die under the client: every call answers nullopt once tgedit is gone.
class KilledDesk {
public:
    explicit KilledDesk(const std::string& library) : m_tgedit({"--library", library})
    {
        const std::smatch address = m_tgedit.WaitFor(kAddress);
        if (address.empty())
            return;
        m_token = address[2];
        m_client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(address[1]));
        m_client->set_read_timeout(20, 0);
    }
    bool Started() const { return m_client != nullptr; }
    std::string Output() const { return m_tgedit.Output(); }

    std::optional<json> Post(const json& event)
    {
        auto res = m_client->Post("/api/event", {{"X-TG-Token", m_token}}, event.dump(), "application/json");
        if (!res || res->status != 200)
            return std::nullopt;
        m_state = json::parse(res->body);
        return m_state;
    }
    json Hwnd(int id, const std::string& kind) const { return Find(m_state, id, kind)["hwnd"]; }
    void Kill() { m_tgedit.Signal(SIGKILL); }
    int Wait() { return m_tgedit.Wait(); }

private:
    test::TgeditChild m_tgedit;
    std::string m_token;
    std::unique_ptr<httplib::Client> m_client;
    json m_state;
};

struct Shown {
    std::string title;
    std::size_t entries = 0;
    std::string lastNote;
};

Shown ShowClip(const std::string& library, const std::string& guid)
{
    test::TgeditChild show({"show", guid, "--json", "--library", library});
    EXPECT_EQ(show.Wait(), 0) << show.Output();
    const json clip = json::parse(show.Output());
    Shown shown;
    shown.title = clip["tongGao"]["strTongGaoTitle"];
    shown.entries = clip["log"].size();
    if (shown.entries)
        shown.lastNote = clip["log"].back()["logNote"];
    return shown;
}

// One save: the title and a new log entry carry the same number.
bool Save(KilledDesk& desk, int number)
{
    const std::string n = std::to_string(number);
    if (!desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6001, "edit")}, {"text", "标题 " + n}}))
        return false;
    if (!desk.Post({{"type", "tab"}, {"hwnd", desk.Hwnd(0, "tab")}, {"index", 1}}))
        return false;
    if (!desk.Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 10 * number}}) ||
        !desk.Post({{"type", "adjust"}, {"action", "markIn"}}) ||
        !desk.Post({{"type", "adjust"}, {"action", "seek"}, {"frame", 10 * number + 5}}) ||
        !desk.Post({{"type", "adjust"}, {"action", "markOut"}}))
        return false;
    if (!desk.Post({{"type", "text"}, {"hwnd", desk.Hwnd(6012, "edit")}, {"text", "场记 " + n}}) ||
        !desk.Post({{"type", "click"}, {"hwnd", desk.Hwnd(6013, "button")}}))
        return false;
    const auto saved = desk.Post({{"type", "click"}, {"hwnd", desk.Hwnd(6018, "button")}});
    if (!saved || (*saved)["modal"].is_null() || (*saved)["modal"]["text"] != "保存成功")
        return false;
    return desk.Post({{"type", "answer"}}).has_value();
}

}  // namespace

TEST(TgEditKillLoop, EveryAcknowledgedSaveSurvivesAndNoPairIsTorn)
{
    TempFolder folder;
    const std::string library = (folder / "library.db").string();
    test::TgeditChild init({"clips", "--create", "--library", library});
    ASSERT_EQ(init.Wait(), 0);
    const std::string guid = init.Output().substr(0, 36);
    const std::size_t demoEntries = ShowClip(library, guid).entries;

    std::mt19937 random(std::random_device{}());
    int number = 0;        // the last save attempted
    int acknowledged = 0;  // the last save the desk showed as saved
    std::size_t entries = demoEntries;
    constexpr int kRounds = 12;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
        KilledDesk desk(library);
        ASSERT_TRUE(desk.Started()) << desk.Output();
        ASSERT_TRUE(desk.Post({{"type", "drop"}, {"clip", guid}})) << desk.Output();
        ASSERT_TRUE(desk.Post({{"type", "view"}, {"clip", guid}})) << desk.Output();
        // The kill comes at a random moment of the round's saves.
        std::atomic<bool> roundOver{false};
        const auto delay = std::chrono::milliseconds(random() % 400);
        std::thread killer([&] {
            const auto until = std::chrono::steady_clock::now() + delay;
            while (!roundOver && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            desk.Kill();
        });
        while (true) {
            ++number;
            if (!Save(desk, number))
                break;
            acknowledged = number;
            ++entries;
        }
        roundOver = true;
        killer.join();
        desk.Wait();

        // Between the restarts, a command of its own on the library.
        const Shown shown = ShowClip(library, guid);
        const std::string stored = shown.title.substr(shown.title.find(' ') + 1);
        const int storedNumber = shown.title.rfind("标题 ", 0) == 0 ? std::stoi(stored) : 0;
        // The save in flight at the kill may or may not have reached the library.
        EXPECT_TRUE(storedNumber == acknowledged || storedNumber == number)
            << "round " << round << ": stored " << shown.title << ", acknowledged " << acknowledged;
        if (storedNumber == number && number != acknowledged) {
            acknowledged = number;
            ++entries;
        }
        EXPECT_EQ(entries, shown.entries) << "round " << round;
        if (storedNumber > 0) {
            EXPECT_EQ("场记 " + std::to_string(storedNumber), shown.lastNote) << "a torn pair in round " << round;
        }
    }
    EXPECT_GT(acknowledged, 0) << "no save was acknowledged";
    test::TgeditChild check({"check", "--library", library});
    EXPECT_EQ(check.Wait(), 0) << check.Output();
    EXPECT_NE(check.Output().find(": ok"), std::string::npos) << check.Output();
}
