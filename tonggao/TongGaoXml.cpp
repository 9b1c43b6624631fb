/*
 * Turns a record into XML text and back, driven by one table that pairs each element name with a
 * pointer to a member. Building creates a DOM document, adds the declaration and the root, then
 * walks the table and stores each field's text in an attribute. Parsing loads the text and walks
 * the same table, looking elements up by name, so their order matters only for writing. Two
 * visitors pick the conversion from the member's type. The element names sit in one static list
 * shared between calls, while each build or parse has its own document.
 */
#include "tonggao/TongGaoXml.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "platform/CString.h"
#include "platform/Com.h"
#include "platform/ComVariant.h"
#include "platform/MsXml.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"
#include "tonggao/TongGaoData.h"

namespace {

constexpr LPCWSTR kRootName = u"TongGaoData";
constexpr LPCWSTR kValueName = u"Value";
constexpr LPCWSTR kDeclarationTarget = u"xml";
constexpr LPCWSTR kDeclarationData = u" version=\"1.0\" encoding=\"UTF-16\" ";
// Stops at whole seconds, so a fraction of a second is lost on the way through a document.
constexpr LPCWSTR kDateFormat = u"%Y-%m-%d %H:%M:%S";
constexpr const char* kDocumentProgID = "MSXML.domdocument";

using FieldMember = std::variant<GUID TongGaoData::*, CString TongGaoData::*, DateTimeValue TongGaoData::*,
                                 DWORD TongGaoData::*, LONG TongGaoData::*>;

// The type held in member selects the visitor overload. A new member type needs an overload in
// both SFieldWriter and SFieldReader, or std::visit does not compile.
struct STongGaoField {
    LPCWSTR pszName;
    FieldMember member;
};

// The fields in document order; each element is named like its field.
const STongGaoField kFields[] = {
    {u"guidID", &TongGaoData::guidID},
    {u"strTongGaoTitle", &TongGaoData::strTongGaoTitle},
    {u"strTongGaoID", &TongGaoData::strTongGaoID},
    {u"odtCreateTime", &TongGaoData::odtCreateTime},
    {u"strWhere", &TongGaoData::strWhere},
    {u"strWhat", &TongGaoData::strWhat},
    {u"strWhy", &TongGaoData::strWhy},
    {u"strWho", &TongGaoData::strWho},
    {u"odtWhen", &TongGaoData::odtWhen},
    {u"strBelongColumn", &TongGaoData::strBelongColumn},
    {u"strBelongColID", &TongGaoData::strBelongColID},
    {u"strBelongUser", &TongGaoData::strBelongUser},
    {u"strBelongUserID", &TongGaoData::strBelongUserID},
    {u"strEditor", &TongGaoData::strEditor},
    {u"strReporter", &TongGaoData::strReporter},
    {u"dwChildTaskType", &TongGaoData::dwChildTaskType},
    {u"enumIngsetStatus", &TongGaoData::enumIngsetStatus},
    {u"enumEidtStatus", &TongGaoData::enumEidtStatus},
    {u"enumPackStatus", &TongGaoData::enumPackStatus},
    {u"enumBroadStatus", &TongGaoData::enumBroadStatus},
    {u"enumCatalogStatus", &TongGaoData::enumCatalogStatus},
};
// Guards the size of the table only: a field added to TongGaoData but not to kFields still
// compiles and is neither written nor read.
static_assert(sizeof(kFields) / sizeof(kFields[0]) == 21);

CString IntText(LONG n) {
    CString str;
    str.Format(u"%d", static_cast<int>(n));
    return str;
}

struct SFieldWriter {
    const TongGaoData& data;
    CString operator()(GUID TongGaoData::*p) const { return GuidToText(data.*p); }
    CString operator()(CString TongGaoData::*p) const { return data.*p; }
    CString operator()(DateTimeValue TongGaoData::*p) const { return DateTimeToText(data.*p, kDateFormat); }
    // The unsigned child task type is written as a signed 32-bit number.
    CString operator()(DWORD TongGaoData::*p) const { return IntText(static_cast<LONG>(data.*p)); }
    CString operator()(LONG TongGaoData::*p) const { return IntText(data.*p); }
};

// No conversion here reports an error. Unusable text replaces the old value with a fallback: the
// nil GUID, an invalid date or 0.
struct SFieldReader {
    TongGaoData& data;
    const CString& strText;
    void operator()(GUID TongGaoData::*p) const { data.*p = GuidFromText(strText); }
    void operator()(CString TongGaoData::*p) const { data.*p = strText; }
    void operator()(DateTimeValue TongGaoData::*p) const { DateTimeFromText(strText, data.*p); }
    // Stored bit for bit: "-1" is 4294967295.
    void operator()(DWORD TongGaoData::*p) const { data.*p = static_cast<DWORD>(TongGaoTextToInt(strText)); }
    void operator()(LONG TongGaoData::*p) const { data.*p = TongGaoTextToInt(strText); }
};

// The range from tab to carriage return covers codes 9 to 13; wider Unicode spaces are not
// skipped.
bool IsLeadingSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// appendChild hands back a counted reference to the node; the smart pointer releases it on return,
// and the tree keeps its own.
HRESULT AppendChild(IXMLDOMNode* pParent, IXMLDOMNode* pChild) {
    CComPtr<IXMLDOMNode> spAppended;
    return pParent->appendChild(pChild, &spAppended);
}

// The element names as strings for the DOM, made once: they are the same
// for every document.
const CComBSTR& FieldBstr(const STongGaoField& field) {
    // Built on the first call, in table order. A name whose allocation failed stays null from then
    // on, which is why callers test m_str.
    static const std::vector<CComBSTR> arrNames = [] {
        std::vector<CComBSTR> arr;
        for (const STongGaoField& f : kFields) arr.emplace_back(f.pszName);
        return arr;
    }();
    // The index comes from the address, so field must refer to an element of kFields itself, never
    // to a copy; odtCreateTime gives 3.
    return arrNames[static_cast<size_t>(&field - kFields)];
}

HRESULT WriteField(IXMLDOMDocument* pDoc, IXMLDOMElement* pRoot, const STongGaoField& field, const TongGaoData& data,
                   const CComBSTR& bstrValue) {
    const CComBSTR& bstrName = FieldBstr(field);
    if (!bstrName.m_str) return E_OUTOFMEMORY;
    CComPtr<IXMLDOMElement> spElement;
    HRESULT hr = pDoc->createElement(bstrName, &spElement);
    if (FAILED(hr)) return hr;
    if (!spElement) return E_POINTER;
    // The element joins the tree before it has its attribute, so a later failure leaves it there
    // without a value.
    hr = AppendChild(pRoot, spElement);
    if (FAILED(hr)) return hr;
    const CComVariant varText(std::visit(SFieldWriter{data}, field.member));
    // A null string counts as a failed allocation, not as an empty field.
    if (!varText.bstrVal) return E_OUTOFMEMORY;
    hr = spElement->setAttribute(bstrValue, varText);
    return FAILED(hr) ? hr : S_OK;
}

// The first element named like the field below pRoot, or null.
HRESULT FindFieldElement(IXMLDOMElement* pRoot, const STongGaoField& field, CComPtr<IXMLDOMElement>& spElement) {
    const CComBSTR& bstrName = FieldBstr(field);
    if (!bstrName.m_str) return E_OUTOFMEMORY;
    CComPtr<IXMLDOMNodeList> spList;
    HRESULT hr = pRoot->getElementsByTagName(bstrName, &spList);
    if (FAILED(hr)) return hr;
    if (!spList) return E_POINTER;
    CComPtr<IXMLDOMNode> spNode;
    // On an empty list this succeeds with a null node. The function then returns S_OK with
    // spElement null, which is how a missing element is told from a failure.
    hr = spList->get_item(0, &spNode);
    if (FAILED(hr)) return hr;
    // A node that is not an element counts as missing.
    if (spNode) spNode.QueryInterface(IID_IXMLDOMElement, &spElement);
    return S_OK;
}

HRESULT ReadField(IXMLDOMElement* pRoot, const STongGaoField& field, const CComBSTR& bstrValue, TongGaoData& data) {
    CComPtr<IXMLDOMElement> spElement;
    HRESULT hr = FindFieldElement(pRoot, field, spElement);
    // For a missing element hr is S_OK here, so the field is skipped and the reading goes on.
    if (FAILED(hr) || !spElement) return hr;
    CComVariant varText;
    hr = spElement->getAttribute(bstrValue, &varText);
    if (FAILED(hr)) return hr;
    // An element without "Value" carries no value: like a missing element,
    // it leaves the field as it was, and the reading goes on. Failing here
    // would leave the caller a half-read record.
    if (varText.vt == VT_NULL) return S_OK;
    if (varText.vt != VT_BSTR) {
        hr = varText.ChangeType(VT_BSTR);
        if (FAILED(hr)) return hr;
    }
    // A null BSTR is an empty text, and SysStringLen gives 0 for it.
    const CString strText(varText.bstrVal ? varText.bstrVal : u"", static_cast<int>(SysStringLen(varText.bstrVal)));
    // An attribute that is present but empty still overwrites the field: a string becomes empty
    // and an integer 0.
    std::visit(SFieldReader{data, strText}, field.member);
    return S_OK;
}

}  // namespace

