#include "platform/MsXml.h"

#include "platform/Com.h"
#include "platform/ComVariant.h"
#include "platform/WinTypes.h"
#include "platform/XercesDomLinks.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

static_assert(sizeof(XMLCh) == sizeof(char16_t), "the DOM passes UTF-16 text without conversion");

const IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMNodeList = {0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMProcessingInstruction = {
    0x2933BF89, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const CLSID CLSID_DOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

namespace {

namespace xc = XERCES_CPP_NAMESPACE;

// Entity expansions one document may make (the predefined entities and
// character references are not counted). TongGao documents use none; a text
// that declares nested entities is stopped long before it grows, and the
// parse budget below bounds what fewer expansions of large entities hold.
constexpr unsigned int kEntityExpansionLimit = 10000;

const XMLCh* Xml(const char16_t* s) { return reinterpret_cast<const XMLCh*>(s); }
const char16_t* Wide(const XMLCh* s) { return reinterpret_cast<const char16_t*>(s); }

// ---------------------------------------------------------------------------
// Xerces-C is initialised once per process and never terminated: documents
// and per-thread parsers may outlive any point at which terminating would be
// safe.

bool EnsureXerces() {
    static std::once_flag once;
    static bool bReady = false;
    std::call_once(once, [] {
        try {
            xc::XMLPlatformUtils::Initialize();
            bReady = true;
        } catch (...) {
            bReady = false;
        }
    });
    return bReady;
}

xc::DOMImplementation* DomImplementation() {
    static xc::DOMImplementation* pImpl = xc::DOMImplementationRegistry::getDOMImplementation(Xml(u"Core"));
    return pImpl;
}

HRESULT DomErrorToResult(short code) {
    switch (code) {
    case xc::DOMException::INDEX_SIZE_ERR:
    case xc::DOMException::INVALID_CHARACTER_ERR:
    case xc::DOMException::WRONG_DOCUMENT_ERR:
    case xc::DOMException::NOT_FOUND_ERR:
    case xc::DOMException::NAMESPACE_ERR:
    case xc::DOMException::SYNTAX_ERR:
    case xc::DOMException::TYPE_MISMATCH_ERR: return E_INVALIDARG;
    case xc::DOMException::DOMSTRING_SIZE_ERR: return E_OUTOFMEMORY;
    case xc::DOMException::NOT_SUPPORTED_ERR: return E_NOTIMPL;
    default: return E_FAIL;
    }
}

// Runs a DOM operation; no exception of the library or of the run time
// leaves the component.
template <class F>
HRESULT Guarded(F&& operation) {
    try {
        return operation();
    } catch (const xc::DOMException& e) {
        return DomErrorToResult(e.code);
    } catch (const xc::OutOfMemoryException&) {
        return E_OUTOFMEMORY;
    } catch (const xc::XMLException&) {
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// A BSTR as the DOM's terminated text. Code units after an embedded
// terminator would be lost, so such a text is copied with U+FFFD in its
// place (XML cannot carry U+0000 anyway).
class CDomText {
public:
    explicit CDomText(BSTR bstr) {
        const UINT cch = SysStringLen(bstr);
        if (!bstr) {
            m_psz = u"";
        } else if (std::char_traits<char16_t>::length(bstr) == cch) {
            m_psz = bstr;
        } else {
            m_copy.assign(bstr, cch);
            for (auto& c : m_copy)
                if (c == 0) c = 0xFFFD;
            m_psz = m_copy.c_str();
        }
    }
    operator const XMLCh*() const { return Xml(m_psz); }

private:
    const char16_t* m_psz;
    std::u16string m_copy;
};

// An attribute's value is the text of its children; a single text child,
// the usual case, is read directly: the library's own getValue is much
// slower (see XercesDomLinks.h) for the same text.
const XMLCh* AttributeValue(const xc::DOMNode* pAttr) {
    const xc::DOMNode* pText = pAttr->getFirstChild();
    if (!pText) return Xml(u"");
    if (pText->getNodeType() == xc::DOMNode::TEXT_NODE && !pText->getNextSibling()) return pText->getNodeValue();
    return pAttr->getNodeValue();
}

HRESULT NewBstr(const XMLCh* text, BSTR* pbstr) {
    const XMLSize_t cch = text ? xc::XMLString::stringLen(text) : 0;
    *pbstr = SysAllocStringLen(Wide(text ? text : Xml(u"")), static_cast<UINT>(cch));
    return *pbstr ? S_OK : E_OUTOFMEMORY;
}

// ---------------------------------------------------------------------------
// Serialization. The walk is iterative, so a deeply nested document cannot
// exhaust the stack.

class CXmlWriter {
public:
    std::u16string Write(const xc::DOMNode* pTop) {
        m_out.clear();
        m_out.reserve(1024);
        // The open ancestors, kept here: asking the library for a parent is slow.
        std::vector<const xc::DOMNode*> arrOpen;
        const xc::DOMNode* pNode = pTop;
        for (;;) {
            Open(pNode);
            if (const xc::DOMNode* pChild = Children(pNode)) {
                arrOpen.push_back(pNode);
                pNode = pChild;
                continue;
            }
            // No children: close this node and climb until a sibling follows.
            for (;;) {
                Close(pNode);
                if (arrOpen.empty()) return std::move(m_out);
                if (const xc::DOMNode* pNext = pNode->getNextSibling()) {
                    pNode = pNext;
                    break;
                }
                pNode = arrOpen.back();
                arrOpen.pop_back();
            }
        }
    }

private:
    enum class Context { text, attribute, raw };

    static const xc::DOMNode* Children(const xc::DOMNode* pNode) {
        switch (pNode->getNodeType()) {
        case xc::DOMNode::DOCUMENT_NODE:
        case xc::DOMNode::ELEMENT_NODE:
        case xc::DOMNode::DOCUMENT_FRAGMENT_NODE: return pNode->getFirstChild();
        default: return nullptr;
        }
    }

    void Open(const xc::DOMNode* pNode) {
        switch (pNode->getNodeType()) {
        case xc::DOMNode::ELEMENT_NODE: {
            m_out += u'<';
            Append(pNode->getNodeName(), Context::raw);
            const xc::DOMNamedNodeMap* pAttrs = pNode->getAttributes();
            const XMLSize_t n = pAttrs ? pAttrs->getLength() : 0;
            for (XMLSize_t i = 0; i < n; ++i) {
                const xc::DOMNode* pAttr = pAttrs->item(i);
                m_out += u' ';
                Append(pAttr->getNodeName(), Context::raw);
                m_out += u"=\"";
                AppendAttributeValue(pAttr);
                m_out += u'"';
            }
            m_out += pNode->getFirstChild() ? u">" : u"/>";
            break;
        }
        case xc::DOMNode::TEXT_NODE: Append(pNode->getNodeValue(), Context::text); break;
        case xc::DOMNode::CDATA_SECTION_NODE: WriteCData(pNode->getNodeValue()); break;
        case xc::DOMNode::COMMENT_NODE:
            m_out += u"<!--";
            Append(pNode->getNodeValue(), Context::raw);
            m_out += u"-->";
            break;
        case xc::DOMNode::PROCESSING_INSTRUCTION_NODE: {
            m_out += u"<?";
            Append(pNode->getNodeName(), Context::raw);
            const XMLCh* pData = pNode->getNodeValue();
            if (pData && *pData) {
                // The data's own leading blank separates it from the target.
                if (!IsBlank(*pData)) m_out += u' ';
                Append(pData, Context::raw);
            }
            m_out += u"?>";
            break;
        }
        case xc::DOMNode::DOCUMENT_TYPE_NODE: WriteDocType(static_cast<const xc::DOMDocumentType*>(pNode)); break;
        case xc::DOMNode::ENTITY_REFERENCE_NODE:
            m_out += u'&';
            Append(pNode->getNodeName(), Context::raw);
            m_out += u';';
            break;
        default: break;
        }
    }

    void AppendAttributeValue(const xc::DOMNode* pAttr) { Append(AttributeValue(pAttr), Context::attribute); }

    void Close(const xc::DOMNode* pNode) {
        if (pNode->getNodeType() == xc::DOMNode::ELEMENT_NODE && pNode->getFirstChild()) {
            m_out += u"</";
            Append(pNode->getNodeName(), Context::raw);
            m_out += u'>';
        }
    }

    void WriteCData(const XMLCh* pData) {
        m_out += u"<![CDATA[";
        const std::u16string_view data(Wide(pData ? pData : Xml(u"")));
        size_t start = 0;
        for (size_t pos; (pos = data.find(u"]]>", start)) != std::u16string_view::npos; start = pos + 2) {
            AppendRange(data.substr(start, pos + 2 - start), Context::raw);
            m_out += u"]]><![CDATA[";
        }
        AppendRange(data.substr(start), Context::raw);
        m_out += u"]]>";
    }

    void WriteDocType(const xc::DOMDocumentType* pType) {
        m_out += u"<!DOCTYPE ";
        Append(pType->getName(), Context::raw);
        const XMLCh* pPublic = pType->getPublicId();
        const XMLCh* pSystem = pType->getSystemId();
        if (pPublic && *pPublic) {
            m_out += u" PUBLIC \"";
            Append(pPublic, Context::raw);
            m_out += u"\" ";
            WriteSystemLiteral(pSystem);
        } else if (pSystem && *pSystem) {
            m_out += u" SYSTEM ";
            WriteSystemLiteral(pSystem);
        }
        const XMLCh* pSubset = pType->getInternalSubset();
        if (pSubset && *pSubset) {
            m_out += u" [";
            Append(pSubset, Context::raw);
            m_out += u']';
        }
        m_out += u'>';
    }

    void WriteSystemLiteral(const XMLCh* pSystem) {
        const std::u16string_view id(Wide(pSystem ? pSystem : Xml(u"")));
        const char16_t quote = id.find(u'"') == std::u16string_view::npos ? u'"' : u'\'';
        m_out += quote;
        AppendRange(id, Context::raw);
        m_out += quote;
    }

    static bool IsBlank(XMLCh c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

    void Append(const XMLCh* psz, Context context) {
        if (psz) AppendRange(std::u16string_view(Wide(psz)), context);
    }

    // Copies runs of plain characters at once; escapes what the context
    // needs and replaces what XML cannot carry.
    void AppendRange(std::u16string_view text, Context context) {
        size_t run = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            const char16_t* pEscape = nullptr;
            bool bReplace = false;
            if (c >= 0x20 && c < 0xD800) {
                if (context == Context::raw) continue;
                if (c == u'&')
                    pEscape = u"&amp;";
                else if (c == u'<')
                    pEscape = u"&lt;";
                else if (c == u'>' && context == Context::text)
                    pEscape = u"&gt;";
                else if (c == u'"' && context == Context::attribute)
                    pEscape = u"&quot;";
                else
                    continue;
            } else if (c == u'\t' || c == u'\n' || c == u'\r') {
                if (context == Context::attribute)
                    pEscape = c == u'\t' ? u"&#9;" : c == u'\n' ? u"&#10;" : u"&#13;";
                else if (context == Context::text && c == u'\r')
                    pEscape = u"&#13;";
                else
                    continue;
            } else if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                    ++i;
                    continue;
                }
                bReplace = true;
            } else if (c >= 0xE000) {
                if (c < 0xFFFE) continue;
                bReplace = true;
            } else {
                bReplace = true;  // a control character, or a low surrogate with no high one before it
            }
            m_out.append(text.substr(run, i - run));
            if (bReplace)
                m_out += u'\xFFFD';
            else
                m_out += pEscape;
            run = i + 1;
        }
        m_out.append(text.substr(run));
    }

    std::u16string m_out;
};

// ---------------------------------------------------------------------------
// Loading. Each thread keeps one configured parser: building one costs more
// than parsing a small document.

class CFatalErrorRecorder : public xc::ErrorHandler {
public:
    void warning(const xc::SAXParseException&) override {}
    // Recoverable errors are validity errors; a well-formed text stays accepted.
    void error(const xc::SAXParseException&) override {}
    void fatalError(const xc::SAXParseException&) override { m_bFatal = true; }
    void resetErrors() override { m_bFatal = false; }

    bool m_bFatal = false;
};

// Every external entity and external DTD subset reads as empty text, so no
// file or address named by a document is ever opened.
class CNoExternalEntities : public xc::XMLEntityResolver {
public:
    xc::InputSource* resolveEntity(xc::XMLResourceIdentifier* pId) override {
        static const XMLByte kNothing[1] = {0};
        const XMLCh* pSystemId = pId ? pId->getSystemId() : nullptr;
        return new xc::MemBufInputSource(kNothing, 0, pSystemId ? pSystemId : Xml(u"none"), false);
    }
};

// Memory of a parse is budgeted: entity expansion multiplies text, and a
// few expansions of a large entity (not only many nested ones) could
// otherwise fill the memory. While a load runs on a thread, the memory the
// parser holds counts against that load's budget; past it the parser gets
// an out-of-memory exception and the load fails. Documents keep this
// manager after the load and then allocate without limit; documents made
// for building use it too, for its block cache.
struct SParseBudget {
    int64_t cbLimit;
    int64_t cbLive;
};
thread_local SParseBudget* t_pParseBudget = nullptr;

// Room for the document beyond a fixed base: a parsed document holds a
// small multiple of its text, expansions aside.
constexpr int64_t kParseBudgetBase = int64_t{16} << 20;
constexpr int64_t kParseBudgetPerTextByte = 32;

// Large blocks (the parser's buffers and the documents' node heaps) are
// kept per thread for the next document: a fresh one comes from the system
// page by page, which costs more than a small parse.
class CBlockCache;
thread_local CBlockCache* t_pBlockCache = nullptr;

class CBlockCache {
public:
    static constexpr size_t kMinBlock = 8u << 10;
    static constexpr size_t kMaxBlock = 1u << 20;

    CBlockCache() { t_pBlockCache = this; }
    ~CBlockCache() {
        if (t_pBlockCache == this) t_pBlockCache = nullptr;
        for (const SBlock& block : m_arrBlocks) ::operator delete(block.p);
    }
    CBlockCache(const CBlockCache&) = delete;
    CBlockCache& operator=(const CBlockCache&) = delete;

    void* Take(size_t cb) {
        for (SBlock& block : m_arrBlocks)
            if (block.p && block.cb == cb) return std::exchange(block.p, nullptr);
        return nullptr;
    }
    bool Keep(void* p, size_t cb) {
        for (SBlock& block : m_arrBlocks) {
            if (!block.p) {
                block = {p, cb};
                return true;
            }
        }
        return false;
    }

private:
    struct SBlock {
        void* p = nullptr;
        size_t cb = 0;
    };
    SBlock m_arrBlocks[8];
};

class CBudgetedMemoryManager final : public xc::MemoryManager {
public:
    static CBudgetedMemoryManager* Instance() {
        // Never destroyed: documents made with it may live until the process ends.
        static auto* pManager = new CBudgetedMemoryManager;
        return pManager;
    }

    xc::MemoryManager* getExceptionMemoryManager() override { return xc::XMLPlatformUtils::fgMemoryManager; }

    void* allocate(XMLSize_t size) override {
        SParseBudget* pBudget = t_pParseBudget;
        if (pBudget && static_cast<int64_t>(size) > pBudget->cbLimit - pBudget->cbLive)
            throw xc::OutOfMemoryException();
        const size_t cbBlock = size + sizeof(SHeader);
        const bool bCacheable = cbBlock >= CBlockCache::kMinBlock && cbBlock <= CBlockCache::kMaxBlock;
        void* pBlock = bCacheable && t_pBlockCache ? t_pBlockCache->Take(cbBlock) : nullptr;
        if (!pBlock) {
            try {
                pBlock = ::operator new(cbBlock);
            } catch (const std::bad_alloc&) {
                throw xc::OutOfMemoryException();
            }
        }
        auto* pHeader = static_cast<SHeader*>(pBlock);
        pHeader->cbSize = size;
        pHeader->bCounted = pBudget != nullptr;
        if (pBudget) pBudget->cbLive += static_cast<int64_t>(size);
        return pHeader + 1;
    }

    void deallocate(void* p) override {
        if (!p) return;
        SHeader* pHeader = static_cast<SHeader*>(p) - 1;
        if (SParseBudget* pBudget = t_pParseBudget; pBudget && pHeader->bCounted)
            pBudget->cbLive -= static_cast<int64_t>(pHeader->cbSize);
        const size_t cbBlock = pHeader->cbSize + sizeof(SHeader);
        const bool bCacheable = cbBlock >= CBlockCache::kMinBlock && cbBlock <= CBlockCache::kMaxBlock;
        if (bCacheable && t_pBlockCache && t_pBlockCache->Keep(pHeader, cbBlock)) return;
        ::operator delete(pHeader);
    }

private:
    // Keeps the block after it aligned as operator new aligns.
    struct alignas(alignof(std::max_align_t)) SHeader {
        size_t cbSize;
        bool bCounted;
    };
};

class CParseBudgetScope {
public:
    explicit CParseBudgetScope(size_t cbText) {
        const int64_t cbMaxText = (INT64_MAX - kParseBudgetBase) / kParseBudgetPerTextByte;
        const int64_t cb = static_cast<int64_t>(cbText) > cbMaxText ? cbMaxText : static_cast<int64_t>(cbText);
        m_budget = {kParseBudgetBase + cb * kParseBudgetPerTextByte, 0};
        t_pParseBudget = &m_budget;
    }
    ~CParseBudgetScope() { t_pParseBudget = nullptr; }
    CParseBudgetScope(const CParseBudgetScope&) = delete;
    CParseBudgetScope& operator=(const CParseBudgetScope&) = delete;

private:
    SParseBudget m_budget{};
};

class CXmlLoader {
public:
    CXmlLoader() : m_parser(nullptr, CBudgetedMemoryManager::Instance()) {
        m_security.setEntityExpansionLimit(kEntityExpansionLimit);
        m_parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
        m_parser.setDoNamespaces(false);
        m_parser.setDoSchema(false);
        m_parser.setLoadExternalDTD(false);
        m_parser.setSkipDTDValidation(true);
        m_parser.setDisableDefaultEntityResolution(true);
        m_parser.setXMLEntityResolver(&m_resolver);
        m_parser.setCreateEntityReferenceNodes(false);
        m_parser.setSecurityManager(&m_security);
        m_parser.setErrorHandler(&m_errors);
        m_parser.setExitOnFirstFatalError(true);
    }

    // The parsed document, now the caller's; null when the text is not a
    // well-formed document.
    // The component reads and writes XML 1.0 only. Xerces also takes XML 1.1,
    // whose character references reach control characters that a 1.0
    // document cannot carry, so such a document would not save back as read.
    static bool IsXml10(const xc::DOMDocument* pDoc) {
        const XMLCh* pszVersion = pDoc ? pDoc->getXmlVersion() : nullptr;
        return !pszVersion || std::u16string_view(pszVersion) == u"1.0";
    }

    xc::DOMDocument* Load(const char16_t* pText, size_t cch) {
        // A byte order mark is the text's encoding signature, not content.
        if (cch > 0 && pText[0] == 0xFEFF) {
            ++pText;
            --cch;
        }
        if (cch == 0) return nullptr;
        // U+0000 is no XML character; the scanner would take it for the end.
        if (std::u16string_view(pText, cch).find(u'\0') != std::u16string_view::npos) return nullptr;
        xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(pText), cch * sizeof(XMLCh), Xml(u"loadXML"),
                                     false);
        source.setEncoding(xc::XMLUni::fgXMLChEncodingString);
        m_errors.resetErrors();
        {
            CParseBudgetScope budget(cch * sizeof(XMLCh));
            m_parser.parse(source);
        }
        if (m_errors.m_bFatal || m_parser.getErrorCount() > 0 || !IsXml10(m_parser.getDocument())) {
            m_parser.resetDocumentPool();
            return nullptr;
        }
        return m_parser.adoptDocument();
    }

private:
    CFatalErrorRecorder m_errors;
    CNoExternalEntities m_resolver;
    xc::SecurityManager m_security;
    xc::XercesDOMParser m_parser;
};

// What a thread keeps between documents. The loader goes first when the
// thread ends, so what it frees can still reach the cache.
struct SThreadXml {
    CBlockCache cache;
    std::unique_ptr<CXmlLoader> pLoader;
};

SThreadXml& ThreadXml() {
    thread_local SThreadXml t_xml;
    return t_xml;
}

CXmlLoader& ThreadLoader() {
    SThreadXml& xml = ThreadXml();
    if (!xml.pLoader) xml.pLoader = std::make_unique<CXmlLoader>();
    return *xml.pLoader;
}

void DiscardThreadLoader() { ThreadXml().pLoader.reset(); }

// ---------------------------------------------------------------------------
// The COM objects. Each node object keeps the Xerces document it belongs to
// alive, so a node outlives a loadXML that replaced its document's content.

struct SDomReleaser {
    void operator()(xc::DOMDocument* pDoc) const {
        if (pDoc) pDoc->release();
    }
};
using DomPtr = std::shared_ptr<xc::DOMDocument>;

DomPtr MakeDomPtr(xc::DOMDocument* pDoc) {
    // A shared pointer that cannot be made releases the document with its releaser.
    return DomPtr(pDoc, SDomReleaser());
}

// Asked of an interface pointer, gives the node object behind it (its
// CXmlNodeCore, not counted): a node handed in must be one of this component.
const IID IID_CXmlNodeCore = {0x7C1D52A0, 0x44E3, 0x4B8F, {0x9A, 0x31, 0x6E, 0x0B, 0x58, 0xD2, 0x17, 0xC4}};

// What every node object carries.
class CXmlNodeCore {
public:
    CXmlNodeCore(DomPtr spDom, xc::DOMNode* pNode) : m_spDom(std::move(spDom)), m_pNode(pNode) {}
    virtual ~CXmlNodeCore() = default;

    DomPtr m_spDom;
    xc::DOMNode* m_pNode;
};

HRESULT WrapNode(const DomPtr& spDom, xc::DOMNode* pNode, IXMLDOMNode** ppNode);

CXmlNodeCore* NodeCoreOf(IXMLDOMNode* pNode) {
    void* pCore = nullptr;
    if (!pNode || pNode->QueryInterface(IID_CXmlNodeCore, &pCore) != S_OK) return nullptr;
    return static_cast<CXmlNodeCore*>(pCore);
}

template <class Interface>
class CXmlNode : public Interface, public CXmlNodeCore {
public:
    using CXmlNodeCore::CXmlNodeCore;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_CXmlNodeCore) {
            *ppv = static_cast<CXmlNodeCore*>(this);
            return S_OK;
        }
        if (!Supports(riid)) return E_NOINTERFACE;
        *ppv = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_cRef; }
    ULONG Release() override {
        const ULONG c = --m_cRef;
        if (c == 0) delete this;
        return c;
    }

    HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
        if (outNewChild) *outNewChild = nullptr;
        CXmlNodeCore* pChild = NodeCoreOf(newChild);
        if (!pChild || !m_pNode) return E_INVALIDARG;
        // A node cannot go below itself; the library does not refuse that for
        // every node, and a cycle would never end a walk.
        if (pChild->m_pNode == m_pNode) return E_FAIL;
        if (pChild->m_pNode->hasChildNodes()) {
            for (const xc::DOMNode* pAncestor = m_pNode; pAncestor; pAncestor = pAncestor->getParentNode())
                if (pAncestor == pChild->m_pNode) return E_FAIL;
        }
        return Guarded([&] {
            XercesAppendChild(m_pNode, pChild->m_pNode);
            if (outNewChild) {
                newChild->AddRef();
                *outNewChild = newChild;
            }
            return S_OK;
        });
    }

    HRESULT get_xml(BSTR* xmlString) override {
        if (!xmlString) return E_POINTER;
        *xmlString = nullptr;
        return Guarded([&] {
            CXmlWriter writer;
            const std::u16string text = m_pNode ? writer.Write(m_pNode) : std::u16string();
            *xmlString = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            return *xmlString ? S_OK : E_OUTOFMEMORY;
        });
    }

