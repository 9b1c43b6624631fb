#include "platform/XercesDomLinks.h"

#include <xercesc/util/XercesVersion.hpp>

#if XERCES_VERSION_MAJOR == 3 && XERCES_VERSION_MINOR == 2
#define TG_XERCES_DIRECT_LINKS 1
#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/dom/impl/DOMAttrMapImpl.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/dom/impl/DOMElementImpl.hpp>
#include <xercesc/dom/impl/DOMTextImpl.hpp>
#endif

namespace xc = XERCES_CPP_NAMESPACE;

#ifdef TG_XERCES_DIRECT_LINKS

namespace {

// Every element node of the library is a DOMElementImpl (the namespace-aware
// kinds derive from it), so the node type alone makes this cast safe.
xc::DOMElementImpl* ElementImpl(xc::DOMNode* pNode) {
    return static_cast<xc::DOMElementImpl*>(static_cast<xc::DOMElement*>(pNode));
}

bool IsElement(const xc::DOMNode* pNode) { return pNode && pNode->getNodeType() == xc::DOMNode::ELEMENT_NODE; }

// The case the library's own fast append (used by its parser) covers, with
// each of its assumptions checked: a childless, parentless, writable element
// of the same document goes last below a writable element whose first and
// last children, if any, are elements, in a document without ranges. A
// childless node cannot close a cycle. Documents are left out: the library
// records their root element when one is appended.
bool CanLinkLast(xc::DOMNode* pParent, xc::DOMNode* pChild) {
    if (!IsElement(pParent) || !IsElement(pChild) || pParent == pChild) return false;
    xc::DOMElementImpl* pParentImpl = ElementImpl(pParent);
    xc::DOMElementImpl* pChildImpl = ElementImpl(pChild);
    if (pParentImpl->fNode.isReadOnly() || pChildImpl->fNode.isReadOnly()) return false;
    if (pChildImpl->fNode.isOwned() || pChildImpl->fParent.fFirstChild) return false;
    xc::DOMDocument* pDoc = pParentImpl->fParent.fOwnerDocument;
    if (!pDoc || pChildImpl->fParent.fOwnerDocument != pDoc) return false;
    if (static_cast<xc::DOMDocumentImpl*>(pDoc)->getRanges()) return false;
    if (xc::DOMNode* pFirst = pParentImpl->fParent.fFirstChild) {
        if (!IsElement(pFirst) || !IsElement(ElementImpl(pFirst)->fChild.previousSibling)) return false;
    }
    return true;
}

// The last child is kept as the first child's previous sibling.
void LinkLast(xc::DOMNode* pParent, xc::DOMNode* pChild) {
    xc::DOMElementImpl* pParentImpl = ElementImpl(pParent);
    xc::DOMElementImpl* pChildImpl = ElementImpl(pChild);
    pChildImpl->fNode.fOwnerNode = pParent;
    pChildImpl->fNode.isOwned(true);
    if (xc::DOMNode* pFirst = pParentImpl->fParent.fFirstChild) {
        xc::DOMElementImpl* pFirstImpl = ElementImpl(pFirst);
        xc::DOMNode* pLast = pFirstImpl->fChild.previousSibling;
        ElementImpl(pLast)->fChild.nextSibling = pChild;
        pChildImpl->fChild.previousSibling = pLast;
        pFirstImpl->fChild.previousSibling = pChild;
    } else {
        pParentImpl->fParent.fFirstChild = pChild;
        pChildImpl->fNode.isFirstChild(true);
        pChildImpl->fChild.previousSibling = pChild;
    }
    static_cast<xc::DOMDocumentImpl*>(pParentImpl->fParent.fOwnerDocument)->changed();
}

}  // namespace

xc::DOMNode* XercesAppendChild(xc::DOMNode* pParent, xc::DOMNode* pChild) {
    if (!CanLinkLast(pParent, pChild)) return pParent->appendChild(pChild);
    LinkLast(pParent, pChild);
    return pChild;
}

void XercesSetAttribute(xc::DOMElement* pElement, const XMLCh* pszName, const XMLCh* pszValue) {
    xc::DOMElementImpl* pImpl = static_cast<xc::DOMElementImpl*>(pElement);
    xc::DOMDocument* pDoc = pImpl->fParent.fOwnerDocument;
    // Replacing a value (or a default one) and read-only elements take the library's way.
    if (!pDoc || !pszValue || pImpl->fNode.isReadOnly() || !pImpl->fAttributes ||
        pImpl->fAttributes->getNamedItem(pszName)) {
        pElement->setAttribute(pszName, pszValue);
        return;
    }
    // A new attribute holding one text node, as the library's parser makes it;
    // the document checks the name.
    auto* pAttr = static_cast<xc::DOMAttrImpl*>(pDoc->createAttribute(pszName));
    xc::DOMText* pText = pDoc->createTextNode(pszValue);
    auto* pTextImpl = static_cast<xc::DOMTextImpl*>(pText);
    pTextImpl->fNode.fOwnerNode = pAttr;
    pTextImpl->fNode.isOwned(true);
    pTextImpl->fNode.isFirstChild(true);
    pTextImpl->fChild.previousSibling = pText;
    pAttr->fParent.fFirstChild = pText;
    pAttr->fNode.isSpecified(true);
    pImpl->fAttributes->reserve(1);
    pImpl->fAttributes->setNamedItemFast(pAttr);
    static_cast<xc::DOMDocumentImpl*>(pDoc)->changed();
}

#else

xc::DOMNode* XercesAppendChild(xc::DOMNode* pParent, xc::DOMNode* pChild) { return pParent->appendChild(pChild); }

void XercesSetAttribute(xc::DOMElement* pElement, const XMLCh* pszName, const XMLCh* pszValue) {
    pElement->setAttribute(pszName, pszValue);
}

#endif
