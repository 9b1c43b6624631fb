#pragma once
// JSON text written straight into a string, for answers where building a tree of values first
// costs more than the writing: list rows, log entries, the clip list. Commas come by
// themselves; the caller keeps keys and values paired and objects and arrays balanced.
//
//   JsonText out;
//   out.BeginObject().Key("rows").BeginArray().String(u"一").Number(2).EndArray().EndObject();
//   out.Text() == R"({"rows":["一",2]})"
//
// Text that is not well-formed (a lone UTF-16 surrogate, a broken UTF-8 sequence) is written
// with U+FFFD in place of each unit or byte that starts no character, so one bad string never
// spoils a whole answer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::text {

class JsonText {
public:
    JsonText& BeginObject();
    JsonText& EndObject();
    JsonText& BeginArray();
    JsonText& EndArray();
    JsonText& Key(std::string_view name);
    JsonText& String(std::string_view utf8);
    JsonText& String(std::u16string_view utf16);
    JsonText& Number(std::int64_t value);
    JsonText& Bool(bool value);
    JsonText& Null();
    // A value that is JSON text already.
    JsonText& Raw(std::string_view json);

    const std::string& Text() const { return m_text; }
    std::string Take() { return std::move(m_text); }
    void Reserve(std::size_t bytes) { m_text.reserve(bytes); }

private:
    void BeforeValue();

    std::string m_text;
    bool m_bNeedComma = false;
};

}  // namespace workstation::text
