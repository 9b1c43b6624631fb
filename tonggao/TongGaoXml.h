#pragma once

// The TongGao XML document: a UTF-16 text whose first node is the XML
// declaration (a processing instruction "xml") and whose root element
// "TongGaoData" has one empty child element per field of TongGaoData, in
// field order and named like the field, each with the single attribute
// "Value" holding the field's text:
//   GUID        8-4-4-4-12 upper-case hexadecimal digits, no braces
//   strings     unchanged (the DOM escapes and unescapes markup)
//   dates       "%Y-%m-%d %H:%M:%S"; "Invalid DateTime" or "" for an
//               invalid or null date
//   integers    "%d"; the child task type as a signed 32-bit number
//
// The document is written and read through the XML DOM component created
// from the ProgID "MSXML.domdocument"; each call creates its own document.
// Results: 0 is success, anything else is a failure.

#include "platform/CString.h"
#include "platform/Com.h"
#include "platform/MsXml.h"
#include "platform/WinTypes.h"
#include "tonggao/TongGaoData.h"

// The document text of the record into strXml. On failure (the first
// failing status: no document object, or a DOM operation that failed)
// strXml is left as it was.
HRESULT BuildTongGaoXml(TongGaoData data, CString& strXml);

// Reads the text into the record: 0 when it was loaded and read; -1 when it
// is not a well-formed XML document, the empty text included (the record is
// untouched); the creation failure when no document object could be made
// (the record is untouched); the failing status of a DOM operation that
// failed while reading (the fields before it have been read).
HRESULT ParseTongGaoXml(TongGaoData& data, CString strXml);

// Creates the DOM document object into spDoc (emptied first); 0 or the
// first failing status, spDoc then empty.
HRESULT CreateXmlDocument(CComPtr<IXMLDOMDocument>& spDoc);

// Appends the root "TongGaoData" and its 21 elements to the document.
HRESULT WriteTongGaoElements(IXMLDOMDocument* pDoc, TongGaoData data);

// Reads, for each field, the first descendant element of pRoot named like
// the field, at any depth and in any order; a field whose element is
// missing, or has no "Value" attribute, keeps its value.
HRESULT ReadTongGaoElements(TongGaoData& data, IXMLDOMElement* pRoot);

// The integer reader of the "Value" texts: leading white space, an optional
// sign, then decimal digits up to the first other character; no digits give
// 0. A number beyond the signed 32-bit range saturates at INT32_MIN or
// INT32_MAX, as the run time's decimal conversion does.
LONG TongGaoTextToInt(const CString& strText);
