#include "workstation/cli/TgEditMosOptions.h"

#include <charconv>

namespace workstation {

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

}  // namespace

bool TakeMosOption(TgEditMosOptions& options, const std::string& name,
                   const std::function<std::optional<std::string>()>& value,
                   const std::function<void(std::string)>& fail)
{
    auto port = [&](std::uint16_t& into, bool mayBeAny) {
        if (const auto v = value()) {
            const auto parsed = Port(*v);
            if (!parsed || (!mayBeAny && *parsed == 0))
                fail(name + " takes a port number" + (mayBeAny ? " (0: any free port)" : "") + ", not \"" + *v + "\"");
            else
                into = *parsed;
        }
    };
    auto id = [&](std::string& into) {
        if (const auto v = value()) {
            if (!IsMosId(*v))
                fail(name + " takes a MOS ID: 1 to 128 printable characters without spaces or <>&, not \"" + *v + "\"");
            else
                into = *v;
        }
    };
    if (name == "--mos-id") {
        id(options.mosId);
    } else if (name == "--ncs-id") {
        id(options.ncsId);
    } else if (name == "--ncs") {
        if (const auto v = value()) {
            // HOST, HOST:LOWER, [IPv6]:LOWER or a bare IPv6 address.
            std::string host = *v;
            std::string lower;
            if (!host.empty() && host.front() == '[') {
                const auto close = host.find(']');
                if (close != std::string::npos && close + 1 < host.size() && host[close + 1] == ':')
                    lower = host.substr(close + 2);
                host = close == std::string::npos ? std::string() : host.substr(1, close - 1);
            } else if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
                lower = host.substr(colon + 1);
                host = host.substr(0, colon);
            }
            if (host.empty())
                fail("--ncs takes the NCS's host, as HOST or HOST:PORT, not \"" + *v + "\"");
            options.ncsHost = host;
            if (!lower.empty()) {
                const auto parsed = Port(lower);
                if (!parsed || *parsed == 0)
                    fail("--ncs takes the NCS's lower port after the host, not \"" + lower + "\"");
                else
                    options.ncsLower = *parsed;
            }
        }
    } else if (name == "--ncs-upper") {
        std::uint16_t upper = 0;
        port(upper, false);
        options.ncsUpper = upper;
    } else if (name == "--lower-port") {
        port(options.lower, true);
    } else if (name == "--upper-port") {
        port(options.upper, true);
    } else if (name == "--query-port") {
        port(options.query, true);
    } else if (name == "--listen") {
        if (const auto v = value()) {
            if (v->empty())
                fail("--listen takes an address of this machine");
            options.listen = *v;
        }
    } else if (name == "--media-cache") {
        if (const auto v = value()) {
            if (v->empty())
                fail("option --media-cache needs a folder");
            options.mediaCache = *v;
        }
    } else {
        return false;
    }
    return true;
}

std::string MissingMosOptions(const TgEditMosOptions& options)
{
    if (options.mosId.empty())
        return "mos needs --mos-id, this device's MOS ID";
    if (options.ncsId.empty())
        return "mos needs --ncs-id, the MOS ID of the newsroom system";
    if (options.ncsHost.empty())
        return "mos needs --ncs HOST[:PORT], where the newsroom system is";
    return {};
}

std::string MosCommandUsage()
{
    return "usage: tgedit mos --mos-id ID --ncs-id ID --ncs HOST[:LOWER] [--ncs-upper N]\n"
           "                  [--lower-port N] [--upper-port N] [--query-port N] [--listen ADDRESS]\n"
           "                  [--media-cache DIR] [--library FILE]\n"
           "\n"
           "Runs the library's MOS device (MOS 2.8, profiles 0, 1, 2 and 4) for the newsroom\n"
           "system (NCS) until Ctrl-C or SIGTERM: the clips are its objects, sent to the NCS\n"
           "within a second of every save, import or removal; running orders the NCS sends are\n"
           "kept in the library per clip, and a story it sends fills the clip's empty story\n"
           "fields. One device serves a whole library; on PostgreSQL it follows every\n"
           "workstation's saves.\n"
           "  --mos-id ID        this device's MOS ID\n"
           "  --ncs-id ID        the NCS's MOS ID; messages naming any other pair are refused\n"
           "  --ncs HOST[:LOWER] the NCS; the device connects to its lower port (default 10540)\n"
           "  --ncs-upper N      the NCS's upper port (default: its lower port + 1)\n"
           "  --lower-port N, --upper-port N, --query-port N\n"
           "                     the device's own ports (default 10540, 10541, 10542; 0: any\n"
           "                     free port, printed at the start)\n"
           "  --listen ADDRESS   the address the ports are bound to (default: the address of\n"
           "                     this machine that reaches the NCS, 127.0.0.1 for an NCS on\n"
           "                     this machine; 0.0.0.0 or :: for every network). Whatever it\n"
           "                     is, only the NCS's own addresses may connect.\n"
           "  --media-cache DIR  where the proxies are, for objProxyPath (default: beside the\n"
           "                     library, as the desk keeps them)\n";
}

}  // namespace workstation
