#pragma once
// A MOS message as a small tree of elements, read with Xerces-C, and the writing of messages.
//
// A message with a document type declaration is refused before anything in it is expanded (MOS
// has no DTD of its own, and entities are the way to a billion laughs and to files outside the
// message); no external entity is ever fetched. Names are local names, texts UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::mos {

struct MosElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;     // the element's own character data
    std::string allText;  // its own and every descendant's, in document order
    std::vector<MosElement> children;

    // The first child of that name, or nullptr.
    const MosElement* Child(std::string_view childName) const;
    std::vector<const MosElement*> ChildrenNamed(std::string_view childName) const;
    // The first child's text without the white space around it; empty when there is none.
    std::string ChildText(std::string_view childName) const;
    // The own text without the white space around it.
    std::string Trimmed() const;
};

struct MosParsed {
    bool ok = false;
    bool declaresDoctype = false;
    MosElement root;
    std::string error;  // when not ok: what was wrong and where
};

MosParsed ParseMosXml(std::u16string_view message);

// Writes elements and escaped texts; the result is the message's UTF-8 text.
class MosXmlWriter {
public:
    MosXmlWriter& Open(std::string_view name);
    MosXmlWriter& Close(std::string_view name);
    MosXmlWriter& Text(std::string_view text);
    // <name>text</name>
    MosXmlWriter& Element(std::string_view name, std::string_view text);
    MosXmlWriter& Empty(std::string_view name);
    // Markup made by another writer.
    MosXmlWriter& Raw(std::string_view markup);

    const std::string& Str() const { return m_text; }
    std::string Take() { return std::move(m_text); }
    void Reserve(std::size_t bytes) { m_text.reserve(bytes); }

private:
    std::string m_text;
};

// Character data of XML 1.0: markup escaped, control characters XML cannot hold dropped.
void AppendEscaped(std::string& out, std::string_view text);

}  // namespace workstation::mos
