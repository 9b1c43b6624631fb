/*
 * Keeps named pieces of JSON text, each stamped from one shared counter when it changes, so that
 * an answer can leave out what its reader already has. A round runs from BeginRound through the
 * offers to EndRound: Take marks each offered part with the round's number, and EndRound erases
 * the entries that lack it. Write compares the stamps with the reader's revision and has
 * WriteDetails add the numbered pieces. The stamps of the parts are cached as text in
 * m_revisionsText, which has to be emptied whenever a part comes, changes or goes.
 */
#include "workstation/desk/DeskStateParts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "workstation/text/JsonText.h"

namespace workstation::desk {

namespace {

// "lists:123" is "123" of the group "lists"; "log" is a part of its own.
std::pair<std::string_view, std::string_view> SplitName(const std::string& name)
{
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos)
        return {name, {}};
    // Only the first colon splits: "a:b:c" is "b:c" of the group "a".
    return {std::string_view(name).substr(0, colon), std::string_view(name).substr(colon + 1)};
}

}  // namespace

DeskStateParts::DeskStateParts(std::string cover, std::string group)
    : m_cover(std::move(cover)), m_group(std::move(group))
{
}

void DeskStateParts::BeginRound()
{
    ++m_round;
}

DeskStateParts::Part& DeskStateParts::Take(const std::string& name)
{
    const auto [it, added] = m_parts.try_emplace(name);
    // A new part must appear in "revisions" even while its own revision is still 0, as after Keep
    // with an unknown name.
    if (added)
        m_revisionsText.clear();
    it->second.round = m_round;
    return it->second;
}

void DeskStateParts::Changed(Part& part)
{
    part.revision = ++m_revision;
    m_revisionsText.clear();
}

void DeskStateParts::Keep(const std::string& name)
{
    Take(name);
}

void DeskStateParts::Offer(const std::string& name, std::string text)
{
    Part& part = Take(name);
    // Revision 0 marks a part that never had content, so a first offer counts as a change even
    // when its text is empty.
    if (part.revision != 0 && part.text == text)
        return;
    part.text = std::move(text);
    Changed(part);
}

void DeskStateParts::Offer(const std::string& name, const std::string& key,
                           const std::function<void(text::JsonText&)>& write)
{
    Part& part = Take(name);
    if (part.revision != 0 && part.key == key)
        return;
    part.key = key;
    text::JsonText out;
    write(out);
    // A new key with the same content is no change for the page.
    if (part.revision != 0 && part.text == out.Text())
        return;
    part.text = out.Take();
    Changed(part);
}

void DeskStateParts::OfferCover(bool shapeChanged, std::function<void(text::JsonText&)> write)
{
    Part& part = Take(m_cover);
    // Replaced even when the shape is the same, so that a page further behind gets the cover with
    // its present content.
    m_writeCover = std::move(write);
    if (part.revision == 0 || shapeChanged)
        Changed(part);
}

void DeskStateParts::OfferDetail(std::uint64_t number, const std::string& text, bool same)
{
    Detail& detail = m_details[number];
    detail.round = m_round;
    // same spares comparing the texts, but a detail seen for the first time is stored whatever the
    // caller says.
    if (detail.revision != 0 && (same || detail.text == text))
        return;
    detail.text = text;
    // The cached revisions stay valid here, since they name no details.
    detail.revision = ++m_revision;
}

void DeskStateParts::EndRound()
{
    bool removed = std::erase_if(m_details, [this](const auto& entry) { return entry.second.round != m_round; }) > 0;
    // A cover that was not offered loses its writer along with its part.
    if (m_parts.count(m_cover) && m_parts.at(m_cover).round != m_round)
        m_writeCover = {};
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        if (it->second.round != m_round) {
            it = m_parts.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // The set of parts is itself a change: a page drops what the revisions no longer name.
    if (removed) {
        // No part takes this value. With parts at 5 and 7, losing the first moves the desk to 8,
        // while "revisions" names only the 7.
        ++m_revision;
        m_revisionsText.clear();
    }
}

void DeskStateParts::WriteDetails(text::JsonText& out, std::uint64_t since) const
{
    if (RevisionOf(m_cover) > since)
        return;
    bool open = false;
    for (const auto& [number, detail] : m_details) {
        if (detail.revision <= since)
            continue;
        // The group is opened at the first changed detail, so an answer without one has no empty
        // object.
        if (!open)
            out.Key(m_group).BeginObject();
        open = true;
        out.Key(std::to_string(number)).Raw(detail.text);
    }
    if (open)
        out.EndObject();
}

std::uint64_t DeskStateParts::RevisionOf(const std::string& name) const
{
    const auto it = m_parts.find(name);
    // An unknown name gives 0, which is above no since: without a cover, WriteDetails still writes
    // the details.
    return it == m_parts.end() ? 0 : it->second.revision;
}

void DeskStateParts::Write(text::JsonText& out, std::uint64_t since) const
{
    // A keystroke changes a detail only: the parts' revisions are the last answer's.
    if (m_revisionsText.empty()) {
        text::JsonText revisions;
        revisions.BeginObject();
        for (const auto& [name, part] : m_parts)
            revisions.Key(name).Number(static_cast<std::int64_t>(part.revision));
        revisions.EndObject();
        m_revisionsText = revisions.Take();
    }
    out.Key("revisions").Raw(m_revisionsText);

    WriteDetails(out, since);
    std::string_view openGroup;
    // The map is sorted, so names with the same group prefix are neighbours and each group needs
    // one object. "lists:1", "lists:2", "log" opens "lists", writes both keys and closes it at
    // "log".
    for (const auto& [name, part] : m_parts) {
        if (part.revision <= since)
            continue;
        const auto [group, key] = SplitName(name);
        if (key.empty()) {
            if (!openGroup.empty()) {
                out.EndObject();
                openGroup = {};
            }
            out.Key(name);
            if (name == m_cover && m_writeCover)
                m_writeCover(out);
            else
                out.Raw(part.text);
            continue;
        }
        if (group != openGroup) {
            if (!openGroup.empty())
                out.EndObject();
            out.Key(group).BeginObject();
            // A view into the map's own key, which stays in place while the loop moves on.
            openGroup = group;
        }
        out.Key(key).Raw(part.text);
    }
    if (!openGroup.empty())
        out.EndObject();
}

}  // namespace workstation::desk
