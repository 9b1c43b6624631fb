/*
 * Exercises the XML document object through its COM interfaces: what it parses and refuses, how it
 * builds and changes trees, and what text it writes. The small helpers at the top create a
 * document, load text, and read back the root, an element or an attribute, and most tests run on
 * them. Many checks go in a circle, writing a tree out and loading the text into a second
 * document. The later tests cover hostile input, namely external entities and runaway expansion,
 * and loading on several threads at once.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Com.h"
#include "platform/ComVariant.h"
#include "platform/MsXml.h"

namespace {

CComPtr<IXMLDOMDocument> NewDocument()
{
    CComPtr<IXMLDOMDocument> spDoc;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one. The pointer stays null if creation fails.
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                                     reinterpret_cast<LPVOID*>(&spDoc)));
    return spDoc;
}

bool Load(IXMLDOMDocument* pDoc, const std::u16string& text, HRESULT* phr = nullptr)
{
    // Starts as true, so a load that fails must actively write the false; a call that left the
    // flag alone would be caught by the check below.
    VARIANT_BOOL b = VARIANT_TRUE;
    const HRESULT hr = pDoc->loadXML(CComBSTR(CString(text)), &b);
    if (phr)
        *phr = hr;
    // The two ways of reporting must agree: S_OK goes with a true flag, and any other result with
    // a false one.
    EXPECT_EQ(hr == S_OK, b == VARIANT_TRUE);
    return b == VARIANT_TRUE;
}

CString Xml(IXMLDOMNode* pNode)
{
    CComBSTR bstr;
    EXPECT_EQ(S_OK, pNode->get_xml(&bstr));
    return bstr.ToString();
}

CComPtr<IXMLDOMElement> Root(IXMLDOMDocument* pDoc)
{
    CComPtr<IXMLDOMElement> spRoot;
    // The result is not checked because a document without a root is a valid case: the pointer
    // stays null and callers test for that.
    pDoc->get_documentElement(&spRoot);
    return spRoot;
}

// The attribute's text, or "<null>" when the element has none.
CString Attribute(IXMLDOMElement* pElement, LPCOLESTR pszName)
{
    CComVariant var;
    const HRESULT hr = pElement->getAttribute(CComBSTR(pszName), &var);
    // A missing attribute is told from an empty one by the type: VT_NULL with S_FALSE means
    // missing, while an empty text is a VT_BSTR with S_OK.
    if (var.vt == VT_NULL) {
        EXPECT_EQ(S_FALSE, hr);
        return u"<null>";
    }
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(VT_BSTR, var.vt);
    // The length comes from the string object and not from a search for a terminator, so a
    // character 0 inside the text would not cut it short.
    return CString(var.bstrVal, static_cast<int>(SysStringLen(var.bstrVal)));
}

// Returns the element at the given place, counted from 0 among the matches below pRoot, or null
// when there are fewer. Callers rely on that null to check that an element is absent.
CComPtr<IXMLDOMElement> First(IXMLDOMElement* pRoot, LPCOLESTR pszName, LONG index = 0)
{
    CComPtr<IXMLDOMNodeList> spList;
    EXPECT_EQ(S_OK, pRoot->getElementsByTagName(CComBSTR(pszName), &spList));
    CComPtr<IXMLDOMNode> spNode;
    CComPtr<IXMLDOMElement> spElement;
    if (spList && spList->get_item(index, &spNode) == S_OK)
        spNode.QueryInterface(IID_IXMLDOMElement, &spElement);
    return spElement;
}

// The largest resident size of the process so far, in kilobytes on Linux. It never falls, so only
// the growth between two readings says something.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::u16string Repeat(std::u16string_view part, int n)
{
    std::u16string s;
    for (int i = 0; i < n; ++i)
        s += part;
    return s;
}

}  // namespace

TEST(MsXml, LoadAcceptsExactlyTheWellFormedTexts)
{
    struct Case {
        const char* pszWhat;
        std::u16string text;
        bool bWellFormed;
    };
    // Each text differs from a good document in one respect. The "embedded terminator" case gives
    // its length, 9, because a plain literal would end at the zero after four characters and look
    // like a good document.
    const Case cases[] = {
        {"single empty root", u"<a/>", true},
        {"declaration, comments, PI, CDATA",
         u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!--c--><a><![CDATA[<&>]]><?p d?></a><!--e-->", true},
        {"declaration naming another encoding", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true},
        {"internal subset with entity", u"<!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\">&e;</a>", true},
        {"white space around the root", u"\r\n <a/> \n", true},
        {"byte order mark", u"\xFEFF<a/>", true},
        {"character references", u"<a v=\"&#x41;&#66;\">&#x10000;</a>", true},
        {"surrogate pair", u"<a>\xD83D\xDE00</a>", true},
        {"empty text", u"", false},
        {"white space only", u"  \n", false},
        {"second root element", u"<a/><b/>", false},
        {"stray ampersand", u"<a>&</a>", false},
        {"stray ampersand in attribute", u"<a v=\"&\"/>", false},
        {"unclosed tag", u"<a><b></a>", false},
        {"unclosed root", u"<a>", false},
        {"text after root", u"<a/>x", false},
        {"text before root", u"x<a/>", false},
        {"mismatched end tag", u"<a></b>", false},
        {"duplicate attribute", u"<a v=\"1\" v=\"2\"/>", false},
        {"unquoted attribute", u"<a v=1/>", false},
        {"less-than in attribute", u"<a v=\"<\"/>", false},
        {"undeclared entity", u"<a>&nope;</a>", false},
        {"declaration not first", u" <?xml version=\"1.0\"?><a/>", false},
        {"declaration inside", u"<a><?xml version=\"1.0\"?></a>", false},
        {"double hyphen in comment", u"<a><!-- x -- y --></a>", false},
        {"CDATA end in text", u"<a>]]></a>", false},
        {"name starting with a digit", u"<1a/>", false},
        {"control character", u"<a>\x01</a>", false},
        {"character reference to nothing allowed", u"<a>&#1;</a>", false},
        {"unpaired surrogate", u"<a>\xD800</a>", false},
        {"U+FFFE", u"<a>\xFFFE</a>", false},
        {"embedded terminator", std::u16string(u"<a/>\0<b/>", 9), false},
        {"plain text", u"TongGaoData", false},
        {"XML 1.1 declaration", u"<?xml version=\"1.1\"?><a/>", false},
        {"XML 1.1 reference to a control character", u"<?xml version=\"1.1\"?><a v=\"&#1;\">&#2;</a>", false},
    };
    // Every text gets a fresh document, so the content of one case cannot influence the next.
    for (const auto& c : cases) {
        CComPtr<IXMLDOMDocument> spDoc = NewDocument();
        EXPECT_EQ(c.bWellFormed, Load(spDoc, c.text)) << c.pszWhat;
    }
}

TEST(MsXml, FailedLoadKeepsTheContentAndSuccessReplacesIt)
{
    CComPtr<IXMLDOMDocument> spDoc = NewDocument();
    CComPtr<IXMLDOMElement> spNone;
    // A new document has no root: the call succeeds in form with S_FALSE and leaves the pointer
    // null.
    EXPECT_EQ(S_FALSE, spDoc->get_documentElement(&spNone));
    EXPECT_FALSE(spNone);

    ASSERT_TRUE(Load(spDoc, u"<first v=\"1\"/>"));
    CComPtr<IXMLDOMElement> spFirst = Root(spDoc);
    HRESULT hr = S_OK;
    EXPECT_FALSE(Load(spDoc, u"<broken>", &hr));
    // A parse error is reported as S_FALSE, which SUCCEEDED() counts as success, so callers have
    // to compare with S_OK or look at the flag.
    EXPECT_EQ(S_FALSE, hr);
    // The failed text must not have cleared or partly replaced the tree that was loaded before.
    EXPECT_EQ(CString(u"<first v=\"1\"/>"), Xml(spDoc));

    ASSERT_TRUE(Load(spDoc, u"<second/>"));
    EXPECT_EQ(CString(u"<second/>"), Xml(spDoc));
    // A node of the replaced content stays usable, but cannot join the new one.
    EXPECT_EQ(CString(u"1"), Attribute(spFirst, u"v"));
    CComPtr<IXMLDOMElement> spSecond = Root(spDoc);
    // The old element belongs to the replaced tree, so it is refused like a node of another
    // document.
    EXPECT_EQ(E_INVALIDARG, spSecond->appendChild(spFirst, nullptr));
}

TEST(MsXml, BuildsAndSerializesWithTheDeclarationAsFirstChild)
{
    CComPtr<IXMLDOMDocument> spDoc = NewDocument();
    CComPtr<IXMLDOMProcessingInstruction> spPI;
    // The declaration is built as an ordinary processing instruction with the target xml, and has
    // to be appended before the root to come out first.
    ASSERT_EQ(S_OK, spDoc->createProcessingInstruction(CComBSTR(u"xml"),
                                                       CComBSTR(u" version=\"1.0\" encoding=\"UTF-16\" "), &spPI));
    ASSERT_EQ(S_OK, spDoc->appendChild(spPI, nullptr));
    CComPtr<IXMLDOMElement> spRoot;
    ASSERT_EQ(S_OK, spDoc->createElement(CComBSTR(u"r"), &spRoot));
    CComPtr<IXMLDOMNode> spAppended;
    ASSERT_EQ(S_OK, spDoc->appendChild(spRoot, &spAppended));
    // The returned node must be the very same object, not a second wrapper; the cast brings both
    // pointers to the same interface type for the comparison.
    EXPECT_EQ(static_cast<IXMLDOMNode*>(spRoot.p), spAppended.p);
    CComPtr<IXMLDOMElement> spChild;
    ASSERT_EQ(S_OK, spDoc->createElement(CComBSTR(u"c"), &spChild));
    ASSERT_EQ(S_OK, spRoot->appendChild(spChild, nullptr));
    ASSERT_EQ(S_OK, spChild->setAttribute(CComBSTR(u"Value"), CComVariant(u"1")));
    ASSERT_EQ(S_OK, spChild->setAttribute(CComBSTR(u"Value"), CComVariant(LONG{42})));  // replaced, and converted
    // A VT_NULL value has no text form, so it is refused with a type mismatch. The lambda only
    // builds that variant in place.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, spChild->setAttribute(CComBSTR(u"n"), [] {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_NULL;
        return v;
    }()));

    const CString strXml = Xml(spDoc);
    // The serializer puts one space after the target and keeps the space at the end of the data,
    // so the text has a space before "?>". Only one Value attribute appears, with the number 42 as
    // text.
    EXPECT_EQ(CString(u"<?xml version=\"1.0\" encoding=\"UTF-16\" ?><r><c Value=\"42\"/></r>"), strXml);
    CComPtr<IXMLDOMDocument> spBack = NewDocument();
    ASSERT_TRUE(Load(spBack, strXml.Str()));
    EXPECT_EQ(CString(u"<c Value=\"42\"/>"), Xml(First(Root(spBack), u"c")));
}

TEST(MsXml, AttributeTextsSurviveTheRoundTrip)
{
    // The line breaks and tabs are the hard part: a parser turns a raw one inside an attribute
    // into a space, so they survive only if they are written as character references.
    const std::u16string texts[] = {
        u"&<>\"'", u"line\nbreak\r\nand\ttab\r", u"  leading and trailing  ", u"中文 通稿 \xD83D\xDE00", u"]]>", u"",
    };
    for (const auto& text : texts) {
        CComPtr<IXMLDOMDocument> spDoc = NewDocument();
        CComPtr<IXMLDOMElement> spRoot;
        ASSERT_EQ(S_OK, spDoc->createElement(CComBSTR(u"r"), &spRoot));
        ASSERT_EQ(S_OK, spDoc->appendChild(spRoot, nullptr));
        ASSERT_EQ(S_OK, spRoot->setAttribute(CComBSTR(u"v"), CComVariant(CString(text))));
        CComPtr<IXMLDOMDocument> spBack = NewDocument();
        const CString strXml = Xml(spDoc);
        // The writer's own output has to be accepted by the parser before comparing the values
        // makes sense.
        ASSERT_TRUE(Load(spBack, strXml.Str())) << strXml.ToUtf8();
        EXPECT_EQ(CString(text), Attribute(Root(spBack), u"v")) << strXml.ToUtf8();
    }
}

TEST(MsXml, CharactersXmlCannotCarryAreWrittenAsReplacementCharacters)
{
    // A control character, lone halves of surrogate pairs, the two noncharacters and a zero inside
    // the text. The last one states its length, 3, so that the zero does not end the string.
    const std::u16string bad[] = {std::u16string(1, u'\x01'), u"\xD800x", u"x\xDC00", u"\xFFFE", u"\xFFFF",
                                  std::u16string(u"a\0b", 3)};
    for (const auto& text : bad) {
        CComPtr<IXMLDOMDocument> spDoc = NewDocument();
        CComPtr<IXMLDOMElement> spRoot;
        ASSERT_EQ(S_OK, spDoc->createElement(CComBSTR(u"r"), &spRoot));
        ASSERT_EQ(S_OK, spDoc->appendChild(spRoot, nullptr));
        ASSERT_EQ(S_OK, spRoot->setAttribute(CComBSTR(u"v"), CComVariant(CString(text))));
        const CString strXml = Xml(spDoc);
        CComPtr<IXMLDOMDocument> spBack = NewDocument();
        ASSERT_TRUE(Load(spBack, strXml.Str())) << "the written text is well-formed";
        // Find returns -1 when nothing matches, so this requires at least one replacement
        // character; the exact number is left open.
        EXPECT_NE(-1, Attribute(Root(spBack), u"v").Find(u'\xFFFD'));
    }
}

TEST(MsXml, ElementsByTagNameAndAttributes)
{
    CComPtr<IXMLDOMDocument> spDoc = NewDocument();
    // The x elements are numbered in document order, with n=3 nested inside n=2. The processing
    // instruction shares the name but is not an element, so it must not count.
    ASSERT_TRUE(Load(spDoc, u"<r><x n=\"1\"/><g><x n=\"2\"><x n=\"3\"/></x></g><X n=\"4\"/><?x d?></r>"));
    CComPtr<IXMLDOMElement> spRoot = Root(spDoc);
    EXPECT_EQ(CString(u"1"), Attribute(First(spRoot, u"x", 0), u"n"));
    EXPECT_EQ(CString(u"2"), Attribute(First(spRoot, u"x", 1), u"n"));
    EXPECT_EQ(CString(u"3"), Attribute(First(spRoot, u"x", 2), u"n"));
    EXPECT_FALSE(First(spRoot, u"x", 3));
    EXPECT_EQ(CString(u"4"), Attribute(First(spRoot, u"X"), u"n")) << "names are case-sensitive";
    EXPECT_EQ(CString(u"<null>"), Attribute(First(spRoot, u"x"), u"missing"));

    CComPtr<IXMLDOMNodeList> spList;
    // A name without matches still gives a list, just an empty one, and not an error.
    ASSERT_EQ(S_OK, spRoot->getElementsByTagName(CComBSTR(u"absent"), &spList));
    CComPtr<IXMLDOMNode> spNode;
    // An index outside the list, whether too high or negative, gives S_FALSE and a null node; only
    // a missing output pointer is an error.
    EXPECT_EQ(S_FALSE, spList->get_item(0, &spNode));
    EXPECT_FALSE(spNode);
    EXPECT_EQ(S_FALSE, spList->get_item(-1, &spNode));
    EXPECT_EQ(E_POINTER, spList->get_item(0, nullptr));
    // The root itself is not its own descendant.
    EXPECT_FALSE(First(spRoot, u"r"));
}

CComPtr<IXMLDOMElement> NewElement(IXMLDOMDocument* pDoc, LPCOLESTR pszName)
{
    CComPtr<IXMLDOMElement> spElement;
    EXPECT_EQ(S_OK, pDoc->createElement(CComBSTR(pszName), &spElement));
    return spElement;
}

// Appends and new attributes take a direct way for fresh elements and the
// library's way for the rest; each step here ends in the same tree either way.
TEST(MsXml, AppendsAndAttributesKeepTheTreeWhole)
{
    CComPtr<IXMLDOMDocument> spDoc = NewDocument();
    CComPtr<IXMLDOMElement> spRoot = NewElement(spDoc, u"r");
    CComPtr<IXMLDOMElement> spA = NewElement(spDoc, u"a");
    CComPtr<IXMLDOMElement> spB = NewElement(spDoc, u"b");
    CComPtr<IXMLDOMElement> spC = NewElement(spDoc, u"c");
    // This append is made while the root is still loose, so the subtree must come along when the
    // root itself is appended next.
    ASSERT_EQ(S_OK, spRoot->appendChild(spA, nullptr));  // below a root not yet in the document
    ASSERT_EQ(S_OK, spDoc->appendChild(spRoot, nullptr));
    ASSERT_EQ(S_OK, spRoot->appendChild(spB, nullptr));
    ASSERT_EQ(S_OK, spRoot->appendChild(spC, nullptr));
    EXPECT_EQ(CString(u"<r><a/><b/><c/></r>"), Xml(spDoc));
    // Appending a node that already has a parent moves it: c disappears from below r and shows up
    // below a, and is never in both places.
    ASSERT_EQ(S_OK, spA->appendChild(spC, nullptr)) << "a child moves from its old parent";
    EXPECT_EQ(CString(u"<r><a><c/></a><b/></r>"), Xml(spDoc));
    ASSERT_EQ(S_OK, spB->appendChild(spA, nullptr)) << "an element with children";
    EXPECT_EQ(CString(u"<r><b><a><c/></a></b></r>"), Xml(spDoc));
    // At this point b holds a, which holds c, so putting b below c would close a circle; the tree
    // has to stay as it was.
    EXPECT_EQ(E_FAIL, spC->appendChild(spB, nullptr)) << "an ancestor below its descendant";
    CComPtr<IXMLDOMElement> spD = NewElement(spDoc, u"d");
    ASSERT_EQ(S_OK, spRoot->appendChild(spD, nullptr));
    // The smart pointer returned by NewElement is gone after this statement, but the element lives
    // on in the tree.
    ASSERT_EQ(S_OK, spD->appendChild(NewElement(spDoc, u"c"), nullptr));
    EXPECT_EQ(CString(u"<r><b><a><c/></a></b><d><c/></d></r>"), Xml(spDoc));
    ASSERT_EQ(S_OK, spC->setAttribute(CComBSTR(u"n"), CComVariant(u"first")));
    // The c that was set is the first in document order, as b comes before d below the root. The
    // second c, added later, must not have picked up the attribute.
    EXPECT_EQ(CString(u"first"), Attribute(First(spRoot, u"c", 0), u"n")) << "in document order";
    EXPECT_EQ(CString(u"<null>"), Attribute(First(spRoot, u"c", 1), u"n"));
    EXPECT_FALSE(First(spRoot, u"c", 2));

    // New attributes, in any order, serialize as the library orders parsed ones.
    ASSERT_EQ(S_OK, spD->setAttribute(CComBSTR(u"z"), CComVariant(u"1")));
    ASSERT_EQ(S_OK, spD->setAttribute(CComBSTR(u"a"), CComVariant(u"2")));
    ASSERT_EQ(S_OK, spD->setAttribute(CComBSTR(u"m"), CComVariant(u"3")));
    // Setting a again replaces its value 2 by 4 and must not add a second attribute of that name.
    ASSERT_EQ(S_OK, spD->setAttribute(CComBSTR(u"a"), CComVariant(u"4")));  // replaced
    CComPtr<IXMLDOMDocument> spParsed = NewDocument();
    ASSERT_TRUE(Load(spParsed, u"<d z=\"1\" a=\"4\" m=\"3\"><c/></d>"));
    // The expected text comes from parsing the same element, so the test does not depend on which
    // attribute order the library uses.
    EXPECT_EQ(Xml(spParsed), Xml(spD));
    EXPECT_EQ(CString(u"4"), Attribute(spD, u"a"));
    EXPECT_EQ(CString(u"<null>"), Attribute(spD, u"y"));

    // Elements made in a loaded document join it after its text and comments.
    ASSERT_TRUE(Load(spParsed, u"<p>text<!--c--><q/>tail</p>"));
    CComPtr<IXMLDOMElement> spP = Root(spParsed);
    CComPtr<IXMLDOMElement> spE = NewElement(spParsed, u"e");
    ASSERT_EQ(S_OK, spP->appendChild(spE, nullptr));
    ASSERT_EQ(S_OK, spE->setAttribute(CComBSTR(u"v"), CComVariant(u"&<\"")));
    CComPtr<IXMLDOMElement> spQ = First(spP, u"q");
    ASSERT_EQ(S_OK, spQ->appendChild(NewElement(spParsed, u"f"), nullptr));
    // The new e lands after the closing text "tail", and f goes inside q without disturbing its
    // neighbours. The three special characters of the attribute come out escaped.
    EXPECT_EQ(CString(u"<p>text<!--c--><q><f/></q>tail<e v=\"&amp;&lt;&quot;\"/></p>"), Xml(spParsed));
}

TEST(MsXml, DomErrorsBecomeResultCodes)
{
    CComPtr<IXMLDOMDocument> spDoc = NewDocument();
    CComPtr<IXMLDOMElement> spElement;
    EXPECT_EQ(E_INVALIDARG, spDoc->createElement(CComBSTR(u"1bad"), &spElement));
    EXPECT_EQ(E_INVALIDARG, spDoc->createElement(CComBSTR(u""), &spElement));
    // After a refused name the output pointer has to be still null, so a caller never holds half a
    // node.
    EXPECT_FALSE(spElement);
    CComPtr<IXMLDOMProcessingInstruction> spPI;
    EXPECT_EQ(E_INVALIDARG, spDoc->createProcessingInstruction(CComBSTR(u"a b"), CComBSTR(u""), &spPI));

    CComPtr<IXMLDOMElement> spA, spB;
    ASSERT_EQ(S_OK, spDoc->createElement(CComBSTR(u"a"), &spA));
    ASSERT_EQ(S_OK, spDoc->createElement(CComBSTR(u"b"), &spB));
    ASSERT_EQ(S_OK, spDoc->appendChild(spA, nullptr));
    // A document can have one root element. The refused b stays without a parent and is used again
    // below as a node foreign to another document.
    EXPECT_EQ(E_FAIL, spDoc->appendChild(spB, nullptr)) << "a second root";
    EXPECT_EQ(E_FAIL, spA->appendChild(spA, nullptr)) << "a node inside itself";
    EXPECT_EQ(E_INVALIDARG, spA->appendChild(nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, spA->setAttribute(CComBSTR(u"bad name"), CComVariant(u"v")));

    CComPtr<IXMLDOMDocument> spOther = NewDocument();
    EXPECT_EQ(E_INVALIDARG, spOther->appendChild(spB, nullptr)) << "a node of another document";
    EXPECT_EQ(E_POINTER, spDoc->get_xml(nullptr));
    EXPECT_EQ(E_POINTER, spDoc->createElement(CComBSTR(u"a"), nullptr));
    EXPECT_EQ(E_POINTER, spA->getAttribute(CComBSTR(u"a"), nullptr));
}

// Places a marker text in one temporary file and an entity definition holding it in another, then
// refers to both in several ways. The marker must not turn up in any document that loads.
TEST(MsXml, ExternalEntitiesAndDtdsAreNeverRead)
{
    // mkstemp writes the real name over the six X characters, so the path has to be a writable
    // array and not a pointer to a literal.
    char szPath[] = "/tmp/tg_msxml_secretXXXXXX";
    const int fd = mkstemp(szPath);
    ASSERT_GE(fd, 0);
    const std::string secret = "TOP-SECRET-CONTENT";
    ASSERT_EQ(static_cast<ssize_t>(secret.size()), write(fd, secret.data(), secret.size()));
    close(fd);
    char szDtd[] = "/tmp/tg_msxml_dtdXXXXXX";
    const int fdDtd = mkstemp(szDtd);
    ASSERT_GE(fdDtd, 0);
    const std::string dtd = "<!ENTITY leak \"" + secret + "\">";
    ASSERT_EQ(static_cast<ssize_t>(dtd.size()), write(fdDtd, dtd.data(), dtd.size()));
    close(fdDtd);
    const std::u16string file = CString::FromUtf8(szPath).Str();
    const std::u16string dtdFile = CString::FromUtf8(szDtd).Str();

    // The first three name the text file as a general entity, by URL and by plain path, in content
    // and in an attribute. The other two pull in the definitions file, through a parameter entity
    // and as the external DTD.
    const std::u16string texts[] = {
        u"<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + file + u"\">]><r><v>&e;</v></r>",
        u"<!DOCTYPE r [<!ENTITY e SYSTEM \"" + file + u"\">]><r><v>&e;</v></r>",
        u"<!DOCTYPE r [<!ENTITY e SYSTEM \"" + file + u"\">]><r v=\"&e;\"/>",
        u"<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdFile + u"\"> %p;]><r v=\"&leak;\">&leak;</r>",
        u"<!DOCTYPE r SYSTEM \"" + dtdFile + u"\"><r v=\"&leak;\">&leak;</r>",
    };
    for (const auto& text : texts) {
        CComPtr<IXMLDOMDocument> spDoc = NewDocument();
        if (!Load(spDoc, text))
            continue;  // refusing the text is safe too
        const CString strXml = Xml(spDoc);
        // The serialized document covers both text and attributes; the check after it reads the
        // attribute through the interface, since the value there might be expanded when the
        // written form is not.
        EXPECT_EQ(std::string::npos, strXml.ToUtf8().find(secret)) << strXml.ToUtf8();
        EXPECT_EQ(-1, Attribute(Root(spDoc), u"v").Find(u"TOP-SECRET"));
    }
    std::remove(szPath);
    std::remove(szDtd);
}

TEST(MsXml, EntityExpansionIsBoundedInTimeAndMemory)
{
    // Ten levels of ten references each: 10^9 copies of "lol" if unbounded.
    std::u16string laughs = u"<!DOCTYPE l [<!ENTITY a0 \"lol\">";
    // Each entity refers ten times to the one before: a1 stands for 10 copies, a2 for 100, and a9
    // for 10^9, although the text itself stays tiny.
    for (int i = 1; i <= 9; ++i) {
        const std::u16string name = u"a" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        const std::u16string prev = u"&a" + std::u16string(1, static_cast<char16_t>(u'0' + i - 1)) + u";";
        laughs += u"<!ENTITY " + name + u" \"" + Repeat(prev, 10) + u"\">";
    }
    laughs += u"]><l v=\"&a9;\">&a9;</l>";
    // Few expansions of one large entity: 4000 x 200 000 characters.
    std::u16string quadratic =
        u"<!DOCTYPE l [<!ENTITY b \"" + std::u16string(200000, u'x') + u"\">]><l>" + Repeat(u"&b;", 4000) + u"</l>";

    const long nRssBefore = PeakRssKb();
    // The two texts attack differently, one through deep nesting and one through width: 4000 x 200
    // 000 is 800 million characters with a single level, so a limit on depth alone would let it
    // pass.
    for (const std::u16string* pText : {&laughs, &quadratic}) {
        CComPtr<IXMLDOMDocument> spDoc = NewDocument();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Load(spDoc, *pText));
        // The time is taken for each text on its own and includes creating no more than this one
        // load.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(Root(spDoc));
    }
    // Both sides are in kilobytes, so 256 * 1024 is 256 MB. The reading before the loop already
    // includes the texts built above.
    EXPECT_LT(PeakRssKb() - nRssBefore, 256 * 1024) << "peak memory grew by more than 256 MB";

    // The parser of this thread still works afterwards.
    CComPtr<IXMLDOMDocument> spDoc = NewDocument();
    // A thousand harmless references, 500 to a one-letter entity and 500 to a built-in one, must
    // still load, so the limit may not simply count references.
    EXPECT_TRUE(Load(spDoc, u"<!DOCTYPE a [<!ENTITY e \"x\">]><a>" + Repeat(u"&e;&amp;", 500) + u"</a>"));
}

TEST(MsXml, LoadsOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed, and the results are checked
    // on the main thread after the joins.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                CComPtr<IXMLDOMDocument> spDoc;
                if (CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                                     reinterpret_cast<LPVOID*>(&spDoc)) != S_OK) {
                    ++failures[t];
                    continue;
                }
                CString strText;
                // The number differs for every thread and round, for example 3007 for thread 3 in
                // round 7, so content mixed up between threads would show in the comparison.
                strText.Format(u"<r n=\"%d\"/>", t * 1000 + i);
                VARIANT_BOOL b = VARIANT_FALSE;
                spDoc->loadXML(CComBSTR(strText), &b);
                CComBSTR bstr;
                // The text is written exactly as the serializer would write it, which allows a
                // direct comparison of the two strings.
                if (b != VARIANT_TRUE || spDoc->get_xml(&bstr) != S_OK || bstr.ToString() != strText)
                    ++failures[t];
                // A failing load follows in every round, so error handling runs on all threads at
                // once as well. The flag starts as true so that the call has to clear it.
                VARIANT_BOOL bBad = VARIANT_TRUE;
                spDoc->loadXML(CComBSTR(u"<r>"), &bBad);
                if (bBad != VARIANT_FALSE)
                    ++failures[t];
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(0, failures[t]) << "thread " << t;
}
