// What libtgedit.so exports: the entry point and the resource record the
// platform loader looks up, the edit window class and the date and time
// dialog class, and the storyboard trim dialogs' construct and destruct
// functions. Nothing else leaves the module: no member of its other
// classes, no template instantiation of the libraries it is made of.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct ExportedSymbol {
    char type;
    std::string name;  // demangled
};

// An empty vector means that the pipe could not be opened or that nm printed nothing usable; the
// first test turns that into a failure before it loops over the result.
std::vector<ExportedSymbol> ReadExports()
{
    // -D reads the dynamic symbol table, --defined-only drops what the module imports, and -C
    // demangles, so that names can be compared with C++ signatures. The single quotes keep a path
    // with spaces one shell word.
    const std::string command = std::string(TG_NM) + " -D --defined-only -C '" + TG_EDIT_MODULE + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<ExportedSymbol> symbols;
    if (!pipe)
        return symbols;
    char line[4096];
    while (fgets(line, sizeof(line), pipe.get())) {
        // "<value> <type> <name>"
        std::string text(line);
        // fgets keeps the line end, which would otherwise become part of the name and spoil the
        // exact comparisons.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // In "0000000000001a40 T DllMain" the first space is at 16, the type at 17 and the name
        // starts at 19. The length check keeps substr from throwing on a line that ends too early.
        size_t first = text.find(' ');
        if (first == std::string::npos || first + 3 > text.size())
            continue;
        symbols.push_back({text[first + 1], text.substr(first + 3)});
    }
    return symbols;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

const std::set<std::string>& ExportedFunctions()
{
    // These names carry no parameter list because nm prints a C-linkage function as it stands. The
    // set serves both ways: as what may be exported and as what must be.
    static const std::set<std::string> names = {
        "DllMain",
        "AfxGetModuleResources",
        "KXStoryBoardTwoFrameTrimDefaultConstruct",
        "KXStoryBoardTwoFrameTrimDestruct",
        "KXStoryBoardFourFrameTrimDefaultConstruct",
        "KXStoryBoardFourFrameTrimDestruct",
    };
    return names;
}

bool IsOfExportedClass(const std::string& name)
{
    for (const std::string cls : {"CTGEditWindow", "CSetDateTimeDlg"}) {
        // The "::" belongs to the prefix, so a class whose name merely begins with CTGEditWindow
        // does not pass.
        if (StartsWith(name, cls + "::"))
            return true;
        // In these symbols the class name comes last, so the prefix test cannot catch them.
        if (name == "vtable for " + cls || name == "typeinfo for " + cls || name == "typeinfo name for " + cls)
            return true;
    }
    return false;
}

TEST(ModuleExports, NothingButTheModulesInterfaceIsExported)
{
    std::vector<ExportedSymbol> symbols = ReadExports();
    ASSERT_FALSE(symbols.empty()) << "nm gave nothing for " << TG_EDIT_MODULE;
    for (const ExportedSymbol& s : symbols) {
        EXPECT_TRUE(ExportedFunctions().count(s.name) || IsOfExportedClass(s.name))
            << "exported but not part of the interface: " << s.type << " " << s.name;
        EXPECT_NE(s.type, 'u') << "unique symbols keep a module from unloading: " << s.name;
    }
}

TEST(ModuleExports, TheInterfaceTheHostLinksAgainstIsAllThere)
{
    // A set, because several symbols can demangle to one text, as the complete and base variants
    // of a constructor do.
    std::set<std::string> names;
    for (const ExportedSymbol& s : ReadExports())
        names.insert(s.name);
    for (const std::string& name : ExportedFunctions())
        EXPECT_TRUE(names.count(name)) << "not exported: " << name;
    // The spelling must be the demangler's, with typedefs resolved: LPCWSTR reads char16_t const*.
    // A changed parameter type therefore fails here even if the member's name stays.
    const std::vector<std::string> required = {
        // The edit window, whole.
        "CTGEditWindow::CTGEditWindow()",
        "CTGEditWindow::~CTGEditWindow()",
        "vtable for CTGEditWindow",
        "typeinfo for CTGEditWindow",
        "CTGEditWindow::classCTGEditWindow",
        "CTGEditWindow::GetThisClass()",
        "CTGEditWindow::_GetBaseClass()",
        "CTGEditWindow::GetRuntimeClass() const",
        "CTGEditWindow::GetThisMessageMap()",
        "CTGEditWindow::GetMessageMap() const",
        "CTGEditWindow::Create(char16_t const*, CRect const&, CWnd*)",
        "CTGEditWindow::SetClipAdjustWnd(CTGClipAdjust*)",
        "CTGEditWindow::GetTGInfoString(CString&)",
        "CTGEditWindow::OnBtnSave()",
        "CTGEditWindow::OnMessageClipItemDropToCursor(unsigned long, long)",
        "CTGEditWindow::OnCreate(CREATESTRUCT*)",
        "CTGEditWindow::OnPaint()",
        "CTGEditWindow::OnKeyDown(unsigned int, unsigned int, unsigned int)",
        "CTGEditWindow::OnSize(unsigned int, int, int)",
        "CTGEditWindow::OnClose()",
        "CTGEditWindow::ResetSize()",
        // The date and time dialog.
        "CSetDateTimeDlg::CSetDateTimeDlg(CWnd*)",
        "CSetDateTimeDlg::~CSetDateTimeDlg()",
        "CSetDateTimeDlg::SetDateEnable(int)",
        "vtable for CSetDateTimeDlg",
        "typeinfo for CSetDateTimeDlg",
    };
    for (const std::string& name : required)
        EXPECT_TRUE(names.count(name)) << "not exported: " << name;
}

// The search covers the whole symbol, parameters included, so it also catches a CTGEditWindow
// member that takes a std:: type, which the first test would accept by its prefix.
TEST(ModuleExports, ThePagesAndTheModulesLibrariesStayInside)
{
    for (const ExportedSymbol& s : ReadExports()) {
        for (const char* hidden : {"CBasicInfoDlg", "CLogKeeperDlg", "TongGao", "std::", "xercesc", "CArray<",
                                   "FramesToTimecode", "CDynLinkLibrary"}) {
            EXPECT_EQ(s.name.find(hidden), std::string::npos) << s.name;
        }
    }
}

}  // namespace