protected:
    virtual ~CXmlNode() = default;

    bool Supports(REFIID riid) const {
        if (riid == IID_IUnknown || riid == IID_IXMLDOMNode) return true;
        if constexpr (std::is_same_v<Interface, IXMLDOMElement>) return riid == IID_IXMLDOMElement;
        if constexpr (std::is_same_v<Interface, IXMLDOMProcessingInstruction>)
            return riid == IID_IXMLDOMProcessingInstruction;
        if constexpr (std::is_same_v<Interface, IXMLDOMDocument>) return riid == IID_IXMLDOMDocument;
        return false;
    }

private:
    std::atomic<ULONG> m_cRef{1};
};

// The descendant elements of one element with one tag name ("*": any), in
// document order, looked up when an item is asked for. The walk keeps its
// own path: asking the library for parents is slow.
class CXmlNodeList final : public IXMLDOMNodeList {
public:
    CXmlNodeList(DomPtr spDom, xc::DOMNode* pRoot, std::u16string strName)
        : m_spDom(std::move(spDom)), m_pRoot(pRoot), m_strName(std::move(strName)), m_bAnyName(m_strName == u"*") {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IXMLDOMNodeList) return E_NOINTERFACE;
        *ppv = static_cast<IXMLDOMNodeList*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_cRef; }
    ULONG Release() override {
        const ULONG c = --m_cRef;
        if (c == 0) delete this;
        return c;
    }

    HRESULT get_item(LONG index, IXMLDOMNode** listItem) override {
        if (!listItem) return E_POINTER;
        *listItem = nullptr;
        if (index < 0) return S_FALSE;
        return Guarded([&] {
            xc::DOMNode* pNode = Find(index);
            if (!pNode) return S_FALSE;
            return WrapNode(m_spDom, pNode, listItem);
        });
    }

