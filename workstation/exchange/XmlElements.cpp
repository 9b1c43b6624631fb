/*
 * Runs a Xerces SAX2 parse over a document in memory and hands element starts, element ends and
 * text to the caller's callbacks as UTF-8. Handler receives the parser's events, counts the depth
 * and ends the parse by throwing Refused. ReadXmlElements sets up the parser and turns that
 * exception, or one of Xerces' own, into the returned message; an empty message means success.
 * Callbacks run during the parse, so some may already have run when an error comes back.
 */
#include "workstation/exchange/XmlElements.h"

#include "workstation/text/Utf16.h"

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

#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace workstation::exchange {

namespace xc = xercesc;

namespace {

// A lone surrogate, which UTF-8 cannot hold, becomes U+FFFD.
std::string Utf8(const XMLCh* text, std::size_t length)
{
    // The view compiles only where XMLCh is char16_t, as do the u"" literals passed to Xerces
    // below.
    return text::Utf16ToUtf8(std::u16string_view(text, length));
}

std::string Utf8(const XMLCh* text)
{
    return text ? Utf8(text, std::char_traits<char16_t>::length(text)) : std::string();
}

void InitializeXerces()
{
    // Xerces must be initialized before a reader is created. Threads that arrive together wait
    // here until the one call is done.
    static std::once_flag once;
    std::call_once(once, [] { xc::XMLPlatformUtils::Initialize(); });
}

// Carries a finished UTF-8 message out through the parser. It is not a Xerces exception, so it has
// a catch of its own.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Serves one parse: the depth is not reset, and it stays where it was when an exception ends the
// reading. The events are held by reference and must outlive the handler.
class Handler : public xc::DefaultHandler {
public:
    explicit Handler(const XmlEvents& events) : m_events(events) {}

    void setDocumentLocator(const xc::Locator* const locator) override { m_locator = locator; }

    void startElement(const XMLCh* const, const XMLCh* const localName, const XMLCh* const,
                      const xc::Attributes& attributes) override
    {
        // Counted even without a start callback, since the end callback needs it too. The root has
        // depth 1, and an element's start and end report the same depth.
        ++m_depth;
        if (!m_events.start)
            return;
        m_start.name = Utf8(localName);
        m_start.attributes.clear();
        // Local names drop the prefix, so "xlink:href" is stored as "href".
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            m_start.attributes.emplace_back(Utf8(attributes.getLocalName(i)), Utf8(attributes.getValue(i)));
        m_start.line = m_locator ? static_cast<int>(m_locator->getLineNumber()) : 0;
        m_start.depth = m_depth;
        m_events.start(m_start);
    }

    void endElement(const XMLCh* const, const XMLCh* const localName, const XMLCh* const) override
    {
        if (m_events.end)
            m_events.end(Utf8(localName), m_depth);
        --m_depth;
    }

    // The parser may deliver one run of text in several pieces, so a callback that needs the whole
    // must join them until the next element event.
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (m_events.text)
            m_events.text(Utf8(chars, length));
    }

    void fatalError(const xc::SAXParseException& e) override
    {
        throw Refused("line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) +
                      ": " + Utf8(e.getMessage()));
    }
    // Errors that the parser could recover from end the reading as well.
    void error(const xc::SAXParseException& e) override { fatalError(e); }

    // Entities are the way to a billion laughs and to files outside the document; these
    // formats need none, so a declaration ends the reading before any expansion.
    void elementDecl(const XMLCh* const, const XMLCh* const) override {}
    void attributeDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const,
                       const XMLCh* const) override
    {
    }
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const) override { RefuseEntity(name); }
    void externalEntityDecl(const XMLCh* const name, const XMLCh* const, const XMLCh* const) override
    {
        RefuseEntity(name);
    }

    // Any external entity or DTD a document names reads as empty text: nothing is fetched.
    xc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        static const XMLByte kNothing[1] = {0};
        // The parser takes ownership of the returned source and deletes it. The false keeps the
        // source from deleting the static buffer.
        return new xc::MemBufInputSource(kNothing, 0, u"none", false);
    }

private:
    void RefuseEntity(const XMLCh* name)
    {
        const int line = m_locator ? static_cast<int>(m_locator->getLineNumber()) : 0;
        throw Refused("line " + std::to_string(line) + ": the document declares the entity \"" + Utf8(name) +
                      "\"; documents with entity declarations are not read");
    }

    const XmlEvents& m_events;
    const xc::Locator* m_locator = nullptr;
    XmlStart m_start;
    int m_depth = 0;
};

}  // namespace

// Null means that the attribute is missing, which differs from an empty value. The pointer leads
// into attributes and goes stale when they change; if two share a local name, the first is found.
const std::string* XmlStart::Attribute(std::string_view attribute) const
{
    for (const auto& [name, value] : attributes)
        if (name == attribute)
            return &value;
    return nullptr;
}

std::string ReadXmlElements(std::string_view file, const XmlEvents& events)
{
    if (file.empty())
        return "the file is empty";
    InitializeXerces();
    std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
    // Without namespace processing the handler could not rely on the local names it reports.
    reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(xc::XMLUni::fgXercesSchema, false);
    reader->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    xc::SecurityManager security;
    security.setEntityExpansionLimit(100);
    // The property keeps only the pointer, so security has to live until the parse is over.
    reader->setProperty(xc::XMLUni::fgXercesSecurityManager, &security);
    Handler handler(events);
    // Each role is registered separately. Without the declaration handler, entity declarations
    // would not reach RefuseEntity.
    reader->setEntityResolver(&handler);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->setDeclarationHandler(&handler);
    // The bytes are not copied, and the false leaves them with the caller, so file must stay valid
    // during the parse.
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(file.data()), file.size(), u"file", false);
    // The three types share no base that is caught here, so each needs its own clause. Other
    // exceptions, such as one thrown by a callback, go on to the caller.
    try {
        reader->parse(source);
    } catch (const Refused& e) {
        return e.what();
    } catch (const xc::XMLException& e) {
        return Utf8(e.getMessage());
    } catch (const xc::SAXException& e) {
        return Utf8(e.getMessage());
    }
    return {};
}

}  // namespace workstation::exchange
