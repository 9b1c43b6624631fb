#pragma once
// The events a page may post, each a struct of its own with its fields as the schema checked
// them (DeskEventSchema makes them; nothing past it reads the page's JSON again). The page
// protocol as a whole: docs/desk-protocol.md.
//
// A window event names its window by the handle the state showed ("hwnd") and, where it is
// meant for one kind of control, that kind (kFor): a click for a button, typing for an edit.
// A new event type goes into DeskInput; every dispatch over it then fails to build until it
// handles the new type.

#include <cstdint>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace workstation::server {

// A window's handle as the page has it: a JavaScript number, exact up to 2^53 - 1.
using DeskWindowId = std::uint64_t;

namespace events {

struct Click {
    static constexpr std::string_view kType = "click";
    static constexpr std::string_view kFor = "button";
    DeskWindowId hwnd = 0;
    bool operator==(const Click&) const = default;
};

// Typing that replaces the box's text; `was` is the text the typing started from.
struct Text {
    static constexpr std::string_view kType = "text";
    static constexpr std::string_view kFor = "edit";
    DeskWindowId hwnd = 0;
    std::string text;
    std::optional<std::string> was;
    bool operator==(const Text&) const = default;
};

enum class NamedKey { Enter, Escape };

// A key pressed and released on any window: Enter, Escape or a virtual-key code (1..254).
struct Key {
    static constexpr std::string_view kType = "key";
    DeskWindowId hwnd = 0;
    std::variant<NamedKey, std::uint32_t> key;
    bool operator==(const Key&) const = default;
};

struct Tab {
    static constexpr std::string_view kType = "tab";
    static constexpr std::string_view kFor = "tab";
    DeskWindowId hwnd = 0;
    int index = 0;
    bool operator==(const Tab&) const = default;
};

// A row selected in a list; -1 for none.
struct Row {
    static constexpr std::string_view kType = "row";
    static constexpr std::string_view kFor = "list";
    DeskWindowId hwnd = 0;
    int row = 0;
    bool operator==(const Row&) const = default;
};

// A slider moved to pos, or by the scroll code (SB_LINELEFT 0 ... SB_ENDSCROLL 8; none: a
// drag to pos).
struct Slider {
    static constexpr std::string_view kType = "slider";
    static constexpr std::string_view kFor = "slider";
    DeskWindowId hwnd = 0;
    int pos = 0;
    std::optional<int> code;
    bool operator==(const Slider&) const = default;
};

// A time of day, in seconds after midnight.
struct Time {
    static constexpr std::string_view kType = "time";
    static constexpr std::string_view kFor = "timeedit";
    DeskWindowId hwnd = 0;
    int seconds = 0;
    bool operator==(const Time&) const = default;
};

// A date as typed: a day the month does not have is held as typed and stored as no date.
struct Date {
    static constexpr std::string_view kType = "date";
    static constexpr std::string_view kFor = "dateedit";
    DeskWindowId hwnd = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const Date&) const = default;
};

// The close box of a top-level window.
struct Close {
    static constexpr std::string_view kType = "close";
    DeskWindowId hwnd = 0;
    bool operator==(const Close&) const = default;
};

// A top-level window's frame: sized by its border to the window's outer size, maximised over
// the page's area for windows (that size), minimised, restored.
struct Frame {
    enum class Action { Size, Maximize, Minimize, Restore };
    static constexpr std::string_view kType = "frame";
    DeskWindowId hwnd = 0;
    Action action = Action::Size;
    int width = 0;  // Size and Maximize only
    int height = 0;
    bool operator==(const Frame&) const = default;
};

// A hidden top-level window shown again.
struct Show {
    static constexpr std::string_view kType = "show";
    DeskWindowId hwnd = 0;
    bool operator==(const Show&) const = default;
};

// A library clip (GUID text) dropped on the edit window.
struct Drop {
    static constexpr std::string_view kType = "drop";
    std::string clip;
    bool operator==(const Drop&) const = default;
};

// A library clip (GUID text) loaded into the clip adjust window.
struct View {
    static constexpr std::string_view kType = "view";
    std::string clip;
    bool operator==(const View&) const = default;
};

// The clip adjust window's player: seek to a frame, step by frames, mark, clear the marks.
struct Adjust {
    enum class Action { Seek, Step, MarkIn, MarkOut, Clear };
    static constexpr std::string_view kType = "adjust";
    Action action = Action::Seek;
    int frame = 0;   // Seek only
    int frames = 0;  // Step only
    bool operator==(const Adjust&) const = default;
};

// The innermost open message box answered.
struct Answer {
    static constexpr std::string_view kType = "answer";
    bool operator==(const Answer&) const = default;
};

// The host's current video standard (a KX_VIDEO_STANDARD value).
struct Standard {
    static constexpr std::string_view kType = "standard";
    std::uint32_t value = 0;
    bool operator==(const Standard&) const = default;
};

struct Language {
    static constexpr std::string_view kType = "language";
    bool english = false;  // "en"; else "zh"
    bool operator==(const Language&) const = default;
};

// What the page sees of the edit window's clip: edits not saved yet, or none (saved, reloaded,
// discarded). The desk tells the library's other workstations.
struct Editing {
    static constexpr std::string_view kType = "editing";
    std::string clip;  // GUID text
    bool unsaved = false;
    bool operator==(const Editing&) const = default;
};

struct StoryBoard {
    enum class Action { OpenFrame, CloseFrame, CreateBoard, RemoveBoard };
    static constexpr std::string_view kType = "storyboard";
    Action action = Action::OpenFrame;
    bool operator==(const StoryBoard&) const = default;
};

}  // namespace events

// What the user did.
using DeskInput =
    std::variant<events::Click, events::Text, events::Key, events::Tab, events::Row, events::Slider, events::Time,
                 events::Date, events::Close, events::Frame, events::Show, events::Drop, events::View, events::Adjust,
                 events::Answer, events::Standard, events::Language, events::Editing, events::StoryBoard>;

// What any event may name about what it was made against: the desk revision the page had drawn,
// the run of tgedit it was drawn from, the page that sends it, and the clip the edit window
// showed ("" for none). DeskSession.h says what the desk does with them.
struct DeskMadeAgainst {
    std::optional<std::uint64_t> since;
    std::optional<std::string> desk;
    std::optional<std::string> page;
    std::optional<std::string> loaded;
    bool operator==(const DeskMadeAgainst&) const = default;
};

// An event that has passed the server's schema check.
struct DeskEvent {
    DeskInput input;
    DeskMadeAgainst against;
    bool operator==(const DeskEvent&) const = default;
};

// The event's "type" as the page names it.
std::string_view DeskEventType(const DeskInput& input);

// The event as the page posts it, with only the fields the schema passed on: checked again, it
// gives the same event.
nlohmann::json DeskEventJson(const DeskEvent& event);

}  // namespace workstation::server
