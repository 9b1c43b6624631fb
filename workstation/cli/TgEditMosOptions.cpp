#include "workstation/cli/TgEditMosOptions.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace workstation::cli {

namespace {

std::optional<std::uint16_t> Port(const std::string& text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// A MOS ID is at most 128 characters of printable text.
bool IsMosId(const std::string& id)
{
    if (id.empty() || id.size() > 128)
        return false;
    for (const char c : id)
        if (static_cast<unsigned char>(c) < 0x21 || c == '<' || c == '>' || c == '&')
            return false;
    return true;
}

struct HostAndPort {
    std::string host;                 // empty when there is none, or text follows the brackets
    std::optional<std::string> port;  // none when no colon gives one
};

// A colon after the host starts its port only when it is the one colon: more of them are an
// IPv6 address, whose port follows the brackets around it.
HostAndPort SplitHostAndPort(const std::string& text)
{
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            return {};
        std::string host = text.substr(1, close - 1);
        if (close + 1 == text.size())
            return {std::move(host), std::nullopt};
        if (text[close + 1] != ':')
            return {};
        return {std::move(host), text.substr(close + 2)};
    }
    if (const auto colon = text.rfind(':'); colon != std::string::npos && text.find(':') == colon)
        return {text.substr(0, colon), text.substr(colon + 1)};
    return {text, std::nullopt};
}

}  // namespace

std::string StoreMosId(std::string& id, std::string_view name, const std::string& value)
{
    if (!IsMosId(value))
        return std::string(name) + " takes a MOS ID: 1 to 128 printable characters without spaces or <>&, not \"" +
               value + "\"";
    id = value;
    return {};
}

std::string StoreMosPort(std::uint16_t& port, std::string_view name, const std::string& value, bool mayBeAny)
{
    const auto parsed = Port(value);
    if (!parsed || (!mayBeAny && *parsed == 0))
        return std::string(name) + " takes a port number" + (mayBeAny ? " (0: any free port)" : "") + ", not \"" +
               value + "\"";
    port = *parsed;
    return {};
}

std::string StoreNcsAddress(TgEditMosOptions& options, const std::string& value)
{
    const auto [host, lower] = SplitHostAndPort(value);
    options.ncsHost = host;
    if (host.empty())
        return "--ncs takes the NCS's host, as HOST or HOST:PORT, not \"" + value + "\"";
    if (!lower)
        return {};
    const auto parsed = Port(*lower);
    if (!parsed || *parsed == 0)
        return "--ncs takes the NCS's lower port after the host, not \"" + *lower + "\"";
    options.ncsLower = *parsed;
    return {};
}

}  // namespace workstation::cli
