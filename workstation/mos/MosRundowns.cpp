/*
 * Turns parsed messages into Rundown values and edits them by element actions. Reading goes from
 * the running order down through its stories to their items, and the first element that cannot be
 * read ends the whole read with a reason in error. Edits go through list helpers written once for
 * stories and items alike, which need only a member called id. Those helpers may leave their list
 * half changed when they fail, so ApplyElementAction runs them on a copy and keeps it only on
 * success. Callers pass error in empty, because reading an item takes text in it as a failure.
 */
#include "workstation/mos/MosRundowns.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include "workstation/mos/MosXml.h"

namespace workstation::mos {

namespace {

// Empty text gives no value and no error, so a time left out stays distinct from 0. A bad time is
// reported through error alone: a value is still returned then, and ReadItem has to check error
// before using it.
std::optional<std::int64_t> Frames(const MosElement& item, const char* name, std::string& error)
{
    const std::string text = item.ChildText(name);
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" parses as 12 but stops at the "a". A number
    // too large for 64 bits comes back as a failure from from_chars, and negative counts are
    // refused here.
    if (failed != std::errc() || end != text.data() + text.size() || value < 0)
        error = std::string("<") + name + "> \"" + text + "\" is not a number of frames";
    return value;
}

std::optional<RundownItem> ReadItem(const MosElement& element, std::string& error)
{
    RundownItem item;
    item.id = element.ChildText("itemID");
    item.objId = element.ChildText("objID");
    item.mosId = element.ChildText("mosID");
    item.slug = element.ChildText("itemSlug");
    item.edStart = Frames(element, "itemEdStart", error);
    item.edDur = Frames(element, "itemEdDur", error);
    // A bad time found above keeps its message; the missing ID is reported only when nothing else
    // went wrong.
    if (item.id.empty() && error.empty())
        error = "an item has no itemID";
    if (!error.empty())
        return std::nullopt;
    return item;
}

std::optional<RundownStory> ReadStory(const MosElement& element, std::string& error)
{
    RundownStory story;
    story.id = element.ChildText("storyID");
    story.slug = element.ChildText("storySlug");
    story.num = element.ChildText("storyNum");
    if (story.id.empty()) {
        error = "a story has no storyID";
        return std::nullopt;
    }
    // Item IDs need to be unique within their own story only, so the set starts afresh for each
    // story.
    std::set<std::string> ids;
    for (const MosElement* child : element.ChildrenNamed("item")) {
        auto item = ReadItem(*child, error);
        if (!item)
            return std::nullopt;
        if (!ids.insert(item->id).second) {
            error = "the story " + story.id + " holds the item " + item->id + " twice";
            return std::nullopt;
        }
        story.items.push_back(std::move(*item));
    }
    return story;
}

// Linear search giving the first match or end(). The iterator is good only until the list is next
// inserted into or erased from.
template <class T>
auto FindId(std::vector<T>& list, const std::string& id)
{
    return std::find_if(list.begin(), list.end(), [&](const T& element) { return element.id == id; });
}

// The elements of the source (stories or items) in their order.
template <class T, class Read>
bool ReadSources(const MosElement& source, const char* name, Read read, std::vector<T>& into, std::string& error)
{
    for (const MosElement* element : source.ChildrenNamed(name)) {
        auto read_ = read(*element, error);
        if (!read_)
            return false;
        into.push_back(std::move(*read_));
    }
    return true;
}

// Puts the added elements, in their order, ahead of the one called before, or at the end when
// before is empty. With replace, that element is removed and they take its place: B replaced by B
// and D in A, B, C gives A, B, D, C. A replace needs a non-empty before, since end() cannot be
// erased; ApplyElementAction refuses an empty target first.
template <class T>
bool Insert(std::vector<T>& list, const std::string& before, std::vector<T> added, bool replace, std::string& error)
{
    // An ID already in the list is refused, except that a replacement may carry the ID of the
    // element it replaces, which is about to go.
    for (const T& element : added)
        if (FindId(list, element.id) != list.end() && !(replace && element.id == before)) {
            error = "\"" + element.id + "\" is in the running order already";
            return false;
        }
    auto at = before.empty() ? list.end() : FindId(list, before);
    if (!before.empty() && at == list.end()) {
        error = "no \"" + before + "\" in the running order";
        return false;
    }
    // Erasing returns the position after the removed element, which is where the replacements
    // belong.
    if (replace)
        at = list.erase(at);
    list.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return true;
}

// Takes the named elements out in the order of ids, then inserts them together. Moving D and A
// before C in A, B, C, D leaves B, C and then gives B, D, A, C. An ID named twice fails on its
// second lookup, as the element is already out.
template <class T>
bool Move(std::vector<T>& list, const std::string& before, const std::vector<std::string>& ids, std::string& error)
{
    std::vector<T> moved;
    for (const std::string& id : ids) {
        const auto found = FindId(list, id);
        if (found == list.end()) {
            error = "no \"" + id + "\" in the running order";
            return false;
        }
        moved.push_back(std::move(*found));
        list.erase(found);
    }
    // Looked up after the removals, so a target that is itself among the moved elements is refused
    // too.
    if (!before.empty() && FindId(list, before) == list.end()) {
        error = "no \"" + before + "\" in the running order to move before";
        return false;
    }
    return Insert(list, before, std::move(moved), false, error);
}

template <class T>
bool Remove(std::vector<T>& list, const std::vector<std::string>& ids, std::string& error)
{
    for (const std::string& id : ids) {
        const auto found = FindId(list, id);
        if (found == list.end()) {
            error = "no \"" + id + "\" in the running order";
            return false;
        }
        list.erase(found);
    }
    return true;
}

// Exchanges the two elements whole, so swapped stories take their items with them.
template <class T>
bool Swap(std::vector<T>& list, const std::vector<std::string>& ids, std::string& error)
{
    if (ids.size() != 2) {
        error = "a swap names two elements";
        return false;
    }
    const auto a = FindId(list, ids[0]);
    const auto b = FindId(list, ids[1]);
    if (a == list.end() || b == list.end()) {
        error = "no \"" + (a == list.end() ? ids[0] : ids[1]) + "\" in the running order";
        return false;
    }
    std::iter_swap(a, b);
    return true;
}

std::vector<std::string> Ids(const MosElement& source, const char* name)
{
    std::vector<std::string> ids;
    for (const MosElement* element : source.ChildrenNamed(name))
        ids.push_back(element->Trimmed());
    return ids;
}

}  // namespace

// The air field is left empty here, as nothing in this read sets it.
std::optional<Rundown> ReadRundown(const MosElement& message, std::string& error)
{
    Rundown rundown;
    rundown.id = message.ChildText("roID");
    rundown.slug = message.ChildText("roSlug");
    if (rundown.id.empty()) {
        error = "the running order has no roID";
        return std::nullopt;
    }
    std::set<std::string> ids;
    for (const MosElement* element : message.ChildrenNamed("story")) {
        auto story = ReadStory(*element, error);
        if (!story)
            return std::nullopt;
        if (!ids.insert(story->id).second) {
            error = "the running order holds the story " + story->id + " twice";
            return std::nullopt;
        }
        rundown.stories.push_back(std::move(*story));
    }
    return rundown;
}

// The operation is matched exactly, in capitals; a missing one stays empty and ends as unknown.
bool ApplyElementAction(Rundown& rundown, const MosElement& action, std::string& error)
{
    std::string operation;
    for (const auto& [name, value] : action.attributes)
        if (name == "operation")
            operation = value;
    const MosElement* target = action.Child("element_target");
    const MosElement* source = action.Child("element_source");
    if (!source) {
        error = "the action has no element_source";
        return false;
    }
    const std::string storyId = target ? target->ChildText("storyID") : std::string();
    const std::string itemId = target ? target->ChildText("itemID") : std::string();
    // A full copy, so a failure at any later step leaves the caller's running order untouched.
    Rundown changed = rundown;
    // The source's content, not the target, decides the level: a story or storyID child means
    // stories are edited, anything else means items of the target story.
    const bool onStories = source->Child("story") || source->Child("storyID");
    bool done = false;
    if (onStories) {
        auto& stories = changed.stories;
        std::vector<RundownStory> added;
        if (operation == "INSERT" || operation == "REPLACE") {
            if (!ReadSources(*source, "story", ReadStory, added, error))
                return false;
            if (operation == "REPLACE" && storyId.empty()) {
                error = "a replace names its target story";
                return false;
            }
            done = Insert(stories, storyId, std::move(added), operation == "REPLACE", error);
        } else if (operation == "MOVE") {
            done = Move(stories, storyId, Ids(*source, "storyID"), error);
        } else if (operation == "DELETE") {
            done = Remove(stories, Ids(*source, "storyID"), error);
        } else if (operation == "SWAP") {
            done = Swap(stories, Ids(*source, "storyID"), error);
        } else {
            error = "unknown operation \"" + operation + "\"";
        }
    } else {
        // Item actions work inside one story, so even a delete or swap that needs no target item
        // must name its story.
        const auto story = FindId(changed.stories, storyId);
        if (story == changed.stories.end()) {
            error = "no story \"" + storyId + "\" in the running order";
            return false;
        }
        auto& items = story->items;
        std::vector<RundownItem> added;
        if (operation == "INSERT" || operation == "REPLACE") {
            if (!ReadSources(*source, "item", ReadItem, added, error))
                return false;
            if (operation == "REPLACE" && itemId.empty()) {
                error = "a replace names its target item";
                return false;
            }
            done = Insert(items, itemId, std::move(added), operation == "REPLACE", error);
        } else if (operation == "MOVE") {
            done = Move(items, itemId, Ids(*source, "itemID"), error);
        } else if (operation == "DELETE") {
            done = Remove(items, Ids(*source, "itemID"), error);
        } else if (operation == "SWAP") {
            done = Swap(items, Ids(*source, "itemID"), error);
        } else {
            error = "unknown operation \"" + operation + "\"";
        }
    }
    // The only write to the caller's running order.
    if (done)
        rundown = std::move(changed);
    return done;
}

}  // namespace workstation::mos
