/*
 * Gives each test a fresh edit window among a recording host's objects and turns what the two
 * pages show into one list of strings that can be compared whole. The entry point runs while the
 * fixture is being built, so the module is linked before SetUp creates the window, and TearDown
 * deletes the window before the link is undone.
 */
#include "EditWindowFixture.h"

namespace editwndtest {

ModuleLink::ModuleLink() : m_hModule(AfxRegisterModule(u"tgedit-in-process", AfxGetModuleResources()))
{
    // An ASSERT would not compile here, because it returns from the function and a constructor
    // cannot.
    EXPECT_TRUE(DllMain(m_hModule, DLL_PROCESS_ATTACH, nullptr));
}

ModuleLink::~ModuleLink()
{
    DllMain(m_hModule, DLL_PROCESS_DETACH, nullptr);
    AfxUnregisterModule(m_hModule);
}

SDROPITEM ClipItem(const GUID& guid)
{
    SDROPITEM item{};
    item.guidItem = guid;
    item.dwItemType = KXDROPITEM_CLIP;
    return item;
}

const std::vector<int>& BasicInfoBoxes()
{
    static const std::vector<int> boxes = {6001, 6003, 6004, 6005, 6006, 6007, 6008, 6009};
    return boxes;
}

void EditWindowTest::SetUp()
{
    m_pWnd = std::make_unique<CTGEditWindow>();
    ASSERT_TRUE(m_pWnd->Create(u"通稿编辑", CRect(40, 30, 840, 630), nullptr));
    m_pWnd->SetClipAdjustWnd(&m_host.ClipAdjust());
    testhost::Pump();
}

void EditWindowTest::TearDown()
{
    m_pWnd.reset();
    testhost::Pump();
}

GUID EditWindowTest::AddClip(uint32_t n, const std::map<CString, CString>& attributes)
{
    testhost::ClipSpec clip;
    clip.guid = testhost::MakeGuid(n);
    clip.name = CString::FromUtf8("clip " + std::to_string(n));
    clip.attributes = attributes;
    return m_host.AddClip(clip);
}

LRESULT EditWindowTest::Drop(const std::vector<SDROPITEM>& items)
{
    return testhost::DropItems(m_pWnd.get(), items);
}

void EditWindowTest::Mark(int nIn, int nOut)
{
    // The clip comes from the window, so a clip must be dropped before this is called; until then
    // the current clip is null.
    m_host.ClipAdjust().SetClip(m_pWnd->GetCurClip(), 1500);
    m_host.ClipAdjust().SetMarkIn(nIn);
    m_host.ClipAdjust().SetMarkOut(nOut);
}

std::vector<std::string> EditWindowTest::PageTexts() const
{
    std::vector<std::string> texts;
    for (int nID : BasicInfoBoxes())
        texts.push_back(BasicBox(nID).ToUtf8());
    texts.push_back(LogBox(IDC_EDIT_SOUNDBITE).ToUtf8());
    texts.push_back(LogBox(IDC_EDIT_LOGNOTE).ToUtf8());
    texts.push_back("rows=" + std::to_string(LogRows()));
    return texts;
}

bool EditWindowTest::PagesEmpty() const
{
    // Ten empty strings and the row count, in the order PageTexts pushes them.
    std::vector<std::string> empty(BasicInfoBoxes().size() + 2, "");
    empty.push_back("rows=0");
    return PageTexts() == empty && m_pWnd->GetLogKeeperDlg()->GetLogData().GetSize() == 0;
}

}  // namespace editwndtest
