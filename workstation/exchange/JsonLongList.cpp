#include "workstation/exchange/JsonLongList.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace workstation::exchange {

namespace {

using nlohmann::json;

std::string Dump(const json& value, int indent)
{
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// The item's text moved in to its depth in the document.
void AppendIndented(std::string& out, const std::string& text, const std::string& pad)
{
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.append(text, start, end + 1 - start);
        out += pad;
    }
    out.append(text, start);
}

}  // namespace

std::string DumpWithLongList(const json& document, const std::string& key, std::size_t count, const JsonListItem& item,
                             int indent)
{
    const bool object = document.at(key).is_object();
    const std::string text = Dump(document, indent);
    if (count == 0)
        return text;
    // A member of the document itself stands at one indent; a newline never occurs inside a
    // string of the dump, so this is the member and no text that looks like it.
    const std::string member = "\n" + std::string(indent, ' ') + Dump(json(key), -1) + ": ";
    const std::size_t at = text.find(member + (object ? "{}" : "[]"));
    if (at == std::string::npos)
        throw std::logic_error("the document has no empty member " + key);
    const std::string pad(2 * static_cast<std::size_t>(indent), ' ');
    std::string out = text.substr(0, at + member.size());
    out += object ? '{' : '[';
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        const json value = item(i, name);
        out += i == 0 ? "\n" : ",\n";
        out += pad;
        if (object)
            out += Dump(json(name), -1) + ": ";
        AppendIndented(out, Dump(value, indent), pad);
    }
    out += "\n" + std::string(indent, ' ') + (object ? '}' : ']');
    out.append(text, at + member.size() + 2);
    return out;
}

}  // namespace workstation::exchange
