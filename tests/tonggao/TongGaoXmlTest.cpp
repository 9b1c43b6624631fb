/*
 * Checks that a record becomes an XML document of 21 elements, each with its text in a Value
 * attribute, and that such a document is read back into a record. Built texts are also parsed by
 * Xerces-C directly, so writer and reader cannot agree on a shared mistake. Texts for the reader
 * are put together from default values with single changes, and results are compared field by
 * field with a full record. Some tests replace or remove the registered document class, which the
 * whole process shares, and a local object's destructor registers it again.
 */
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "datesupport/DateTestSupport.h"
#include "platform/MsXml.h"
#include "tonggao/TongGaoXml.h"

namespace {

namespace xc = XERCES_CPP_NAMESPACE;

// The order is that of the elements in a document, and the position is the index that Document
// takes for its changes: 0 is guidID, 4 strWhere, 15 dwChildTaskType and 20 enumCatalogStatus.
// Moving a name shifts the meaning of those numbers in the tests below.
const char16_t* const kNames[21] = {u"guidID",           u"strTongGaoTitle", u"strTongGaoID",   u"odtCreateTime",
                                    u"strWhere",         u"strWhat",         u"strWhy",         u"strWho",
                                    u"odtWhen",          u"strBelongColumn", u"strBelongColID", u"strBelongUser",
                                    u"strBelongUserID",  u"strEditor",       u"strReporter",    u"dwChildTaskType",
                                    u"enumIngsetStatus", u"enumEidtStatus",  u"enumPackStatus", u"enumBroadStatus",
                                    u"enumCatalogStatus"};

// Runs parallel to kNames, entry by entry. These are the texts a new record is written as, so a
// changed default in the record has to be changed here too.
const char16_t* const kDefaultValues[21] = {u"00000000-0000-0000-0000-000000000000",
                                            u"",
                                            u"",
                                            u"2007-07-23 00:00:00",
                                            u"",
                                            u"",
                                            u"",
                                            u"",
                                            u"2007-07-23 00:00:00",
                                            u"",
                                            u"",
                                            u"",
                                            u"",
                                            u"",
                                            u"",
                                            u"0",
                                            u"1",
                                            u"1",
                                            u"1",
                                            u"1",
                                            u"1"};

// Uses EXPECT because a fatal ASSERT needs a function that returns void; after a failure the test
// goes on with whatever dtv holds.
DateTimeValue At(int y, int mo, int d, int h, int mi, int s)
{
    DateTimeValue dtv;
    EXPECT_TRUE(DateTimeFromSystemTime(Parts(y, mo, d, h, mi, s), dtv));
    return dtv;
}

// A record with every field set away from its default.
TongGaoData FullRecord()
{
    TongGaoData data;
    data.guidID = GuidFromText(u"ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB");
    // Holds the characters that have to be escaped inside an attribute: the ampersand, the angle
    // brackets and both kinds of quotes.
    data.strTongGaoTitle = u"市长 & <记者> \"会见\" 'A'";
    data.strTongGaoID = u"TG-0001";
    data.odtCreateTime = At(100, 1, 1, 0, 0, 1);
    // An XML parser turns a literal line break or tab in an attribute into a blank. This field and
    // the next come back unchanged only if the writer puts such characters down as character
    // references.
    data.strWhere = u"北京\r\n人民大会堂";
    data.strWhat = u"line one\nline two\ttabbed";
    data.strWhy = u"  blanks kept  ";
    // The last character lies outside the 16-bit range and takes two code units, a surrogate pair
    // that must stay together.
    data.strWho = u"王明、李华 \xD83D\xDE00";
    data.odtWhen = At(9999, 12, 31, 23, 59, 59);
    data.strBelongColumn = u"新闻联播";
    data.strBelongColID = u"COL-7";
    data.strBelongUser = u"编辑部";
    data.strBelongUserID = u"U-42";
    data.strEditor = u"张三";
    data.strReporter = u"李四";
    // Has all 32 bits set, so it shows whether the number is written as signed: the text is "-1",
    // not "4294967295".
    data.dwChildTaskType = 0xFFFFFFFFu;
    data.enumIngsetStatus = INT32_MIN;
    data.enumEidtStatus = INT32_MAX;
    data.enumPackStatus = -1;
    data.enumBroadStatus = 0;
    data.enumCatalogStatus = 123456789;
    return data;
}

void ExpectSameDate(const DateTimeValue& expected, const DateTimeValue& actual, const char* pszField)
{
    EXPECT_EQ(expected.status, actual.status) << pszField;
    // The text holds whole seconds, so the number may differ by rounding. Half a second, about
    // 0.0000058 of a day, is allowed, which still tells neighbouring seconds apart.
    EXPECT_LT(std::fabs(expected.date - actual.date), 0.5 / 86400.0) << pszField;
}

void ExpectSameRecord(const TongGaoData& a, const TongGaoData& b)
{
    // Each check is an EXPECT, so one run reports every field that differs and not just the first.
    EXPECT_EQ(a.guidID, b.guidID);
    EXPECT_EQ(a.strTongGaoTitle, b.strTongGaoTitle);
    EXPECT_EQ(a.strTongGaoID, b.strTongGaoID);
    ExpectSameDate(a.odtCreateTime, b.odtCreateTime, "odtCreateTime");
    EXPECT_EQ(a.strWhere, b.strWhere);
    EXPECT_EQ(a.strWhat, b.strWhat);
    EXPECT_EQ(a.strWhy, b.strWhy);
    EXPECT_EQ(a.strWho, b.strWho);
    ExpectSameDate(a.odtWhen, b.odtWhen, "odtWhen");
    EXPECT_EQ(a.strBelongColumn, b.strBelongColumn);
    EXPECT_EQ(a.strBelongColID, b.strBelongColID);
    EXPECT_EQ(a.strBelongUser, b.strBelongUser);
    EXPECT_EQ(a.strBelongUserID, b.strBelongUserID);
    EXPECT_EQ(a.strEditor, b.strEditor);
    EXPECT_EQ(a.strReporter, b.strReporter);
    EXPECT_EQ(a.dwChildTaskType, b.dwChildTaskType);
    EXPECT_EQ(a.enumIngsetStatus, b.enumIngsetStatus);
    EXPECT_EQ(a.enumEidtStatus, b.enumEidtStatus);
    EXPECT_EQ(a.enumPackStatus, b.enumPackStatus);
    EXPECT_EQ(a.enumBroadStatus, b.enumBroadStatus);
    EXPECT_EQ(a.enumCatalogStatus, b.enumCatalogStatus);
}

// The value goes in as it stands, without escaping. Callers write "&amp;" themselves, and the
// tests of malformed text depend on a bare "&" or "<" getting through.
std::u16string Element(const char16_t* pszName, const std::u16string& value)
{
    return u"<" + std::u16string(pszName) + u" Value=\"" + value + u"\"/>";
}

// A document with the default values, root and values as given.
std::u16string Document(const std::u16string& root, std::vector<std::pair<int, std::u16string>> changes = {},
                        const std::u16string& extra = u"")
{
    std::u16string values[21];
    // The defaults are laid down first and the changes put over them, so {{4, u"first"}} alters
    // strWhere and leaves the other 20 alone. An index must be from 0 to 20, and if one is given
    // twice the later value counts.
    for (int i = 0; i < 21; ++i)
        values[i] = kDefaultValues[i];
    for (auto& [i, v] : changes)
        values[i] = v;
    std::u16string body;
    for (int i = 0; i < 21; ++i)
        body += Element(kNames[i], values[i]);
    // The extra text comes after the 21 elements but inside the root, so an element added there is
    // a later duplicate of one already written.
    return u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><" + root + u">" + body + extra + u"</" + root + u">";
}

// Re-reads a built text with Xerces-C itself, as UTF-16 bytes that carry
// their own declaration, and checks the document's structure.
class CRawXercesReader {
public:
    CRawXercesReader() { xc::XMLPlatformUtils::Initialize(); }