private:
    ~CXmlNodeList() = default;

    bool Matches(const xc::DOMNode* pNode) const {
        if (pNode->getNodeType() != xc::DOMNode::ELEMENT_NODE) return false;
        return m_bAnyName || SameName(pNode->getNodeName());
    }

    // Compared as it goes: measuring every node name first would double the walk's cost.
    bool SameName(const XMLCh* pszName) const {
        for (const char16_t c : m_strName) {
            if (*pszName == 0 || *pszName != c) return false;
            ++pszName;
        }
        return *pszName == 0;
    }

    xc::DOMNode* Find(LONG index) {
        std::vector<xc::DOMNode*> arrPath;
        xc::DOMNode* pNode = m_pRoot->getFirstChild();
        while (pNode) {
            if (Matches(pNode) && index-- == 0) return pNode;
            if (xc::DOMNode* pChild = pNode->getFirstChild()) {
                arrPath.push_back(pNode);
                pNode = pChild;
                continue;
            }
            while (pNode && !pNode->getNextSibling()) {
                if (arrPath.empty()) return nullptr;
                pNode = arrPath.back();
                arrPath.pop_back();
            }
            pNode = pNode ? pNode->getNextSibling() : nullptr;
        }
        return nullptr;
    }

    std::atomic<ULONG> m_cRef{1};
    DomPtr m_spDom;
    xc::DOMNode* m_pRoot;
    std::u16string m_strName;
    bool m_bAnyName;
};