// Never fails: " -12ab" gives -12, while "abc" and "--5" give 0, since one sign at most is taken.
// The child task type is read through here too, so "4294967295" becomes 2147483647, and only "-1"
// restores the full unsigned value.
LONG TongGaoTextToInt(const CString& strText) {
    const int nLength = strText.GetLength();
    int i = 0;
    while (i < nLength && IsLeadingSpace(strText[i])) ++i;
    bool bNegative = false;
    if (i < nLength && (strText[i] == u'+' || strText[i] == u'-')) bNegative = strText[i++] == u'-';
    // Magnitudes past 2^31 all saturate, so the sum stops growing there.
    constexpr int64_t kCap = int64_t{1} << 31;
    int64_t nMagnitude = 0;
    for (; i < nLength && strText[i] >= u'0' && strText[i] <= u'9'; ++i) {
        // The sum is at most 2^31 before this step, so ten times that plus a digit fits easily in
        // 64 bits.
        nMagnitude = nMagnitude * 10 + (strText[i] - u'0');
        if (nMagnitude > kCap) nMagnitude = kCap;
    }
    // The cap itself is valid only as a negative number: "-2147483648" is exact, while
    // "2147483648" becomes 2147483647.
    if (bNegative) return static_cast<LONG>(-nMagnitude);
    return static_cast<LONG>(nMagnitude >= kCap ? kCap - 1 : nMagnitude);
}