    xc::DOMDocument* Parse(const CString& strXml)
    {
        m_parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        m_parser.setLoadExternalDTD(false);
        // The source takes a size in bytes, and a UTF-16 code unit has two. The final false leaves
        // the buffer with strXml, which must therefore live until parse returns.
        xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(strXml.GetString()),
                                     static_cast<XMLSize_t>(strXml.GetLength()) * 2, u"built", false);
        m_parser.parse(source);
        // Null means the parser counted at least one error. The document belongs to the parser, so
        // it can be used only as long as this reader lives.
        return m_parser.getErrorCount() == 0 ? m_parser.getDocument() : nullptr;
    }

private:
    xc::XercesDOMParser m_parser;
};

std::u16string Str(const XMLCh* p)
{
    return p ? std::u16string(p) : std::u16string();
}

// A document that hands every call on to a real one and keeps the
// processing instructions asked of it. It lives on the stack: the last
// Release does not delete it.
class CInstructionRecorder : public IXMLDOMDocument {
public:
    // Pairs of target and data, in the order of the calls.
    std::vector<std::pair<std::u16string, std::u16string>> m_arrInstructions;

    explicit CInstructionRecorder(CComPtr<IXMLDOMDocument> spReal) : m_spReal(std::move(spReal)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // All three interfaces get this object, not the real document; otherwise a caller that
        // asks for another interface would go past the recorder. Any other id is refused with a
        // null pointer, as COM requires.
        if (riid != IID_IUnknown && riid != IID_IXMLDOMNode && riid != IID_IXMLDOMDocument)
            return E_NOINTERFACE;
        *ppv = static_cast<IXMLDOMDocument*>(this);
        return S_OK;
    }
    // The numbers are constants and nothing is counted, so the recorder has to outlive every
    // pointer handed out.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override
    {
        // Nodes are created by the real document, so they must be appended to that same document
        // as well.
        return m_spReal->appendChild(newChild, outNewChild);
    }
    HRESULT get_xml(BSTR* xmlString) override { return m_spReal->get_xml(xmlString); }
    HRESULT createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) override
    {
        // Recorded before the call is passed on, so an instruction is kept even if creating it
        // fails.
        m_arrInstructions.emplace_back(Text(target), Text(data));
        return m_spReal->createProcessingInstruction(target, data, pi);
    }
    HRESULT createElement(BSTR tagName, IXMLDOMElement** element) override
    {
        return m_spReal->createElement(tagName, element);
    }
    HRESULT loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) override
    {
        return m_spReal->loadXML(bstrXML, isSuccessful);
    }
    HRESULT get_documentElement(IXMLDOMElement** DOMElement) override
    {
        return m_spReal->get_documentElement(DOMElement);
    }

