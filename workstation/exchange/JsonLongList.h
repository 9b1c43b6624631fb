#pragma once
// A JSON document written with one long member (a log's markers or parts) made and written an
// item at a time, so that a long log never stands in memory as one tree of JSON values. The text
// is the same as the whole tree's dump with that indent.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>

namespace workstation::exchange {

// The item at index, and for an object its name.
using JsonListItem = std::function<nlohmann::json(std::size_t index, std::string& name)>;

// `document` holds `key` as an empty array or object among its own members; the list's `count`
// items take its place.
std::string DumpWithLongList(const nlohmann::json& document, const std::string& key, std::size_t count,
                             const JsonListItem& item, int indent);

}  // namespace workstation::exchange
