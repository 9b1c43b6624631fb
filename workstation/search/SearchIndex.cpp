/*
 * Finds the Chinese label of a hit's field by walking a small fixed table.
 */
#include "workstation/search/SearchIndex.h"

#include <string>
#include <string_view>
#include <utility>

namespace workstation::search {

std::string SearchFieldLabel(std::string_view field)
{
    static const std::pair<std::string_view, const char*> kLabels[] = {
        {"soundBite", "同期声"},
        {"logNote", "场记"},
        {"strTongGaoTitle", "任务名称"},
        {"strTongGaoID", "任务ID"},
        {"strWhere", "地点"},
        {"strWhat", "事件"},
        {"strWhy", "起因"},
        {"strWho", "人物"},
        {"strBelongColumn", "所属栏目"},
        {"strBelongUser", "所属用户"},
        {"strEditor", "栏目制片人"},
        {"strReporter", "记者"},
    };
    for (const auto& [name, label] : kLabels)
        if (name == field)
            return label;
    // A name missing from the table comes back unchanged, so a field without a label still shows
    // something the user can tell apart.
    return std::string(field);
}

}  // namespace workstation::search
