#include "workstation/desk/DeskStateParts.h"

#include <string_view>

namespace workstation {

namespace {

// "lists:123" is "123" of the group "lists"; "log" is a part of its own.
std::pair<std::string_view, std::string_view> SplitName(const std::string& name)
{
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos)
        return {name, {}};
    return {std::string_view(name).substr(0, colon), std::string_view(name).substr(colon + 1)};
}

}  // namespace

void DeskStateParts::BeginRound()
{
    ++m_round;
}

DeskStateParts::Part& DeskStateParts::Take(const std::string& name)
{
    Part& part = m_parts[name];
    part.round = m_round;
    return part;
}

void DeskStateParts::Changed(Part& part)
{
    part.revision = ++m_revision;
}

void DeskStateParts::Offer(const std::string& name, std::string text)
{
    Part& part = Take(name);
    if (part.revision != 0 && part.text == text)
        return;
    part.text = std::move(text);
    Changed(part);
}

void DeskStateParts::Offer(const std::string& name, const std::string& key,
                           const std::function<void(JsonText&)>& write)
{
    Part& part = Take(name);
    if (part.revision != 0 && part.key == key)
        return;
    part.key = key;
    JsonText out;
    write(out);
    // A new key with the same content is no change for the page.
    if (part.revision != 0 && part.text == out.Text())
        return;
    part.text = out.Take();
    Changed(part);
}

void DeskStateParts::OfferShaped(const std::string& name, const std::string& shape, std::string text)
{
    Part& part = Take(name);
    part.text = std::move(text);
    if (part.revision != 0 && part.key == shape)
        return;
    part.key = shape;
    Changed(part);
}

void DeskStateParts::OfferDetail(const std::string& name, const std::string& cover, std::string text)
{
    Part& part = Take(name);
    part.cover = cover;
    Offer(name, std::move(text));
}

void DeskStateParts::EndRound()
{
    bool removed = false;
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        if (it->second.round != m_round) {
            it = m_parts.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // The set of parts is itself a change: a page drops what the revisions no longer name.
    if (removed)
        ++m_revision;
}

std::uint64_t DeskStateParts::RevisionOf(const std::string& name) const
{
    const auto it = m_parts.find(name);
    return it == m_parts.end() ? 0 : it->second.revision;
}

void DeskStateParts::Write(JsonText& out, std::uint64_t since) const
{
    out.Key("revisions").BeginObject();
    for (const auto& [name, part] : m_parts)
        if (part.cover.empty())
            out.Key(name).Number(static_cast<std::int64_t>(part.revision));
    out.EndObject();

    std::string_view openGroup;
    for (const auto& [name, part] : m_parts) {
        if (part.revision <= since || (!part.cover.empty() && RevisionOf(part.cover) > since))
            continue;
        const auto [group, key] = SplitName(name);
        if (key.empty()) {
            if (!openGroup.empty()) {
                out.EndObject();
                openGroup = {};
            }
            out.Key(name).Raw(part.text);
            continue;
        }
        if (group != openGroup) {
            if (!openGroup.empty())
                out.EndObject();
            out.Key(group).BeginObject();
            openGroup = group;
        }
        out.Key(key).Raw(part.text);
    }
    if (!openGroup.empty())
        out.EndObject();
}

}  // namespace workstation