HRESULT CreateXmlDocument(CComPtr<IXMLDOMDocument>& spDoc) {
    spDoc.Release();
    const CString strProgID = CString::FromUtf8(kDocumentProgID);
    CLSID clsid = GUID_NULL;
    // A text that starts with a brace is parsed as a class ID, any other is looked up as a ProgID;
    // the present constant takes the second way.
    HRESULT hr = (!strProgID.IsEmpty() && strProgID[0] == u'{') ? CLSIDFromString(strProgID, &clsid)
                                                                : CLSIDFromProgID(strProgID, &clsid);
    if (FAILED(hr)) return hr;
    CComPtr<IUnknown> spUnknown;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<LPVOID*>(&spUnknown));
    if (FAILED(hr)) return hr;
    if (!spUnknown) return E_POINTER;
    // The object is asked for as IUnknown and put into the running state before the DOM interface
    // is queried.
    hr = OleRun(spUnknown);
    if (FAILED(hr)) return hr;
    CComPtr<IXMLDOMDocument> spQueried;
    hr = spUnknown.QueryInterface(IID_IXMLDOMDocument, &spQueried);
    if (FAILED(hr)) return hr;
    if (!spQueried) return E_POINTER;
    // Handed over only after every step has succeeded, so spDoc stays empty on failure.
    spDoc = std::move(spQueried);
    return S_OK;
}

