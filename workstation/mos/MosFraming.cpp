/*
 * Cuts an incoming byte stream into messages by comparing the last units with the closing tag,
 * without parsing any XML. Feed joins bytes into code units, and TakeMessages moves a finished
 * message out. A half unit and a half message carry over between calls, so one reader serves one
 * stream, fed in order. Utf16BeBytes goes the other way, for sending.
 */
#include "workstation/mos/MosFraming.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::mos {

namespace {

constexpr std::u16string_view kEndTag = u"</mos>";

bool IsSpace(char16_t unit)
{
    // 0xFEFF is the byte order mark; counted as space, it is dropped ahead of a message.
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == 0xFEFF;
}

}  // namespace

MosFrameReader::Status MosFrameReader::Feed(std::span<const std::uint8_t> bytes, std::vector<std::u16string>& messages)
{
    // Whole messages are taken as the bytes come, so a read of many small messages never
    // holds more than one of them.
    auto take = [&](char16_t unit) {
        m_pending.push_back(unit);
        if (unit == u'>')
            TakeMessages(messages);
        // White space ahead of a message counts towards the bound, since it is dropped only when
        // the message is taken.
        return m_pending.size() <= m_maxUnits;
    };
    std::size_t i = 0;
    if (m_highByte && !bytes.empty()) {
        // A held 0x00 followed by 0x3C gives 0x003C, the '<'.
        const auto unit = static_cast<char16_t>(*m_highByte << 8 | bytes[0]);
        m_highByte.reset();
        i = 1;
        if (!take(unit))
            return Status::tooLong;
    }
    for (; i + 1 < bytes.size(); i += 2)
        if (!take(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])))
            return Status::tooLong;
    if (i < bytes.size())
        m_highByte = bytes[i];
    return Status::ok;
}

void MosFrameReader::TakeMessages(std::vector<std::u16string>& messages)
{
    // The end tag can only be complete at the unit just added.
    if (m_pending.size() < kEndTag.size())
        return;
    const std::u16string_view tail(m_pending.data() + m_pending.size() - kEndTag.size(), kEndTag.size());
    if (tail != kEndTag)
        return;
    std::size_t start = 0;
    while (start < m_pending.size() && IsSpace(m_pending[start]))
        ++start;
    messages.emplace_back(m_pending, start);
    m_pending.clear();
}

std::string Utf16BeBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] >> 8);
        bytes[2 * i + 1] = static_cast<char>(text[i] & 0xFF);
    }
    return bytes;
}

}  // namespace workstation::mos
