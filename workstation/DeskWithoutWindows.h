#pragma once
// The desk backend while no edit module is loaded: the library's clips and an empty desk.
// Every window event is answered 404, since there is no window to take it.

#include "workstation/DeskBackend.h"
#include "workstation/DeskClipList.h"

#include <string>

namespace workstation {

class DeskWithoutWindows : public DeskBackend {
public:
    DeskWithoutWindows(DeskClipList& clips, std::string language, std::uint32_t standard)
        : m_clips(clips), m_language(std::move(language)), m_standard(standard)
    {
    }

    nlohmann::json State() override;
    nlohmann::json Clips() override { return m_clips.Clips(); }
    EventResult Handle(const DeskEvent& event) override;

private:
    DeskClipList& m_clips;
    std::string m_language;
    std::uint32_t m_standard;
};

}  // namespace workstation