private:
    // A BSTR knows its own length, so taking that keeps a NUL inside the text; a null BSTR counts
    // as empty.
    static std::u16string Text(BSTR bstr) { return bstr ? std::u16string(bstr, SysStringLen(bstr)) : std::u16string(); }

    CComPtr<IXMLDOMDocument> m_spReal;
};

// The one the document class hands out while a test has put it in place.
CInstructionRecorder* g_pRecorder = nullptr;

HRESULT CreateRecorder(REFIID riid, LPVOID* ppv)
{
    // The class registration takes a plain function, which cannot carry an object along, so the
    // recorder comes from the global. With none in place, creation fails.
    return g_pRecorder ? g_pRecorder->QueryInterface(riid, ppv) : E_FAIL;
}

// The fields one document reader case sets, as a record to compare with.
TongGaoData Sentinel()
{
    // Readers that must fail are given this record. None of its fields is at its default, so both
    // a reset and a partial reading would show.
    TongGaoData data = FullRecord();
    data.strTongGaoTitle = u"untouched";
    return data;
}

}  // namespace

TEST(TongGaoXml, DefaultDocumentHasTheDeclarationRootAndTwentyOneElements)
{
    CString strXml;
    ASSERT_EQ(S_OK, BuildTongGaoXml(TongGaoData(), strXml));
    // Position 0 means the text begins this way, with no byte order mark or line break before or
    // between the parts. The blank before "?>" belongs to the instruction's own data.
    EXPECT_EQ(0, strXml.Find(u"<?xml version=\"1.0\" encoding=\"UTF-16\" ?><TongGaoData><guidID "));

    CRawXercesReader reader;
    xc::DOMDocument* pDoc = reader.Parse(strXml);
    ASSERT_NE(nullptr, pDoc) << strXml.ToUtf8();
    EXPECT_EQ(u"1.0", Str(pDoc->getXmlVersion()));
    EXPECT_EQ(u"UTF-16", Str(pDoc->getXmlEncoding()));
    // The declaration is not a node of the parsed document: the root is all there is.
    ASSERT_EQ(pDoc->getFirstChild(), pDoc->getLastChild());
    const xc::DOMElement* pRoot = pDoc->getDocumentElement();
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ(u"TongGaoData", Str(pRoot->getTagName()));
    // The root has no attributes, so the record's data is in the child elements alone.
    EXPECT_EQ(0u, pRoot->getAttributes()->getLength());

    int i = 0;
    for (const xc::DOMNode* pChild = pRoot->getFirstChild(); pChild; pChild = pChild->getNextSibling(), ++i) {
        // Stops before i can run past the two tables if the document has too many elements; the
        // check after the loop finds too few.
        ASSERT_LT(i, 21);
        ASSERT_EQ(xc::DOMNode::ELEMENT_NODE, pChild->getNodeType()) << "no text between the elements";
        EXPECT_EQ(kNames[i], Str(pChild->getNodeName()));
        EXPECT_FALSE(pChild->hasChildNodes());
        const xc::DOMNamedNodeMap* pAttrs = pChild->getAttributes();
        // Fatal, because the next lines look at item 0, which must exist.
        ASSERT_EQ(1u, pAttrs->getLength()) << CString(kNames[i]).ToUtf8();
        EXPECT_EQ(u"Value", Str(pAttrs->item(0)->getNodeName()));
        EXPECT_EQ(kDefaultValues[i], Str(pAttrs->item(0)->getNodeValue())) << CString(kNames[i]).ToUtf8();
    }
    EXPECT_EQ(21, i);

    TongGaoData back;
    ASSERT_EQ(S_OK, ParseTongGaoXml(back, strXml));
    ExpectSameRecord(TongGaoData(), back);
}

