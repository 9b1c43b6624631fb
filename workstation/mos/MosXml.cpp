/*
 * Reads a UTF-16 message into a tree of elements, and writes elements and escaped text back out as
 * UTF-8. ParseMosXml sets up a Xerces reader, hands its events to a TreeBuilder and takes the root
 * once the parse has returned; whatever the builder refuses comes back as a Refused exception and
 * ends up in the result's error text. The builder keeps the chain of open elements, which decides
 * where each new element and each run of text goes. Lookups then search the finished tree, while
 * MosXmlWriter only appends to one string and never consults the tree.
 */
#include "workstation/mos/MosXml.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <bit>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/CString.h"

namespace workstation::mos {

namespace xc = xercesc;

namespace {

// Deeper than any MOS message nests; a message that goes deeper is refused rather than read
// into a tree that deep.
constexpr int kDeepest = 64;

// The length counts UTF-16 units. It is passed along because the text Xerces hands to characters
// need not end in a null.
std::string Utf8(const XMLCh* text, std::size_t length)
{
    return Utf16ToUtf8(std::u16string_view(text, length));
}

std::string Utf8(const XMLCh* text)
{
    return text ? Utf8(text, std::char_traits<char16_t>::length(text)) : std::string();
}

// Xerces must be initialized before any reader is made. Several threads may parse at once, so
// call_once lets one of them do it while the others wait; if it throws, the next call tries again.
void InitializeXerces()
{
    static std::once_flag once;
    std::call_once(once, [] { xc::XMLPlatformUtils::Initialize(); });
}

// Thrown from inside the reader's callbacks to stop the parse at once. The flag travels with it so
// that ParseMosXml can tell a document type or entity declaration from other errors.
struct Refused : std::runtime_error {
    Refused(const std::string& what, bool doctype) : std::runtime_error(what), bDoctype(doctype) {}
    bool bDoctype;
};

std::string_view TrimView(std::string_view text)
{
    // For " a b \r\n", first is 1 and last is 3, so three characters remain: "a b". Text of
    // nothing but white space gives an empty view.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

class TreeBuilder : public xc::DefaultHandler {
public:
    void setDocumentLocator(const xc::Locator* const locator) override { m_locator = locator; }

    void startElement(const XMLCh* const, const XMLCh* const localName, const XMLCh* const,
                      const xc::Attributes& attributes) override
    {
        // The new element is not in m_open yet, so with 64 elements open the 65th level is
        // refused.
        if (static_cast<int>(m_open.size()) >= kDeepest)
            throw Refused(Where() + "elements nest deeper than " + std::to_string(kDeepest), false);
        MosElement element;
        element.name = Utf8(localName);
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            element.attributes.emplace_back(Utf8(attributes.getLocalName(i)), Utf8(attributes.getValue(i)));
        if (m_open.empty()) {
            m_root = std::move(element);
            m_open.push_back(&m_root);
        } else {
            // A sibling is appended only after the earlier ones have closed, so growth of this
            // vector moves closed elements alone. The pointers in m_open, all to ancestors, stay
            // valid.
            auto& siblings = m_open.back()->children;
            siblings.push_back(std::move(element));
            m_open.push_back(&siblings.back());
        }
    }

    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { m_open.pop_back(); }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (m_open.empty())
            return;
        const std::string text = Utf8(chars, length);
        m_open.back()->text += text;
        // The chain includes the element itself. For <a>x<b>y</b>z</a>, the text of a is "xz" and
        // its allText "xyz", in the order the runs arrive.
        for (MosElement* open : m_open)
            open->allText += text;
    }

    void fatalError(const xc::SAXParseException& e) override
    {
        throw Refused("line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) +
                          ": " + Utf8(e.getMessage()),
                      false);
    }
    // Errors that Xerces could carry on after end the parse too, so no tree is returned from a
    // message that raised one.
    void error(const xc::SAXParseException& e) override { fatalError(e); }

    // Reached at the start of the declaration, before the entities inside it; the two entity
    // handlers below refuse those as well should they be called.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        throw Refused(Where() + "the message declares a document type; MOS messages carry none", true);
    }
    void internalEntityDecl(const XMLCh* const, const XMLCh* const) override
    {
        throw Refused(Where() + "the message declares an entity", true);
    }
    void externalEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        throw Refused(Where() + "the message declares an entity", true);
    }
    xc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        static const XMLByte kNothing[1] = {0};
        // The reader takes ownership of the source but not of the bytes, which is why kNothing is
        // static.
        return new xc::MemBufInputSource(kNothing, 0, u"none", false);
    }

    MosElement TakeRoot() { return std::move(m_root); }

