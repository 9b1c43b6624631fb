// A bounded load on a running tgedit with the real edit module, on a fresh library of its own:
// thousands of mixed requests from several threads over 127.0.0.1. Every answer has its status,
// tgedit stays up, its edit window is whole afterwards, and it still ends cleanly when stopped.

#include "workstation/DeskLoad.h"

#include "workstation/TgEditChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Starts one tgedit on an empty folder, reads its port and token from the address it prints, and
// uses that address both for the test's own client and for the load. The test loads a clip, takes
// the state before the load and builds the plan from the handles in it, so the setup requests must
// come before the plan. After the load it takes the state again and compares the two, then stops
// the process and searches its complete output.
constexpr int kThreads = 8;
constexpr int kRequestsPerThread = 500;
constexpr int kOversizedEvery = 40;
constexpr std::size_t kLimit = 1 << 20;

const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");

// Every window of the tree, depth first.
void ForEachWindow(const json& windows, const std::function<void(const json&)>& visit)
{
    for (const json& w : windows) {
        visit(w);
        ForEachWindow(w["children"], visit);
    }
}

// Each window's handle, class, kind, id, visibility and enabled state, in tree order.
json Skeleton(const json& window)
{
    // The window is wrapped in an array of one so that the walk visits the window itself as well
    // as its descendants. Text is left out, so a changed title does not count, while a window
    // created anew with another handle does.
    json skeleton = json::array();
    ForEachWindow(json::array({window}), [&](const json& w) {
        skeleton.push_back({w["hwnd"], w["class"], w["kind"], w["id"], w["visible"], w["enabled"]});
    });
    return skeleton;
}

// The pointer refers into the state passed in, so that state must be a named value that outlives
// it. Null when no top-level window has the class.
const json* EditWindow(const json& state)
{
    for (const json& w : state["windows"])
        if (w["class"] == "CTGEditWindow")
            return &w;
    return nullptr;
}

class DeskLoadProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart; a folder left by an
        // earlier process with the same id is emptied first.
        m_dir = fs::temp_directory_path() / ("desk_load_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // Runs after the test body, whose local child has by then been killed and waited for, so no
    // tgedit still has files open here.
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

}  // namespace

TEST_F(DeskLoadProgramTest, ThousandsOfMixedRequestsOnARunningTgedit)
{
    test::TgeditChild tgedit({"--library", (m_dir / "library.db").string(), "--port", "0"});
    const std::smatch address = tgedit.WaitFor(kAddress);
    ASSERT_FALSE(address.empty()) << tgedit.Output();
    const deskload::Target target{std::stoi(address[1]), address[2]};
    httplib::Client client("127.0.0.1", target.port);
    client.set_read_timeout(20, 0);
    const httplib::Headers token{{"X-TG-Token", target.token}};
    const auto state = [&] {
        auto res = client.Get("/api/state", token);
        EXPECT_TRUE(res && res->status == 200);
        return res ? json::parse(res->body) : json();
    };
    // A request without any response gives 0, which no expected status equals.
    const auto post = [&](const json& event) {
        auto res = client.Post("/api/event", token, event.dump(), "application/json");
        return res ? res->status : 0;
    };

    // The edit window holds a clip and the clip adjust window shows it, as a user starts.
    auto clips = client.Get("/api/clips", token);
    ASSERT_TRUE(clips && clips->status == 200);
    const std::string clip = json::parse(clips->body)["clips"][0]["guid"];
    ASSERT_EQ(post({{"type", "drop"}, {"clip", clip}}), 200);
    ASSERT_EQ(post({{"type", "view"}, {"clip", clip}}), 200);

    const json before = state();
    const json* window = EditWindow(before);
    ASSERT_TRUE(window) << "tgedit shows no edit window";
    deskload::Plan plan;
    plan.clip = clip;
    // The walk sorts the edit boxes by what they can take: visible and enabled ones go into the
    // list, and the first hidden one becomes the hidden box. Read-only boxes, and visible but
    // disabled ones, go nowhere.
    ForEachWindow((*window)["children"], [&](const json& w) {
        if (w["kind"] == "tab")
            plan.tabControl = w["hwnd"];
        if (w["kind"] != "edit" || w["readOnly"] == true)
            return;
        if (w["visible"] == true && w["enabled"] == true)
            plan.editBoxes.push_back(w["hwnd"]);
        else if (w["visible"] == false && plan.hiddenBox.is_null())
            plan.hiddenBox = w["hwnd"];
    });
    ASSERT_GE(plan.editBoxes.size(), 4u) << "the basic information page's boxes";
    ASSERT_FALSE(plan.hiddenBox.is_null()) << "the log page's boxes, behind their tab";
    ASSERT_FALSE(plan.tabControl.is_null());
    plan.wrongKind = plan.editBoxes[0];

    deskload::Runner runner(target, plan);
    const deskload::Figures figures = runner.Run(kThreads, kRequestsPerThread, kOversizedEvery, kLimit);
    std::cout << "[ figures  ] desk load, tgedit with the edit module: " << figures.StatusLine() << "\n"
              << figures.KindLines() << std::flush;

    const json after = state();
    // 8 threads of 500 requests make 4000 expected answers.
    deskload::ExpectAnsweredRightAndWhole(figures, kThreads * kRequestsPerThread, before, after);
    const json* editWindow = EditWindow(after);
    ASSERT_TRUE(editWindow);
    EXPECT_EQ(Skeleton(*editWindow), Skeleton(*window)) << "the same windows, shown and enabled as before";
    json tab;
    ForEachWindow((*editWindow)["children"], [&](const json& w) {
        if (w["kind"] == "tab")
            tab = w["tab"];
    });
    // Stays null if the walk met no tab control, so this check must come before its members are
    // read.
    ASSERT_TRUE(tab.is_object());
    EXPECT_EQ(tab["items"].size(), 3u);
    EXPECT_EQ(tab["sel"], 0);
    EXPECT_EQ(after["clipAdjust"]["clip"], clip);

    tgedit.Signal(SIGTERM);
    // Wait reads the output to its end, so the searches below see all of it. A death by the signal
    // itself would give 128 + 15 = 143, so 0 means tgedit ended by its own exit.
    EXPECT_EQ(tgedit.Wait(), 0) << tgedit.Output();
    EXPECT_EQ(tgedit.Output().find("runtime error"), std::string::npos) << tgedit.Output();
    EXPECT_EQ(tgedit.Output().find("Sanitizer"), std::string::npos) << tgedit.Output();
}