TEST(TongGaoXml, TheDeclarationIsTheInstructionXmlWithVersionAndEncodingBetweenBlanks)
{
    // A failed ASSERT returns from the test at once, so putting things back is left to a
    // destructor, which runs on every way out.
    struct SReregister {
        ~SReregister()
        {
            g_pRecorder = nullptr;
            MsXmlRegisterServer();
        }
    } reregister;
    CComPtr<IXMLDOMDocument> spReal;
    // The real document has to be made first: once CreateRecorder is registered, the same call
    // would hand out the recorder.
    ASSERT_EQ(S_OK, CreateXmlDocument(spReal));
    CInstructionRecorder recorder(spReal);
    g_pRecorder = &recorder;
    // From here on a document made through this class is the recorder, so BuildTongGaoXml writes
    // through it without knowing.
    ASSERT_EQ(S_OK, CoRegisterInprocClass(CLSID_DOMDocument, u"MSXML.domdocument", &CreateRecorder));

    CString strXml;
    ASSERT_EQ(S_OK, BuildTongGaoXml(TongGaoData(), strXml));
    ASSERT_EQ(1u, recorder.m_arrInstructions.size());
    EXPECT_EQ(u"xml", recorder.m_arrInstructions[0].first);
    const std::u16string data = recorder.m_arrInstructions[0].second;
    EXPECT_EQ(u" version=\"1.0\" encoding=\"UTF-16\" ", data);
    // The count pins the blanks: one in front, 13 characters for the version, one between, 17 for
    // the encoding and one at the end make 33.
    EXPECT_EQ(33u, data.size());
    EXPECT_EQ(0, strXml.Find(u"<?xml version=\"1.0\" encoding=\"UTF-16\" ?><TongGaoData>"));
}

