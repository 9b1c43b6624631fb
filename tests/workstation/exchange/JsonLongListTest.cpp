// A document written with its long list made an item at a time reads exactly as the whole
// tree's dump: nested items, names that need escaping, a text that looks like the list's member,
// an empty list, and texts that are not UTF-8.

#include "workstation/exchange/JsonLongList.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using workstation::exchange::DumpWithLongList;

json Item(std::size_t index)
{
    return {{"n", index}, {"text", "line\n    \"markers\": []"}, {"range", {{"in", {1, 2}}, {"out", json::object()}}}};
}

TEST(JsonLongList, WritesWhatTheWholeTreeWould)
{
    for (const bool object : {false, true}) {
        for (const int indent : {2, 4}) {
            for (const std::size_t count : {0u, 1u, 3u}) {
                SCOPED_TRACE(testing::Message() << "object " << object << ", indent " << indent << ", " << count);
                json whole = {{"a", "\xFF bad"},
                              {"list", object ? json::object() : json::array()},
                              {"z", {{"list", json::array()}}}};
                for (std::size_t i = 0; i < count; ++i) {
                    if (object)
                        whole["list"]["k\"" + std::to_string(i)] = Item(i);
                    else
                        whole["list"].push_back(Item(i));
                }
                json empty = whole;
                empty["list"] = object ? json::object() : json::array();
                const std::string written = DumpWithLongList(
                    empty, "list", count,
                    [&](std::size_t i, std::string& name) {
                        name = "k\"" + std::to_string(i);
                        return Item(i);
                    },
                    indent);
                EXPECT_EQ(whole.dump(indent, ' ', false, json::error_handler_t::replace), written);
            }
        }
    }
}

}  // namespace