class CXmlElement final : public CXmlNode<IXMLDOMElement> {
public:
    using CXmlNode::CXmlNode;

    HRESULT getAttribute(BSTR name, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        value->vt = VT_NULL;
        return Guarded([&] {
            const xc::DOMAttr* pAttr = Element()->getAttributeNode(CDomText(name));
            if (!pAttr) return S_FALSE;
            BSTR bstr = nullptr;
            const HRESULT hr = NewBstr(AttributeValue(pAttr), &bstr);
            if (FAILED(hr)) return hr;
            value->vt = VT_BSTR;
            value->bstrVal = bstr;
            return S_OK;
        });
    }

    HRESULT setAttribute(BSTR name, VARIANT value) override {
        CComVariant text;
        const VARIANT* pText = &value;
        if (value.vt != VT_BSTR) {
            const HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
            if (FAILED(hr)) return hr;
            pText = &text;
        }
        return Guarded([&] {
            XercesSetAttribute(Element(), CDomText(name), CDomText(pText->bstrVal));
            return S_OK;
        });
    }

    HRESULT getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) override {
        if (!resultList) return E_POINTER;
        *resultList = nullptr;
        return Guarded([&] {
            const UINT cch = SysStringLen(tagName);
            *resultList = new CXmlNodeList(m_spDom, m_pNode, std::u16string(tagName ? tagName : u"", cch));
            return S_OK;
        });
    }