HRESULT WriteTongGaoElements(IXMLDOMDocument* pDoc, TongGaoData data) {
    if (!pDoc) return E_POINTER;
    const CComBSTR bstrRoot(kRootName);
    const CComBSTR bstrValue(kValueName);
    if (!bstrRoot.m_str || !bstrValue.m_str) return E_OUTOFMEMORY;
    CComPtr<IXMLDOMElement> spRoot;
    HRESULT hr = pDoc->createElement(bstrRoot, &spRoot);
    if (FAILED(hr)) return hr;
    if (!spRoot) return E_POINTER;
    // A document can hold only one root element, so pDoc must not have one yet. The declaration
    // has to be in place before this call, because the root is appended after whatever is there.
    hr = AppendChild(pDoc, spRoot);
    if (FAILED(hr)) return hr;
    for (const STongGaoField& field : kFields) {
        hr = WriteField(pDoc, spRoot, field, data, bstrValue);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT ReadTongGaoElements(TongGaoData& data, IXMLDOMElement* pRoot) {
    if (!pRoot) return E_POINTER;
    const CComBSTR bstrValue(kValueName);
    if (!bstrValue.m_str) return E_OUTOFMEMORY;
    for (const STongGaoField& field : kFields) {
        const HRESULT hr = ReadField(pRoot, field, bstrValue, data);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT BuildTongGaoXml(TongGaoData data, CString& strXml) {
    CComPtr<IXMLDOMDocument> spDoc;
    HRESULT hr = CreateXmlDocument(spDoc);
    if (hr != S_OK) return hr;

    const CComBSTR bstrTarget(kDeclarationTarget);
    const CComBSTR bstrData(kDeclarationData);
    if (!bstrTarget.m_str || !bstrData.m_str) return E_OUTOFMEMORY;
    CComPtr<IXMLDOMProcessingInstruction> spDeclaration;
    hr = spDoc->createProcessingInstruction(bstrTarget, bstrData, &spDeclaration);
    if (FAILED(hr)) return hr;
    // Success without a node is tolerated: the document is then built without a declaration.
    if (spDeclaration) {
        hr = AppendChild(spDoc, spDeclaration);
        if (FAILED(hr)) return hr;
    }

    hr = WriteTongGaoElements(spDoc, data);
    if (hr != S_OK) return hr;

    CComBSTR bstrXml;
    hr = spDoc->get_xml(&bstrXml);
    if (FAILED(hr)) return hr;
    // The first write to strXml, after the last step that can return a failure.
    strXml = bstrXml.ToString();
    return S_OK;
}

HRESULT ParseTongGaoXml(TongGaoData& data, CString strXml) {
    CComPtr<IXMLDOMDocument> spDoc;
    HRESULT hr = CreateXmlDocument(spDoc);
    if (FAILED(hr)) return hr;

    const CComBSTR bstrXml(strXml);
    if (!bstrXml.m_str) return E_OUTOFMEMORY;
    VARIANT_BOOL bLoaded = VARIANT_FALSE;
    hr = spDoc->loadXML(bstrXml, &bLoaded);
    // The flag decides, not hr: loadXML reports malformed text with S_FALSE, which FAILED would
    // let through. Starting the flag as VARIANT_FALSE makes a call that never set it end here too.
    // As a negative HRESULT, -1 also counts as failed.
    if (bLoaded != VARIANT_TRUE) return -1;

    CComPtr<IXMLDOMElement> spRoot;
    hr = spDoc->get_documentElement(&spRoot);
    if (FAILED(hr)) return hr;
    if (!spRoot) return E_POINTER;
    // The record is touched only from here on, once the text has loaded and has a root.
    return ReadTongGaoElements(data, spRoot);
}
