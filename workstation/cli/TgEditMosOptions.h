#pragma once
// The options of `tgedit mos`, the MOS device of a library, and how their values are read:
// MOS IDs, the NCS's HOST[:PORT] and port numbers. Their rows are in tgedit's option table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workstation::cli {

struct TgEditMosOptions {
    std::string mosId;  // this device's MOS ID
    std::string ncsId;  // the NCS's MOS ID
    std::string ncsHost;
    std::uint16_t ncsLower = 10540;
    std::optional<std::uint16_t> ncsUpper;  // none: the lower port + 1
    std::uint16_t lower = 10540;            // the device's ports; 0: any free one
    std::uint16_t upper = 10541;
    std::uint16_t query = 10542;
    std::string listen;  // empty: the address that routes to the NCS
};

// Each stores the value of the option NAME when it takes it, and gives the refusal, or "".

std::string StoreMosId(std::string& id, std::string_view name, const std::string& value);
// A port of the device may be 0, any free one; the NCS's ports are where it listens.
std::string StoreMosPort(std::uint16_t& port, std::string_view name, const std::string& value, bool mayBeAny);
// HOST, HOST:LOWER, [IPv6]:LOWER or a bare IPv6 address.
std::string StoreNcsAddress(TgEditMosOptions& options, const std::string& value);

}  // namespace workstation::cli