private:
    xc::DOMElement* Element() const { return static_cast<xc::DOMElement*>(m_pNode); }
};

using CXmlProcessingInstruction = CXmlNode<IXMLDOMProcessingInstruction>;
using CXmlOtherNode = CXmlNode<IXMLDOMNode>;

class CXmlDocument final : public CXmlNode<IXMLDOMDocument> {
public:
    // The document is empty; its library document is made when a node is
    // first created or appended, so a document that only loads never makes one.
    CXmlDocument() : CXmlNode(nullptr, nullptr) {}

    HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
        if (outNewChild) *outNewChild = nullptr;
        const HRESULT hr = Guarded([&] { return EnsureDom(); });
        if (FAILED(hr)) return hr;
        return CXmlNode::appendChild(newChild, outNewChild);
    }

    HRESULT createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) override {
        if (!pi) return E_POINTER;
        *pi = nullptr;
        return Guarded([&] {
            if (const HRESULT hr = EnsureDom(); FAILED(hr)) return hr;
            xc::DOMProcessingInstruction* pNode =
                m_spDom->createProcessingInstruction(CDomText(target), CDomText(data));
            *pi = new CXmlProcessingInstruction(m_spDom, pNode);
            return S_OK;
        });
    }

    HRESULT createElement(BSTR tagName, IXMLDOMElement** element) override {
        if (!element) return E_POINTER;
        *element = nullptr;
        return Guarded([&] {
            if (const HRESULT hr = EnsureDom(); FAILED(hr)) return hr;
            xc::DOMElement* pNode = m_spDom->createElement(CDomText(tagName));
            *element = new CXmlElement(m_spDom, pNode);
            return S_OK;
        });
    }

    HRESULT loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) override {
        if (isSuccessful) *isSuccessful = VARIANT_FALSE;
        const HRESULT hr = Guarded([&] {
            xc::DOMDocument* pLoaded = ThreadLoader().Load(bstrXML, SysStringLen(bstrXML));
            if (!pLoaded) return S_FALSE;
            m_spDom = MakeDomPtr(pLoaded);
            m_pNode = pLoaded;
            return S_OK;
        });
        // A parser that threw may hold a half-built state: the next load gets a fresh one.
        if (FAILED(hr)) DiscardThreadLoader();
        if (hr == S_OK && isSuccessful) *isSuccessful = VARIANT_TRUE;
        return hr;
    }

    HRESULT get_documentElement(IXMLDOMElement** DOMElement) override {
        if (!DOMElement) return E_POINTER;
        *DOMElement = nullptr;
        return Guarded([&] {
            xc::DOMElement* pRoot = m_spDom ? m_spDom->getDocumentElement() : nullptr;
            if (!pRoot) return S_FALSE;
            *DOMElement = new CXmlElement(m_spDom, pRoot);
            return S_OK;
        });
    }

