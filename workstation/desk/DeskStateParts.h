#pragma once
// The desk state as parts, each kept as JSON text with the revision at which it last changed.
// The desk's revision is one counter over all parts: a part that changes takes the next value.
// A page that has drawn revision R needs only the parts whose revision is above R, so an
// answer "since R" carries exactly those; since 0 carries every part (the whole state).
//
// A round offers every part once, on the UI thread: a part is offered as text, or with a key
// and a writer, where the writer runs only when the key differs from the last round's (a list
// of 100,000 rows is read only when it changed). A part not offered in a round is gone.
//
// A large part made of many small ones (the window tree of its windows) is offered shaped:
// its revision follows its shape alone (which window holds which), its text is written only
// for an answer that carries it, and each small one is offered as a detail of it, by number.
// An answer that carries the large part leaves its details out; one that does not carries the
// details changed since, so a keystroke sends one window.

#include "workstation/text/JsonText.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

namespace workstation::desk {

class DeskStateParts {
public:
    // The details are parts inside the part `cover`, written into the object `group` keyed by
    // their number: "group":{"number":text,...}.
    DeskStateParts(std::string cover, std::string group);

    void BeginRound();
    void Offer(const std::string& name, std::string text);
    // Offered as it was in the last round.
    void Keep(const std::string& name);
    void Offer(const std::string& name, const std::string& key, const std::function<void(text::JsonText&)>& write);
    // The cover: its revision changes with the shape only; write gives its text as it is when
    // an answer carries it (it is kept until the next round).
    void OfferCover(bool shapeChanged, std::function<void(text::JsonText&)> write);
    // A detail: written only when the cover is not, and not named in "revisions" (it is gone
    // with its place in the cover). same: the text is the one offered in the last round.
    void OfferDetail(std::uint64_t number, const std::string& text, bool same = false);
    void EndRound();

    std::uint64_t Revision() const { return m_revision; }
    std::uint64_t RevisionOf(const std::string& name) const;

    // Writes "revisions":{every part's revision but the details} and then, for each part
    // changed after since, "name":text; the parts named "group:key" go into one object
    // "group":{"key":text,...}.
    void Write(text::JsonText& out, std::uint64_t since) const;

private:
    struct Part {
        std::string key;
        std::string text;
        std::uint64_t revision = 0;
        std::uint64_t round = 0;
    };
    struct Detail {
        std::string text;
        std::uint64_t revision = 0;
        std::uint64_t round = 0;
    };
    Part& Take(const std::string& name);
    void Changed(Part& part);
    void WriteDetails(text::JsonText& out, std::uint64_t since) const;

    std::map<std::string, Part> m_parts;
    const std::string m_cover;
    const std::string m_group;
    std::function<void(text::JsonText&)> m_writeCover;
    std::unordered_map<std::uint64_t, Detail> m_details;
    mutable std::string m_revisionsText;  // "revisions" as the parts are; empty: to be written
    std::uint64_t m_revision = 0;
    std::uint64_t m_round = 0;
};

}  // namespace workstation::desk