private:
    std::string Where() const
    {
        return m_locator ? "line " + std::to_string(m_locator->getLineNumber()) + ": " : std::string();
    }

    const xc::Locator* m_locator = nullptr;
    MosElement m_root;
    std::vector<MosElement*> m_open;  // the root first; children never move while open
};

}  // namespace

// Looks at direct children only, in document order, by exact name. The pointer leads into this
// element's vector, so it lasts only until children changes or the element goes away.
const MosElement* MosElement::Child(std::string_view childName) const
{
    for (const MosElement& child : children)
        if (child.name == childName)
            return &child;
    return nullptr;
}

std::vector<const MosElement*> MosElement::ChildrenNamed(std::string_view childName) const
{
    std::vector<const MosElement*> found;
    for (const MosElement& child : children)
        if (child.name == childName)
            found.push_back(&child);
    return found;
}

// A missing child and a child holding only white space both give an empty string; use Child to
// tell them apart.
std::string MosElement::ChildText(std::string_view childName) const
{
    const MosElement* child = Child(childName);
    return child ? child->Trimmed() : std::string();
}

std::string MosElement::Trimmed() const
{
    return std::string(TrimView(text));
}

MosParsed ParseMosXml(std::u16string_view message)
{
    MosParsed parsed;
    if (message.empty()) {
        parsed.error = "the message is empty";
        return parsed;
    }
    // Initialization and the reader's setup stand outside the try block, so an exception from them
    // reaches the caller instead of becoming parsed.error.
    InitializeXerces();
    std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(xc::XMLUni::fgXercesSchema, false);
    reader->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    xc::SecurityManager security;
    security.setEntityExpansionLimit(1);
    // The reader keeps this pointer, as it does those to the builder below, so both objects must
    // live until parse returns.
    reader->setProperty(xc::XMLUni::fgXercesSecurityManager, &security);
    TreeBuilder builder;
    reader->setEntityResolver(&builder);
    reader->setContentHandler(&builder);
    reader->setErrorHandler(&builder);
    reader->setDeclarationHandler(&builder);
    // The lexical handler is what delivers startDTD, and the declaration handler the entity
    // declarations; without them those refusals would never run.
    reader->setLexicalHandler(&builder);
    // The units are this machine's: the reader is told so, whatever the message declares.
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(message.data()), message.size() * 2, u"mos", false);
    source.setEncoding(std::endian::native == std::endian::little ? u"UTF-16LE" : u"UTF-16BE");
    try {
        reader->parse(source);
        // Taken only after the whole message has been read, so a failed parse leaves root empty
        // rather than half built.
        parsed.root = builder.TakeRoot();
        parsed.ok = true;
    } catch (const Refused& e) {
        parsed.error = e.what();
        parsed.declaresDoctype = e.bDoctype;
    } catch (const xc::XMLException& e) {
        parsed.error = Utf8(e.getMessage());
    } catch (const xc::SAXException& e) {
        parsed.error = Utf8(e.getMessage());
    }
    return parsed;
}

void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character; as unsigned it is 195 and is kept.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break;
            out.push_back(c);
        }
    }
}

// The name is written as given, without escaping, and nothing checks that Open and Close pair up;
// both are up to the caller.
MosXmlWriter& MosXmlWriter::Open(std::string_view name)
{
    m_text.push_back('<');
    m_text += name;
    m_text.push_back('>');
    return *this;
}

MosXmlWriter& MosXmlWriter::Close(std::string_view name)
{
    m_text += "</";
    m_text += name;
    m_text.push_back('>');
    return *this;
}

MosXmlWriter& MosXmlWriter::Text(std::string_view text)
{
    AppendEscaped(m_text, text);
    return *this;
}

MosXmlWriter& MosXmlWriter::Element(std::string_view name, std::string_view text)
{
    // An empty text gives <name></name>, where Empty gives <name/>.
    return Open(name).Text(text).Close(name);
}

MosXmlWriter& MosXmlWriter::Empty(std::string_view name)
{
    m_text.push_back('<');
    m_text += name;
    m_text += "/>";
    return *this;
}

MosXmlWriter& MosXmlWriter::Raw(std::string_view markup)
{
    m_text += markup;
    return *this;
}

}  // namespace workstation::mos
