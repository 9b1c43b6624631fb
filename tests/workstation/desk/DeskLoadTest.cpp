// A bounded load on the desk: thousands of requests from several threads through the real server
// on 127.0.0.1 to real framework windows on a UI thread, valid events and every kind of refusal
// mixed. Every answer has its status, the server stays up, and the desk is whole afterwards.

#include "workstation/DeskLoad.h"
#include "workstation/DeskOnUiThread.h"

#include "host/KXMessageBox.h"
#include "platform/AfxControls.h"
#include "platform/AfxMsgMap.h"
#include "platform/CFrameWnd.h"
#include "tonggao/DateTimeText.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>

using nlohmann::json;
using namespace workstation;

namespace {

// Each client thread gets an edit box of its own, so this count also sizes m_boxes and the plan's
// editBoxes. With 500 requests a thread the run comes to 8 * 500 = 4000.
constexpr int kThreads = 8;
constexpr int kRequestsPerThread = 500;
constexpr int kOversizedEvery = 40;
constexpr std::size_t kLimit = 1 << 20;
// The boxes take the ids 6100 to 6107, one for each thread. More than 100 threads would run into
// the slider's id 6200, and the lookups by id would then be ambiguous.
constexpr int kFirstBoxId = 6100;

// A window of plain controls: an edit box for each client thread, a slider and a button.
class CLoadTestFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CLoadTestFrame)
public:
    void Build()
    {
        Create(nullptr, u"负载测试", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400));
        // The boxes stand 30 pixels apart and are 24 high, so they don't overlap: the first spans
        // 10 to 34, the eighth 220 to 244, inside the 400 pixel frame.
        for (int i = 0; i < kThreads; ++i)
            m_boxes[static_cast<std::size_t>(i)].Create(WS_VISIBLE | WS_BORDER,
                                                        CRect(10, 10 + 30 * i, 300, 34 + 30 * i), this,
                                                        static_cast<UINT>(kFirstBoxId + i));
        m_slider.Create(WS_VISIBLE, CRect(310, 10, 510, 30), this, 6200);
        m_slider.SetRange(0, 100);
        m_button.Create(u"确定", WS_VISIBLE | BS_PUSHBUTTON, CRect(310, 40, 380, 64), this, 6201);
    }

    DECLARE_MESSAGE_MAP()

    void OnHScroll(UINT, UINT nPos, CScrollBar*) { m_nLastScroll = static_cast<int>(nPos); }

    std::array<CEdit, kThreads> m_boxes;
    CSliderCtrl m_slider;
    CButton m_button;
    int m_nLastScroll = -1;
};

IMPLEMENT_DYNAMIC(CLoadTestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CLoadTestFrame, CFrameWnd)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

class DeskLoadTest : public test::DeskOnUiThread {
protected:
    void SetUp() override
    {
        m_clip = m_host.AddClip({.guid = testhost::MakeGuid(11), .name = u"负载", .length = 2500});
        KXClearMessageBoxHistory();
        // The text is made before StartDesk and captured by value, because the callback may run
        // after SetUp has returned and its locals are gone.
        const std::string guid = GuidToText(m_clip).ToUtf8();
        StartDesk(
            [guid] {
                return json{{"clips", json::array({json{{"guid", guid}, {"name", "负载"}}})}};
            },
            std::chrono::seconds(20));
    }

    void MakeWindows(workstation::desk::DeskSession&, const std::function<void()>& runDesk) override
    {
        CLoadTestFrame frame;
        frame.Build();
        m_deskHost.editWindow = frame.m_hWnd;
        runDesk();
        // The frame lives on this function's stack, so its window has to be gone before the
        // return. The check covers a window already destroyed while the desk ran.
        if (::IsWindow(frame.m_hWnd))
            frame.DestroyWindow();
    }

    json State()
    {
        auto res = m_client->Get("/api/state", {{"X-TG-Token", m_server->Token()}});
        EXPECT_TRUE(res);
        // A failed request gives null instead of a dereferenced empty result; the test's is_object
        // check then stops it before any window is looked up.
        if (!res)
            return nullptr;
        EXPECT_EQ(res->status, 200);
        return json::parse(res->body);
    }

    int Post(const json& event)
    {
        auto res = m_client->Post("/api/event", {{"X-TG-Token", m_server->Token()}}, event.dump(), "application/json");
        // 0 stands for a request that got no answer. It equals no HTTP status, so a comparison
        // with 200 fails plainly.
        return res ? res->status : 0;
    }

    GUID m_clip{};
};

}  // namespace

TEST_F(DeskLoadTest, ThousandsOfMixedRequestsAreEachAnsweredRightAndTheDeskStaysWhole)
{
    const std::string guid = GuidToText(m_clip).ToUtf8();
    // The clip is viewed before the first state is taken, so that both states show it and the last
    // check can tell that the load left it in place.
    ASSERT_EQ(Post({{"type", "view"}, {"clip", guid}}), 200);
    const json before = State();
    ASSERT_TRUE(before.is_object());

    deskload::Plan plan;
    for (int i = 0; i < kThreads; ++i) {
        const json* box = deskload::FindWindow(before["windows"], "id", kFirstBoxId + i);
        ASSERT_TRUE(box);
        plan.editBoxes.push_back((*box)["hwnd"]);
    }
    plan.slider = (*deskload::FindWindow(before["windows"], "id", 6200))["hwnd"];
    plan.clip = guid;
    // An edit box serves as the window of the wrong kind: it exists, but the plan also has a
    // slider that it cannot stand in for.
    plan.wrongKind = plan.editBoxes[0];

    deskload::Runner runner({m_server->Port(), m_server->Token()}, plan);
    const deskload::Figures figures = runner.Run(kThreads, kRequestsPerThread, kOversizedEvery, kLimit);
    std::cout << "[ figures  ] desk load, in-process UI thread: " << figures.StatusLine() << "\n"
              << figures.KindLines() << std::flush;

    EXPECT_TRUE(m_server->IsRunning());
    const json after = State();
    // The expected total is worked out from the constants, 8 * 500 = 4000, and not taken from the
    // figures, so requests lost by the runner would show.
    deskload::ExpectAnsweredRightAndWhole(figures, kThreads * kRequestsPerThread, before, after);
    EXPECT_EQ(figures.lastTyped.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(after["clipAdjust"]["clip"], guid);
}
