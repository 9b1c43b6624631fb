#pragma once
// The MOS stream: messages of UTF-16 big-endian text, each one <mos> element, one after another
// on a TCP connection with nothing between them but white space. A read may end anywhere, even
// inside a code unit, and may hold several messages.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::mos {

class MosFrameReader {
public:
    // The longest message taken, in code units; a longer one ends the stream.
    explicit MosFrameReader(std::size_t maxUnits) : m_maxUnits(maxUnits) {}

    enum class Status { ok, tooLong };

    // Takes the bytes of one read and appends every message they complete to messages. tooLong:
    // the message being read grew past the bound; nothing more is to be read from this stream.
    Status Feed(std::span<const std::uint8_t> bytes, std::vector<std::u16string>& messages);

    // Code units held of the message being read.
    std::size_t Pending() const { return m_pending.size(); }

private:
    void TakeMessages(std::vector<std::u16string>& messages);

    std::size_t m_maxUnits;
    std::optional<std::uint8_t> m_highByte;  // the first byte of a code unit split by a read
    std::u16string m_pending;
};

// A message's text as it goes on the wire.
std::string Utf16BeBytes(std::u16string_view text);

}  // namespace workstation::mos
