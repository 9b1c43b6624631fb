/*
 * Splits a request's target into path and query parameters once, in the constructor, and answers
 * later lookups from the result. Text is split first and decoded after, so an escaped '?', '&' or
 * '=' stays data. Parameters are stored as decoded copies and their names must match exactly;
 * header names match in any case and their values stay views into the caller's text. An absent
 * name gives an empty string, so the count methods are what tell absent from empty.
 */
#include "workstation/server/DeskRequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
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

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

DeskRequest::DeskRequest(std::string_view method, std::string_view target,
                         std::vector<std::pair<std::string_view, std::string_view>> fields)
    : m_method(method), m_target(target), m_fields(std::move(fields))
{
    const std::size_t question = target.find('?');
    m_path = Decode(target.substr(0, question), false);
    if (question == std::string_view::npos)
        return;
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The last pair has no '&' after it; without this test amp + 1 would wrap to 0 and the
        // loop would never end.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find('=');
        // A name without '=' gets an empty value, and a second '=' belongs to the value:
        // "a&&b=1=2" gives a="" and b="1=2".
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        m_params.emplace_back(Decode(pair.substr(0, equals), true), Decode(value, true));
    }
}

std::string DeskRequest::Decode(std::string_view text, bool plusAsSpace)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must lie inside the text and be hex, or the '%' is copied as it stands.
        // "%2e" gives 2 * 16 + 14 = 46, a '.'. The result is not scanned again, so "%252e" ends as
        // "%2e".
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            decoded.push_back(' ');
        } else {
            decoded.push_back(c);
        }
    }
    return decoded;
}

std::string DeskRequest::Param(std::string_view name) const
{
    for (const auto& [key, value] : m_params)
        if (key == name)
            return value;
    return {};
}

std::size_t DeskRequest::ParamCount(std::string_view name) const
{
    return static_cast<std::size_t>(
        std::count_if(m_params.begin(), m_params.end(), [&](const auto& param) { return param.first == name; }));
}

std::vector<std::string_view> DeskRequest::Values(std::string_view name) const
{
    std::vector<std::string_view> values;
    for (const auto& [key, value] : m_fields)
        if (EqualsIgnoringCase(key, name))
            values.push_back(value);
    return values;
}

std::string DeskRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : m_fields)
        if (EqualsIgnoringCase(key, name))
            return std::string(value);
    return {};
}

std::size_t DeskRequest::HeaderCount(std::string_view name) const
{
    return static_cast<std::size_t>(std::count_if(
        m_fields.begin(), m_fields.end(), [&](const auto& field) { return EqualsIgnoringCase(field.first, name); }));
}

std::optional<std::uint64_t> DeskRequest::ContentLength() const
{
    const auto values = Values("Content-Length");
    if (values.size() != 1)
        return std::nullopt;
    std::uint64_t length = 0;
    const std::string_view text = values.front();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // from_chars takes no sign or space here and reports overflow; end must reach the end of the
    // text, so "12x" gives nothing rather than 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return length;
}

// Returns a reference, so the fallback is static and outlives the call.
const std::string& DeskRequest::Match(std::size_t index) const
{
    static const std::string kNone;
    return index < m_matches.size() ? m_matches[index] : kNone;
}

}  // namespace workstation::server
