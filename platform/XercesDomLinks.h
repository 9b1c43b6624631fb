#pragma once

// Cheaper equivalents of two library DOM mutations, for the XML DOM
// component, taken only where the outcome is the same as the library call's.
//
// In Xerces-C 3.2 every step from a node to its link record is a cross
// dynamic_cast (several hundred instructions, type-name compares included),
// and one appendChild or setAttribute makes a dozen of them: building a small
// document cost far more in those casts than in the nodes. Where the node
// kinds are known, the links are set here directly, as the library sets them;
// every other case, and any other library version, takes the library call.

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

// pParent->appendChild(pChild), with the library's checks and outcome.
XERCES_CPP_NAMESPACE::DOMNode* XercesAppendChild(XERCES_CPP_NAMESPACE::DOMNode* pParent,
                                                 XERCES_CPP_NAMESPACE::DOMNode* pChild);

// pElement->setAttribute(pszName, pszValue), with the library's checks and outcome.
void XercesSetAttribute(XERCES_CPP_NAMESPACE::DOMElement* pElement, const XMLCh* pszName, const XMLCh* pszValue);
