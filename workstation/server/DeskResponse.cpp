/*
 * Holds an answer's header fields and its one body, which is plain text, shared text or a source.
 * Each body setter goes through the plain-text overload, which clears the other kinds and sets the
 * Content-Type, so the last call decides what the body is. Setting a field replaces one of the
 * same name, whatever its case.
 */
#include "workstation/server/DeskResponse.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::server {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A line break in a field would end it and start another that the route never meant.
bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

void DeskResponse::SetHeader(std::string_view name, std::string value)
{
    // Returns before the erase, so a rejected value leaves an earlier field of that name in place.
    if (HasLineBreak(name) || HasLineBreak(value))
        return;
    EraseHeader(name);
    m_fields.emplace_back(std::string(name), std::move(value));
}

void DeskResponse::EraseHeader(std::string_view name)
{
    std::erase_if(m_fields, [&](const auto& field) { return EqualsIgnoringCase(field.first, name); });
}

std::string DeskResponse::Header(std::string_view name) const
{
    for (const auto& [key, value] : m_fields)
        if (EqualsIgnoringCase(key, name))
            return value;
    return {};
}

void DeskResponse::SetContent(std::string body, std::string_view contentType)
{
    m_body = std::move(body);
    m_shared.reset();
    m_source = nullptr;
    m_sourceLength.reset();
    SetHeader("Content-Type", std::string(contentType));
}

void DeskResponse::SetContent(std::shared_ptr<const std::string> body, std::string_view contentType)
{
    // The empty std::string picks the other overload, which resets m_shared; the assignment has to
    // follow it.
    SetContent(std::string(), contentType);
    m_shared = std::move(body);
}

void DeskResponse::SetSource(std::uint64_t length, std::string_view contentType, Source source)
{
    SetContent(std::string(), contentType);
    m_source = std::move(source);
    m_sourceLength = length;
}

// Leaves m_sourceLength empty, which sets this apart from a source of known length, even one of
// length 0.
void DeskResponse::SetChunkedSource(std::string_view contentType, Source source)
{
    SetContent(std::string(), contentType);
    m_source = std::move(source);
}

}  // namespace workstation::server
