/*
 * Turns the JSON values that State and Clips return into the text answers a page gets, for
 * backends that do not override these methods. Both answers go through Dump. A clip query builds
 * the whole list first and then moves the wanted rows out of it.
 */
#include "workstation/server/DeskBackend.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace workstation::server {

std::string DeskBackend::Dump(const nlohmann::json& value)
{
    // Text from windows may hold anything; a broken sequence must not lose the whole answer.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string DeskBackend::StateText(const DeskStateQuery&)
{
    return Dump(State());
}

std::shared_ptr<const std::string> DeskBackend::ClipsText(const DeskClipsQuery& query)
{
    nlohmann::json all = Clips();
    nlohmann::json clips = all.value("clips", nlohmann::json::array());
    const std::size_t total = clips.size();
    // Named rows come out in the list's order, not the query's, and offset and limit are ignored;
    // total still counts the whole list.
    if (!query.clips.empty()) {
        nlohmann::json named = nlohmann::json::array();
        for (auto& clip : clips)
            if (std::find(query.clips.begin(), query.clips.end(), clip.value("guid", "")) != query.clips.end())
                named.push_back(std::move(clip));
        return std::make_shared<const std::string>(Dump({{"clips", std::move(named)}, {"total", total}}));
    }
    // With 5 clips, offset 4 and limit 3 give the range 4 to 5, one row; offset 9 is held to 5 and
    // gives none.
    const std::size_t from = std::min(query.offset, total);
    const std::size_t to = query.limit ? std::min(total, from + *query.limit) : total;
    nlohmann::json page = nlohmann::json::array();
    for (std::size_t i = from; i < to; ++i)
        page.push_back(std::move(clips[i]));
    return std::make_shared<const std::string>(Dump({{"clips", std::move(page)}, {"total", total}, {"offset", from}}));
}

}  // namespace workstation::server
