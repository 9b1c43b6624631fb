/*
 * Stands in for the windowed desk with a fixed, empty state in which only the language and the
 * video standard vary, and turns down each event by naming its type in the error.
 */
#include "workstation/DeskWithoutWindows.h"

namespace workstation {

nlohmann::json DeskWithoutWindows::State()
{
    using nlohmann::json;
    // Empty parts are sent as null, zero or empty arrays instead of being left out, so the keys
    // stay the same from call to call.
    return {{"serial", 0},
            {"language", m_language},
            {"videoStandard", m_standard},
            {"windows", json::array()},
            {"modal", nullptr},
            {"clipAdjust", {{"clip", nullptr}, {"name", ""}, {"length", 0}, {"standard", m_standard},
                            {"position", 0}, {"in", -1}, {"out", -1},
                            {"positionText", ""}, {"inText", ""}, {"outText", ""}}},
            {"log", json::array()},
            {"storyboard", {{"frame", false}, {"board", false}, {"records", json::array()}}},
            {"messages", json::array()}};
}

EventResult DeskWithoutWindows::Handle(const DeskEvent& event)
{
    return EventResult::Error(404, "no edit module is loaded, so there is no window for \"" +
                                       event.type + "\"");
}

}  // namespace workstation