TEST(TongGaoXml, CharactersXmlCannotCarryInAStringFieldComeBackAsReplacementCharacters)
{
    struct Case {
        const char* pszWhat;
        // A pointer to the member lets each case change one text field while the test body stays
        // the same.
        CString TongGaoData::*pField;
        std::u16string text;
        std::u16string back;
    };
    // Each code unit that XML cannot carry becomes one U+FFFD, so lengths do not change, and only
    // a complete surrogate pair stays. The literals are split after \x01 because the B would
    // otherwise be read as another hex digit. The text with NUL gives its length, 5, since it
    // would otherwise end at the NUL.
    const Case cases[] = {
        {"a control character in the title", &TongGaoData::strTongGaoTitle,
         u"A\x01"
         u"B",
         u"A\xFFFD"
         u"B"},
        {"NUL, ESC and US", &TongGaoData::strWhat, std::u16string(u"x\0y\x1B\x1F", 5), u"x\xFFFDy\xFFFD\xFFFD"},
        {"a lone high surrogate", &TongGaoData::strWhere, u"\xD83D.", u"\xFFFD."},
        {"a lone low surrogate", &TongGaoData::strWho, u".\xDE00", u".\xFFFD"},
        {"a surrogate pair stays", &TongGaoData::strWhy, u"\xD83D\xDE00", u"\xD83D\xDE00"},
        {"U+FFFE and U+FFFF", &TongGaoData::strReporter, u"\xFFFE|\xFFFF", u"\xFFFD|\xFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        TongGaoData data = FullRecord();
        data.*c.pField = CString(c.text);
        CString strXml;
        ASSERT_EQ(S_OK, BuildTongGaoXml(data, strXml));
        CRawXercesReader reader;
        EXPECT_NE(nullptr, reader.Parse(strXml)) << "the document stays well-formed";

        TongGaoData back;
        ASSERT_EQ(S_OK, ParseTongGaoXml(back, strXml));
        // Expected is the full record with just the one field replaced, so damage to any other
        // field fails the case too.
        TongGaoData expected = FullRecord();
        expected.*c.pField = CString(c.back);
        ExpectSameRecord(expected, back);
    }
}

TEST(TongGaoXml, FullRecordRoundTrips)
{
    const TongGaoData data = FullRecord();
    CString strXml;
    ASSERT_EQ(S_OK, BuildTongGaoXml(data, strXml));
    EXPECT_EQ(CString(u"市长 & <记者> \"会见\" 'A'"), data.strTongGaoTitle) << "the caller's record is not changed";
    EXPECT_NE(-1, strXml.Find(u"Value=\"ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB\""));
    // The unsigned field is written through a signed number, so 0xFFFFFFFF appears as -1 and has
    // to be read back to the same bits.
    EXPECT_NE(-1, strXml.Find(u"<dwChildTaskType Value=\"-1\"/>"));
    EXPECT_NE(-1, strXml.Find(u"<enumIngsetStatus Value=\"-2147483648\"/>"));
    // The year has no leading zero, and the reader must still take it as the year 100.
    EXPECT_NE(-1, strXml.Find(u"<odtCreateTime Value=\"100-01-01 00:00:01\"/>"));
    EXPECT_NE(-1, strXml.Find(u"&amp;")) << "markup is escaped";
    EXPECT_NE(-1, strXml.Find(u"&lt;"));
    EXPECT_NE(-1, strXml.Find(u"&quot;"));

    CRawXercesReader reader;
    EXPECT_NE(nullptr, reader.Parse(strXml)) << "a well-formed UTF-16 document";

    // One text is read under several locales, among them a German one with a decimal comma, and
    // must give the same record each time.
    for (const char* pszLocale : {"zh_CN.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        const CScopedLocale locale(pszLocale);
        SCOPED_TRACE(pszLocale);
        TongGaoData back;
        ASSERT_EQ(S_OK, ParseTongGaoXml(back, strXml));
        ExpectSameRecord(data, back);
    }
}

TEST(TongGaoXml, InvalidAndNullDatesComeBackInvalid)
{
    TongGaoData data;
    data.odtCreateTime = {12.5, DateTimeValue::invalid};
    data.odtWhen = {12.5, DateTimeValue::null};
    CString strXml;
    ASSERT_EQ(S_OK, BuildTongGaoXml(data, strXml));
    // The two statuses leave different texts, the error text and an empty one, but the reader
    // takes both as invalid with 0.0. The difference between null and invalid, and the 12.5, are
    // lost on the way.
    EXPECT_NE(-1, strXml.Find(u"<odtCreateTime Value=\"Invalid DateTime\"/>"));
    EXPECT_NE(-1, strXml.Find(u"<odtWhen Value=\"\"/>"));
    TongGaoData back;
    ASSERT_EQ(S_OK, ParseTongGaoXml(back, strXml));
    for (const DateTimeValue* p : {&back.odtCreateTime, &back.odtWhen}) {
        EXPECT_EQ(DateTimeValue::invalid, p->status);
        EXPECT_EQ(0.0, p->date);
    }
}

TEST(TongGaoXml, ReaderCases)
{
    const TongGaoData full = FullRecord();
    std::u16string fullBody;
    {
        CString strXml;
        ASSERT_EQ(S_OK, BuildTongGaoXml(full, strXml));
        // Cuts out the 21 elements without the declaration and the root, so that they can be
        // wrapped in other ways below.
        const int nStart = strXml.Find(u"<guidID");
        const int nEnd = strXml.Find(u"</TongGaoData>");
        fullBody = strXml.Mid(nStart, nEnd - nStart).Str();
    }
    auto reversed = [&] {
        std::u16string body;
        std::u16string rest = fullBody;
        while (!rest.empty()) {
            // Each element ends with "/>" and none of the record's values contains it; the 2 takes
            // the mark along with the element.
            const size_t nEnd = rest.find(u"/>") + 2;
            // Putting each element in front of those already taken turns the order round.
            body = rest.substr(0, nEnd) + body;
            rest = rest.substr(nEnd);
        }
        return body;
    };
    auto nested = [&] {
        std::u16string body;
        std::u16string rest = fullBody;
        while (!rest.empty()) {
            const size_t nEnd = rest.find(u"/>") + 2;
            body += u"<group>" + rest.substr(0, nEnd) + u"</group>";
            rest = rest.substr(nEnd);
        }
        return body;
    };
    struct SWhole {
        const char* pszWhat;
        std::u16string text;
    };
    // The reader goes by element names below the root: the root's own name, the order, the depth
    // and unknown neighbours make no difference, nor does a missing declaration.
    const SWhole wholes[] = {
        {"another root name", u"<Other>" + fullBody + u"</Other>"},
        {"another order", u"<TongGaoData>" + reversed() + u"</TongGaoData>"},
        {"one level deeper", u"<TongGaoData>" + nested() + u"</TongGaoData>"},
        {"no declaration, other elements around",
         u"<TongGaoData><unknown Value=\"x\"/>" + fullBody + u"<more/></TongGaoData>"},
    };
    for (const auto& c : wholes) {
        TongGaoData data;
        ASSERT_EQ(S_OK, ParseTongGaoXml(data, CString(c.text))) << c.pszWhat;
        ExpectSameRecord(full, data);
    }

    // A missing element leaves its field as it was and reads all others.
    {
        std::u16string body = fullBody;
        const size_t nStart = body.find(u"<strReporter");
        // The length runs from the start of the element past its closing mark, so exactly one
        // element goes and the text stays well-formed.
        body.erase(nStart, body.find(u"/>", nStart) + 2 - nStart);
        TongGaoData data;
        // Differs from the name in the full record, so it is clear whether the field was left
        // alone or read.
        data.strReporter = u"kept";
        ASSERT_EQ(S_OK, ParseTongGaoXml(data, CString(u"<TongGaoData>" + body + u"</TongGaoData>")));
        TongGaoData expected = full;
        expected.strReporter = u"kept";
        ExpectSameRecord(expected, data);
    }
}

TEST(TongGaoXml, ValueTextCases)
{
    struct Case {
        const char* pszWhat;
        std::u16string text;
        // A plain function pointer is enough, since the checks capture nothing and work only on
        // the record they are given.
        void (*check)(const TongGaoData&);
    };
    // Numbers are read as far as they go: "7abc" is 7, an empty text is 0, and leading white space
    // and a sign are accepted, so " \t+12x" is 12. The text "-1" in the unsigned field gives
    // 4294967295. With two strWhere elements the earlier one counts, and a GUID in braces is no
    // GUID here.
    const Case cases[] = {
        {"first of two strWhere wins", Document(u"TongGaoData", {{4, u"first"}}, Element(u"strWhere", u"second")),
         [](const TongGaoData& d) { EXPECT_EQ(CString(u"first"), d.strWhere); }},
        {"lower-case GUID", Document(u"TongGaoData", {{0, u"abcdefab-0123-4567-89ab-cdefabcdef01"}}),
         [](const TongGaoData& d) {
             EXPECT_EQ(CString(u"ABCDEFAB-0123-4567-89AB-CDEFABCDEF01"), GuidToText(d.guidID));
         }},
        {"GUID in braces", Document(u"TongGaoData", {{0, u"{ABCDEFAB-0123-4567-89AB-CDEFABCDEF01}"}}),
         [](const TongGaoData& d) { EXPECT_EQ(GUID_NULL, d.guidID); }},
        {"child task type -1", Document(u"TongGaoData", {{15, u"-1"}}),
         [](const TongGaoData& d) { EXPECT_EQ(4294967295u, d.dwChildTaskType); }},
        {"status 7abc", Document(u"TongGaoData", {{16, u"7abc"}}),
         [](const TongGaoData& d) { EXPECT_EQ(7, d.enumIngsetStatus); }},
        {"empty status", Document(u"TongGaoData", {{17, u""}}),
         [](const TongGaoData& d) { EXPECT_EQ(0, d.enumEidtStatus); }},
        {"blanks and a sign", Document(u"TongGaoData", {{18, u" \t+12x"}, {19, u"\n-3"}}),
         [](const TongGaoData& d) {
             EXPECT_EQ(12, d.enumPackStatus);
             EXPECT_EQ(-3, d.enumBroadStatus);
         }},
        {"Invalid DateTime", Document(u"TongGaoData", {{3, u"Invalid DateTime"}}),
         [](const TongGaoData& d) {
             EXPECT_EQ(DateTimeValue::invalid, d.odtCreateTime.status);
             EXPECT_EQ(0.0, d.odtCreateTime.date);
         }},
        {"a date with a time", Document(u"TongGaoData", {{8, u"2007-07-23 08:05:09"}}),
         [](const TongGaoData& d) {
             EXPECT_EQ(DateTimeValue::valid, d.odtWhen.status);
             EXPECT_EQ(CString(u"2007/07/23-08:05:09"), DateTimeToText(d.odtWhen, u"%Y/%m/%d-%H:%M:%S"));
         }},
        {"markup escaped in the text", Document(u"TongGaoData", {{1, u"&amp;&lt;&gt;&quot;&#x4E2D;"}}),
         [](const TongGaoData& d) { EXPECT_EQ(CString(u"&<>\"中"), d.strTongGaoTitle); }},
    };
    for (const auto& c : cases) {
        TongGaoData data;
        ASSERT_EQ(S_OK, ParseTongGaoXml(data, CString(c.text))) << c.pszWhat;
        SCOPED_TRACE(c.pszWhat);
        c.check(data);
    }

    // Read back and written again: the GUID in upper case, -1 as "-1".
    TongGaoData data;
    ASSERT_EQ(S_OK,
              ParseTongGaoXml(data, CString(Document(u"TongGaoData",
                                                     {{0, u"abcdefab-0123-4567-89ab-cdefabcdef01"}, {15, u"-1"}}))));
    CString strXml;
    ASSERT_EQ(S_OK, BuildTongGaoXml(data, strXml));
    EXPECT_NE(-1, strXml.Find(u"<guidID Value=\"ABCDEFAB-0123-4567-89AB-CDEFABCDEF01\"/>"));
    EXPECT_NE(-1, strXml.Find(u"<dwChildTaskType Value=\"-1\"/>"));
}

TEST(TongGaoXml, ElementWithoutValueKeepsTheFieldAndReadingGoesOn)
{
    // The title comes before strWhere in the document and enumCatalogStatus after it, so the two
    // changes show that reading works on both sides of the gap.
    std::u16string text = Document(u"TongGaoData", {{1, u"read"}, {20, u"9"}});
    const size_t nStart = text.find(u"<strWhere");
    // The element stays in the document with another attribute in place of Value, which is not the
    // same as an empty Value.
    text.replace(nStart, text.find(u"/>", nStart) + 2 - nStart, u"<strWhere other=\"x\"/>");
    TongGaoData data;
    data.strWhere = u"kept";
    ASSERT_EQ(S_OK, ParseTongGaoXml(data, CString(text)));
    EXPECT_EQ(CString(u"kept"), data.strWhere);
    EXPECT_EQ(CString(u"read"), data.strTongGaoTitle);
    EXPECT_EQ(9, data.enumCatalogStatus) << "fields after it are read too";
}

TEST(TongGaoXml, IntegerTextsOutsideThe32BitRangeSaturate)
{
    struct Case {
        const char16_t* psz;
        LONG n;
    };
    // One step past either end stops at that end instead of wrapping round: 2147483648 gives
    // 2147483647. Leading zeros do not count towards the size, so 22 digits can still be 42, and
    // text after the digits does not undo the limit. Where there is no digit to begin with, the
    // result is 0.
    const Case cases[] = {
        {u"2147483647", INT32_MAX},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", INT32_MAX},
        {u"-2147483649", INT32_MIN},
        {u"4294967295", INT32_MAX},
        {u"99999999999999999999999", INT32_MAX},
        {u"-99999999999999999999999x", INT32_MIN},
        {u"00000000000000000000042", 42},
        {u"", 0},
        {u"-", 0},
        {u"x1", 0},
        {u"\xFF11", 0},  // a full-width digit is no decimal digit here
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.n, TongGaoTextToInt(c.psz)) << CString(c.psz).ToUtf8();

    TongGaoData data;
    ASSERT_EQ(S_OK,
              ParseTongGaoXml(data, CString(Document(u"TongGaoData", {{15, u"4294967296"}, {16, u"-9999999999"}}))));
    // The unsigned field is held to the signed range as well: 4294967296 gives 2147483647, where
    // dropping the high bits would give 0. A value above that can be stored only through a
    // negative text such as "-1".
    EXPECT_EQ(0x7FFFFFFFu, data.dwChildTaskType);
    EXPECT_EQ(INT32_MIN, data.enumIngsetStatus);
}

TEST(TongGaoXml, TextsThatAreNotWellFormedChangeNothing)
{
    const std::u16string good = Document(u"TongGaoData", {{1, u"should not be read"}});
    // The same document without its declaration, starting at the root tag.
    const std::u16string body = good.substr(good.find(u"<TongGaoData>"));
    struct Case {
        const char* pszWhat;
        std::u16string text;
    };
    // The end tag of the root has 14 characters, so cutting 14 leaves the root open or makes room
    // for another end tag. XML itself knows only five named entities, which is why "&nbsp;" fails
    // without a declaration, and it allows its own declaration only at the very start, so one
    // blank in front spoils a good text.
    const Case cases[] = {
        {"empty text", u""},
        {"white space", u" \r\n"},
        {"plain text", u"通稿"},
        {"second root element", good + u"<TongGaoData/>"},
        {"stray ampersand", Document(u"TongGaoData", {{1, u"a & b"}})},
        {"less-than in a value", Document(u"TongGaoData", {{1, u"a < b"}})},
        {"unclosed tag", good.substr(0, good.size() - 14)},
        {"unclosed element", Document(u"TongGaoData", {}, u"<strWhere Value=\"x\">")},
        {"text after the root", good + u"tail"},
        {"mismatched end tag", body.substr(0, body.size() - 14) + u"</Other>"},
        {"unquoted value", u"<TongGaoData><strWhere Value=x/></TongGaoData>"},
        {"duplicate attribute", u"<TongGaoData><strWhere Value=\"a\" Value=\"b\"/></TongGaoData>"},
        {"undeclared entity", Document(u"TongGaoData", {{1, u"&nbsp;"}})},
        {"control character", Document(u"TongGaoData", {{1, std::u16string(1, u'\x02')}})},
        {"declaration after a blank", u" " + good},
    };
    for (const auto& c : cases) {
        TongGaoData data = Sentinel();
        // A text that cannot be parsed always gives -1 here, unlike the COM error codes returned
        // when no document can be made.
        EXPECT_EQ(-1, ParseTongGaoXml(data, CString(c.text))) << c.pszWhat;
        ExpectSameRecord(Sentinel(), data);
    }
}

TEST(TongGaoXml, WithoutTheDomClassBothOperationsFailAndTouchNothing)
{
    struct SReregister {
        ~SReregister() { MsXmlRegisterServer(); }
    } reregister;

    const CString strGood(Document(u"TongGaoData", {{1, u"should not be read"}}));
    struct Case {
        const char* pszWhat;
        void (*setUp)();
        HRESULT hr;
    };
    // Creation can fail at two stages. In the first case the ProgID is unknown; in the second it
    // is registered again with a null create function, so the name is found but nothing can be
    // made. Each has its own error code, which both operations must hand on unchanged.
    const Case cases[] = {
        {"ProgID not registered", [] { MsXmlUnregisterServer(); }, CO_E_CLASSSTRING},
        {"ProgID without a server",
         [] {
             MsXmlUnregisterServer();
             CoRegisterInprocClass(CLSID_DOMDocument, u"MSXML.domdocument", nullptr);
         },
         REGDB_E_CLASSNOTREG},
    };
    for (const auto& c : cases) {
        c.setUp();
        // Existing text shows whether a failed build clears or overwrites the caller's string.
        CString strXml = u"prior content";
        EXPECT_EQ(c.hr, BuildTongGaoXml(FullRecord(), strXml)) << c.pszWhat;
        EXPECT_EQ(CString(u"prior content"), strXml);
        TongGaoData data = Sentinel();
        EXPECT_EQ(c.hr, ParseTongGaoXml(data, strGood)) << c.pszWhat;
        ExpectSameRecord(Sentinel(), data);
        // Brings the class back before the next case changes it, and lets the build after the loop
        // show that things work again.
        MsXmlRegisterServer();
    }
    CString strXml;
    EXPECT_EQ(S_OK, BuildTongGaoXml(TongGaoData(), strXml));
}

TEST(TongGaoXml, ExternalEntitiesNeverReachAField)
{
    // An array and not a pointer to a literal, because mkstemp writes the real name over the X's.
    char szPath[] = "/tmp/tg_tonggao_secretXXXXXX";
    const int fd = mkstemp(szPath);
    ASSERT_GE(fd, 0);
    const std::string secret = "SECRET-FROM-A-LOCAL-FILE";
    ASSERT_EQ(static_cast<ssize_t>(secret.size()), write(fd, secret.data(), secret.size()));
    close(fd);
    const std::u16string path = CString::FromUtf8(szPath).Str();
    // Declares two entities: leak stands for the content of the file, and inner is an ordinary one
    // whose text refers to leak, so the file would be reached by a detour.
    const std::u16string doctype =
        u"<!DOCTYPE TongGaoData [<!ENTITY leak SYSTEM \"file://" + path + u"\"><!ENTITY inner \"&leak;\">]>";
    auto body = [](const std::u16string& title, const std::u16string& extra) {
        return u"<TongGaoData>" + Element(u"strTongGaoTitle", title) + extra + u"</TongGaoData>";
    };
    // The file is named in four ways: straight from an attribute, through the inner entity, in
    // element content and between elements, and as the external DTD.
    const std::u16string texts[] = {
        doctype + body(u"&leak;", u""),
        doctype + body(u"&inner;", u""),
        doctype + body(u"t", u"<strWhere Value=\"w\">&leak;</strWhere>&leak;"),
        u"<!DOCTYPE TongGaoData SYSTEM \"file://" + path + u"\">" + body(u"t", u""),
    };
    for (const auto& text : texts) {
        TongGaoData data;
        const HRESULT hr = ParseTongGaoXml(data, CString(text));
        // Either outcome is accepted, a refused text or one read without the file; what counts is
        // the content of the record afterwards.
        EXPECT_TRUE(hr == S_OK || hr == -1);
        CString strXml;
        // Writing the record out puts all its fields into one text, so a single search covers them
        // all.
        ASSERT_EQ(S_OK, BuildTongGaoXml(data, strXml));
        EXPECT_EQ(std::string::npos, strXml.ToUtf8().find(secret)) << strXml.ToUtf8();
    }
    std::remove(szPath);
}

TEST(TongGaoXml, NestedEntityExpansionIsStoppedQuickly)
{
    // Each entity from a1 to a9 consists of ten references to the one before. Fully expanded, a9
    // would be a thousand million copies of "lol", about three thousand million characters, from a
    // text of well under two thousand.
    std::u16string laughs = u"<!DOCTYPE TongGaoData [<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        // The name is made from a single digit character, so this way of building it works up to
        // a9.
        laughs += u"<!ENTITY a" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u" \"";
        for (int k = 0; k < 10; ++k)
            laughs += u"&a" + std::u16string(1, static_cast<char16_t>(u'0' + i - 1)) + u";";
        laughs += u"\">";
    }
    laughs += u"]><TongGaoData><strTongGaoTitle Value=\"&a9;\"/></TongGaoData>";
    TongGaoData data = Sentinel();
    // A steady clock does not jump when the system time is set, so the limit measures only the
    // time spent reading.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, ParseTongGaoXml(data, CString(laughs)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ExpectSameRecord(Sentinel(), data);
}

TEST(TongGaoXml, HelperOperationsCreateWriteAndRead)
{
    CComPtr<IXMLDOMDocument> spDoc;
    ASSERT_EQ(S_OK, CreateXmlDocument(spDoc));
    ASSERT_TRUE(spDoc);

    // Written without a declaration: the root and its 21 elements only.
    ASSERT_EQ(S_OK, WriteTongGaoElements(spDoc, FullRecord()));
    CComPtr<IXMLDOMElement> spRoot;
    ASSERT_EQ(S_OK, spDoc->get_documentElement(&spRoot));
    ASSERT_TRUE(spRoot);
    CComBSTR bstrXml;
    ASSERT_EQ(S_OK, spDoc->get_xml(&bstrXml));
    const CString strXml = bstrXml.ToString();
    EXPECT_EQ(-1, strXml.Find(u"<?xml"));
    EXPECT_EQ(0, strXml.Find(u"<TongGaoData><guidID Value=\"ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB\"/>"));

    TongGaoData back;
    // Reading starts from an element, not from the document, so the root has to be fetched first.
    ASSERT_EQ(S_OK, ReadTongGaoElements(back, spRoot));
    ExpectSameRecord(FullRecord(), back);

    // A null document or root is answered with E_POINTER, and the failed read leaves the record as
    // it was, which the last check confirms.
    EXPECT_EQ(E_POINTER, WriteTongGaoElements(nullptr, TongGaoData()));
    EXPECT_EQ(E_POINTER, ReadTongGaoElements(back, nullptr));
    ExpectSameRecord(FullRecord(), back);
}

TEST(TongGaoXml, FailedCreationEmptiesTheHolder)
{
    struct SReregister {
        ~SReregister() { MsXmlRegisterServer(); }
    } reregister;
    CComPtr<IXMLDOMDocument> spDoc;
    // The holder is filled first, so finding it empty at the end proves that the failed call
    // cleared it and did not leave the old document in place.
    ASSERT_EQ(S_OK, CreateXmlDocument(spDoc));
    ASSERT_TRUE(spDoc);
    MsXmlUnregisterServer();
    EXPECT_EQ(CO_E_CLASSSTRING, CreateXmlDocument(spDoc));
    EXPECT_FALSE(spDoc);
}
