#pragma once
// Reading an XML file as a stream of elements, for the readers of the XML formats.
//
// A document that declares entities is refused at the declaration, before anything is
// expanded; no external DTD, entity or schema is ever fetched; a document that is not
// well-formed gives the parser's message with its line and column.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

struct XmlStart {
    std::string name;  // local name, no prefix
    std::vector<std::pair<std::string, std::string>> attributes;
    int line = 0;
    int depth = 0;  // the root is 1

    // The attribute's value, or nullptr when the element has none of that name.
    const std::string* Attribute(std::string_view attribute) const;
};

struct XmlEvents {
    std::function<void(const XmlStart&)> start;
    std::function<void(const std::string& name, int depth)> end;
    std::function<void(std::string_view text)> text;  // character data, in pieces
};

// Empty on success, else what was wrong and where.
std::string ReadXmlElements(std::string_view file, const XmlEvents& events);

}  // namespace workstation::exchange
