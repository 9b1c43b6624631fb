#pragma once

// The XML DOM component: a document object of the class registered under
// the ProgID "MSXML.domdocument", used through its document, node, element,
// node-list and processing-instruction interfaces. Every operation returns
// a result code and never throws.
//
// Out parameters are set to null (or VARIANT_FALSE / VT_NULL) first; a
// returned interface is the caller's to release. A node stays usable as long
// as the caller holds it, also after loadXML has replaced the content of its
// document. Text is UTF-16 throughout and BSTR arguments must be real BSTRs.
//
// loadXML accepts only a well-formed XML 1.0 document (a declaration of
// another version is refused). It never loads an external
// DTD or external entity (references to external entities expand to
// nothing), and it bounds entity expansion (at most 10 000 expansions, and a
// memory budget of 16 MB plus 32 bytes per byte of text while parsing), so a
// text cannot read local files or exhaust memory; a text past those bounds
// is refused. A leading byte order mark is skipped. The xml property writes no declaration of its
// own: a processing instruction with target "xml" written as the document's
// first child serves as its declaration. Characters that XML cannot carry
// (control characters other than tab, line feed and carriage return,
// unpaired surrogates, U+FFFE and U+FFFF) are written as U+FFFD, so the text
// is always well-formed; tab, line feed and carriage return inside attribute
// values are written as character references and so read back unchanged.

#include "platform/Com.h"
#include "platform/ComVariant.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

struct IXMLDOMElement;
struct IXMLDOMNodeList;
struct IXMLDOMProcessingInstruction;

// What every node offers.
struct PLATFORM_API IXMLDOMNode : public IUnknown {
    // Makes newChild the last child; outNewChild (optional) receives it.
    virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
    // The serialized text of the node and everything below it.
    virtual HRESULT get_xml(BSTR* xmlString) = 0;

protected:
    ~IXMLDOMNode() = default;
};

struct PLATFORM_API IXMLDOMElement : public IXMLDOMNode {
    // The attribute's value as VT_BSTR (S_OK), or VT_NULL (S_FALSE) when the
    // element has no such attribute.
    virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
    // Creates or replaces the attribute; a value that is not a string is
    // converted to one.
    virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
    // All descendant elements of that tag name ("*": of any name), in
    // document order.
    virtual HRESULT getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) = 0;

protected:
    ~IXMLDOMElement() = default;
};

struct PLATFORM_API IXMLDOMNodeList : public IUnknown {
    // The node at the index; null and S_FALSE past the end.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** listItem) = 0;

protected:
    ~IXMLDOMNodeList() = default;
};

struct PLATFORM_API IXMLDOMProcessingInstruction : public IXMLDOMNode {
protected:
    ~IXMLDOMProcessingInstruction() = default;
};

struct PLATFORM_API IXMLDOMDocument : public IXMLDOMNode {
    // A new processing instruction, not yet in the tree.
    virtual HRESULT createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) = 0;
    // A new empty element, not yet in the tree.
    virtual HRESULT createElement(BSTR tagName, IXMLDOMElement** element) = 0;
    // VARIANT_TRUE (S_OK) when bstrXML is a well-formed document, which then
    // replaces the content; VARIANT_FALSE otherwise, the content unchanged,
    // with S_FALSE (E_OUTOFMEMORY for a text past the memory budget).
    virtual HRESULT loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) = 0;
    // The root element; null and S_FALSE when there is none.
    virtual HRESULT get_documentElement(IXMLDOMElement** DOMElement) = 0;

protected:
    ~IXMLDOMDocument() = default;
};

PLATFORM_API extern const IID IID_IXMLDOMNode;
PLATFORM_API extern const IID IID_IXMLDOMElement;
PLATFORM_API extern const IID IID_IXMLDOMNodeList;
PLATFORM_API extern const IID IID_IXMLDOMProcessingInstruction;
PLATFORM_API extern const IID IID_IXMLDOMDocument;
PLATFORM_API extern const CLSID CLSID_DOMDocument;

// Registers the document class under CLSID_DOMDocument and the ProgID
// "MSXML.domdocument" (done when the library loads), or removes it.
PLATFORM_API HRESULT MsXmlRegisterServer();
PLATFORM_API HRESULT MsXmlUnregisterServer();
