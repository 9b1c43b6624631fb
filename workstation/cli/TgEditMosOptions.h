#pragma once
// The options of `tgedit mos`, the MOS device of a library.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace workstation {

struct TgEditMosOptions {
    std::string mosId;          // this device's MOS ID
    std::string ncsId;          // the NCS's MOS ID
    std::string ncsHost;
    std::uint16_t ncsLower = 10540;
    std::optional<std::uint16_t> ncsUpper;  // none: the lower port + 1
    std::uint16_t lower = 10540;            // the device's ports; 0: any free one
    std::uint16_t upper = 10541;
    std::uint16_t query = 10542;
    std::string listen;                     // empty: the address that routes to the NCS
    std::filesystem::path mediaCache;       // where the proxies are; empty: beside the library
};

// Takes one option of the command: false when name is none of its. value gives the option's
// value (nullopt when it is missing, already reported); fail reports a bad one.
bool TakeMosOption(TgEditMosOptions& options, const std::string& name,
                   const std::function<std::optional<std::string>()>& value,
                   const std::function<void(std::string)>& fail);

// What is missing from the command line; empty when nothing is.
std::string MissingMosOptions(const TgEditMosOptions& options);

std::string MosCommandUsage();

}  // namespace workstation