private:
    HRESULT EnsureDom() {
        if (m_spDom) return S_OK;
        xc::DOMImplementation* pImpl = DomImplementation();
        if (!pImpl) return E_FAIL;
        ThreadXml();
        m_spDom = MakeDomPtr(pImpl->createDocument(CBudgetedMemoryManager::Instance()));
        m_pNode = m_spDom.get();
        return S_OK;
    }
};

HRESULT WrapNode(const DomPtr& spDom, xc::DOMNode* pNode, IXMLDOMNode** ppNode) {
    switch (pNode->getNodeType()) {
    case xc::DOMNode::ELEMENT_NODE: *ppNode = new CXmlElement(spDom, pNode); break;
    case xc::DOMNode::PROCESSING_INSTRUCTION_NODE: *ppNode = new CXmlProcessingInstruction(spDom, pNode); break;
    default: *ppNode = new CXmlOtherNode(spDom, pNode); break;
    }
    return S_OK;
}

HRESULT CreateDomDocument(REFIID riid, LPVOID* ppv) {
    if (!EnsureXerces()) return E_FAIL;
    IXMLDOMDocument* pDoc = nullptr;
    const HRESULT hr = Guarded([&] {
        pDoc = new CXmlDocument();
        return S_OK;
    });
    if (FAILED(hr)) return hr;
    const HRESULT hrQuery = pDoc->QueryInterface(riid, ppv);
    pDoc->Release();
    return hrQuery;
}

struct SAutoRegister {
    SAutoRegister() { MsXmlRegisterServer(); }
} g_autoRegister;

}  // namespace

HRESULT MsXmlRegisterServer() {
    return CoRegisterInprocClass(CLSID_DOMDocument, u"MSXML.domdocument", &CreateDomDocument);
}

HRESULT MsXmlUnregisterServer() { return CoUnregisterInprocClass(CLSID_DOMDocument); }
