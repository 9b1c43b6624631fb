/*
 * Holds three dialog templates as constant tables built into the program. Each item array gives
 * one dialog's controls, one row per control; a template record joins that array and its length to
 * the dialog's ID, styles, size, font and language; a pointer table lists the three records.
 * TGGetDialogResources wraps the pointer table in a resource record, which is how a program
 * registers the dialogs. The item arrays are local to this source, so other code reaches them
 * through the templates.
 */
#include "res/TGDialogTemplates.h"

#include "platform/AfxExtension.h"
#include "platform/DialogTemplate.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#include <cstddef>

namespace {

constexpr WORD kLangChinesePRC = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// Styles of the controls, as the resource statements give them.
constexpr DWORD kEditText = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// Without WS_TABSTOP the Tab key passes over the box, and ES_READONLY stops typing while the
// program can still set the text.
constexpr DWORD kEditReadOnly = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kPushButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefPushButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kLeftText = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;

// clang-format off
const SDLGITEMTEMPLATE kBasicInfoItems[] = {
    {6001, u"Edit", u"", 59, 12, 121, 14, kEditText, 0},
    {6003, u"Edit", u"", 59, 28, 121, 14, kEditText, 0},
    {6004, u"Edit", u"", 59, 45, 121, 14, kEditText, 0},
    {6010, u"Button", u"...", 186, 61, 18, 14, kPushButton, 0},
    {6006, u"Edit", u"", 59, 77, 121, 14, kEditText, 0},
    {6007, u"Edit", u"", 59, 93, 223, 14, kEditText, 0},
    {6008, u"Edit", u"", 59, 109, 223, 14, kEditText, 0},
    {6009, u"Edit", u"", 59, 125, 223, 14, kEditText, 0},
    {IDC_STATIC, u"Static", u"任务名称", 6, 15, 42, 9, kLeftText, 0},
    {IDC_STATIC, u"Static", u"任务ID", 6, 31, 42, 9, kLeftText, 0},
    {IDC_STATIC, u"Static", u"栏目制片人", 6, 48, 42, 9, kLeftText, 0},
    {IDC_STATIC, u"Static", u"时间", 6, 64, 42, 9, kLeftText, 0},
    {6005, u"Edit", u"", 59, 61, 121, 14, kEditReadOnly, 0},
    {IDC_STATIC, u"Static", u"地点", 6, 80, 42, 9, kLeftText, 0},
    {IDC_STATIC, u"Static", u"人物", 6, 96, 42, 9, kLeftText, 0},
    {IDC_STATIC, u"Static", u"事件", 6, 112, 42, 9, kLeftText, 0},
    {IDC_STATIC, u"Static", u"起因", 6, 128, 42, 9, kLeftText, 0},
};

// Coordinates count from the dialog's corner and must stay inside its 328 by 212 area: the
// rightmost button runs from 290 to 323 and ends at 187 + 14 = 201.
const SDLGITEMTEMPLATE kLogKeeperItems[] = {
    {6015, u"Static", u"静态", 6, 6, 174, 175, 0x40820000, 0},
    {6011, u"Edit", u"", 186, 18, 138, 72, 0x50811084, 0},
    {IDC_STATIC, u"Static", u"同期声", 186, 6, 60, 8, 0x50020000, 0},
    {6012, u"Edit", u"", 186, 109, 138, 72, 0x50811084, 0},
    {IDC_STATIC, u"Static", u"场记", 186, 97, 60, 8, 0x50020000, 0},
    {6013, u"Button", u"添加", 186, 187, 33, 14, 0x50010000, 0},
    {6014, u"Button", u"修改", 238, 187, 33, 14, 0x50010000, 0},
    {6016, u"Button", u"删除", 290, 187, 33, 14, 0x50010000, 0},
    {6019, u"Button", u"添加到故事板", 16, 187, 102, 14, 0x50010000, 0},
    {6020, u"Button", u"刷新", 128, 187, 50, 14, 0x50010000, 0},
};

// Items 6022 and 6024 are hidden and disabled place holders: the dialog creates its real edits
// over them with the same ID and rectangle, so moving a row moves the edit.
const SDLGITEMTEMPLATE kSetDateTimeItems[] = {
    {IDOK, u"Button", u"OK", 150, 53, 31, 12, kDefPushButton, 0},
    {6021, u"Static", u"设置日期", 2, 9, 28, 8, kLeftText, 0},
    {6022, u"Static", u"", 40, 7, 109, 12, WS_CHILD | WS_DISABLED | SS_BLACKFRAME, 0},
    {6023, u"Static", u"设置时间", 2, 26, 28, 8, kLeftText, 0},
    {6025, TRACKBAR_CLASS, u"Slider1", 35, 26, 145, 8, WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS, 0},
    {6024, u"Edit", u"", 40, 39, 110, 12, WS_CHILD | WS_DISABLED | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
};

// Deduces N from the array's type, so passing a plain pointer does not compile;
// Count(kLogKeeperItems) is 10.
template <size_t N>
constexpr int Count(const SDLGITEMTEMPLATE (&)[N]) {
    return static_cast<int>(N);
}

}  // namespace

// A child page without WS_VISIBLE: it stays hidden until its owner shows it.
const SDLGTEMPLATE g_dlgTGBasicInfo = {
    IDD_TG_BASICINFO, WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, 0, 0, 0, 326, 206, nullptr,
    u"MS Shell Dlg",  8, kLangChinesePRC, kBasicInfoItems, Count(kBasicInfoItems)};

const SDLGTEMPLATE g_dlgTGLogKeeper = {
    IDD_TG_LOGKEEPER, WS_CHILD | WS_SYSMENU | DS_SHELLFONT, 0, 0, 0, 328, 212, nullptr,
    u"MS Shell Dlg",  8, kLangChinesePRC, kLogKeeperItems, Count(kLogKeeperItems)};

const SDLGTEMPLATE g_dlgTGSetDateTime = {
    IDD_TG_SETDATETIME, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 187, 66, nullptr,
    u"Times New Roman", 9, kLangChinesePRC, kSetDateTimeItems, Count(kSetDateTimeItems)};

const SDLGTEMPLATE* const g_arrTGDialogTemplates[] = {&g_dlgTGBasicInfo, &g_dlgTGLogKeeper, &g_dlgTGSetDateTime};
// Must match the number of pointers in the table above; change both together.
const int g_nTGDialogTemplates = 3;
// clang-format on

const AFX_MODULE_RESOURCES& TGGetDialogResources() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const AFX_MODULE_RESOURCES resources = {g_arrTGDialogTemplates, g_nTGDialogTemplates, nullptr, 0};
    return resources;
}
