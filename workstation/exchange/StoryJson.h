#pragma once
// The story copy as a JSON object of our own, kept in the metadata of the JSON formats.

#include "workstation/exchange/ExchangeLog.h"

#include <nlohmann/json.hpp>

namespace workstation::exchange {

nlohmann::json StoryCopyJson(const StoryCopy& story);

}  // namespace workstation::exchange
