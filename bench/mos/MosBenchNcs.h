/*
 * Gives a benchmark a loopback newsroom to time deliveries against. NcsPort runs one thread that
 * accepts connections, cuts the received bytes into messages and files each arrival time under a
 * mutex, while the benchmark's thread blocks in WaitObject or WaitListing until the arrival it
 * wants is on file. A hand-written peer goes the other way: it builds UTF-16 text with the Append
 * functions, wraps it with Envelope, turns it into bytes with Utf16Be and sends it with SendAll on
 * a socket from ConnectTo. Times are steady_clock points, so they can be subtracted from times
 * taken elsewhere in the same process.
 */
#pragma once
// What both MOS benchmarks share: the NCS's side (a port that answers as an NCS does and notes
// when each message has wholly arrived), the plain socket and UTF-16BE writing of the bare peers,
// the shot log every save writes, and the percentiles of the figures.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "bench/BenchFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "logkeeper/LogData.h"
#include "logkeeper/LogString.h"
#include "platform/CString.h"
#include "workstation/mos/MosFraming.h"
#include "workstation/mos/MosMessage.h"

namespace workstation::bench {

using Clock = std::chrono::steady_clock;

// Binds with port 0, so the system picks a free port and several listeners can run at once; the
// chosen number goes to port and the caller owns the returned descriptor.
inline int Listen(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // Only after bind is the real port known, so it is read back from the socket.
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    port = ntohs(addr.sin_port);
    return fd;
}

inline int ConnectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the process.
inline bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Plain text search, not XML parsing: the first open tag at or after from, then the first close
// tag behind it. A missing tag and an empty element both give an empty string.
inline std::string Between(const std::string& text, const std::string& open, const std::string& close,
                           std::size_t from = 0)
{
    const auto start = text.find(open, from);
    if (start == std::string::npos)
        return {};
    const auto end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

// One port of the NCS: it answers what comes (a heartbeat with a heartbeat, anything else with an
// ACK) when told to, and notes when each mosObj (by objID and objRev) and each mosListAll came.
class NcsPort {
public:
    explicit NcsPort(bool bAnswer) : m_bAnswer(bAnswer), m_listen(Listen(m_port)), m_thread([this] { Run(); }) {}
    ~NcsPort()
    {
        // The order matters: the thread uses the listener and m_connections without a lock, so it
        // must have ended before they are closed here.
        m_bStop = true;
        m_thread.join();
        close(m_listen);
        for (const auto& connection : m_connections)
            close(connection.fd);
    }
    int Port() const { return m_port; }

    std::optional<Clock::time_point> WaitObject(const std::string& guid, int revision, std::chrono::milliseconds within)
    {
        // The predicate is tested before any waiting, so an object that came before this call is
        // returned at once with its original time. On timeout the result is empty.
        std::unique_lock lock(m_mutex);
        const auto key = guid + "/" + std::to_string(revision);
        std::optional<Clock::time_point> at;
        m_changed.wait_for(lock, within, [&] {
            const auto found = m_objects.find(key);
            if (found != m_objects.end())
                at = found->second;
            return at.has_value();
        });
        return at;
    }

    // When the count-th listing came (counting from 1).
    std::optional<Clock::time_point> WaitListing(std::size_t count, std::chrono::milliseconds within)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, within, [&] { return m_listings.size() >= count; }))
            return std::nullopt;
        return m_listings[count - 1];
    }
    std::size_t Listings() const
    {
        std::lock_guard lock(m_mutex);
        return m_listings.size();
    }
    std::size_t ListedObjects() const { return m_listedObjects.load(); }

private:
    struct Connection {
        int fd;
        workstation::mos::MosFrameReader reader{std::size_t(1) << 31};
    };

    void Run()
    {
        std::vector<std::uint8_t> buffer(1 << 20);
        while (!m_bStop) {
            // Rebuilt each round: slot 0 is the listener and slot i belongs to m_connections[i -
            // 1]. A connection accepted below goes to the end, so that mapping holds and the
            // newcomer is first polled in the next round.
            std::vector<pollfd> polls{{m_listen, POLLIN, 0}};
            for (const auto& connection : m_connections)
                polls.push_back({connection.fd, POLLIN, 0});
            // The 50 ms limit brings an idle loop back to the m_bStop test, without which the
            // destructor's join would hang.
            if (poll(polls.data(), polls.size(), 50) <= 0)
                continue;
            if (polls[0].revents & POLLIN) {
                const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    m_connections.push_back({fd});
            }
            for (std::size_t i = 1; i < polls.size(); ++i) {
                if (!(polls[i].revents & (POLLIN | POLLHUP)))
                    continue;
                Connection& connection = m_connections[i - 1];
                const ssize_t got = recv(connection.fd, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    continue;
                std::vector<std::u16string> messages;
                connection.reader.Feed(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)),
                                       messages);
                // Taken once the reader has the bytes and before any answer is sent, so the cost
                // of answering is not in the figure. Messages completed by the same recv share
                // this time.
                const auto now = Clock::now();
                for (const auto& message : messages)
                    Take(connection.fd, message, now);
            }
        }
    }

    void Take(int fd, const std::u16string& message, Clock::time_point at)
    {
        // The header and the kind of message are in its first units; a listing is counted only.
        const std::string head = Utf16ToUtf8(message.substr(0, 400));
        const bool listing = head.find("<mosListAll>") != std::string::npos;
        const bool heartbeat = head.find("<heartbeat>") != std::string::npos;
        if (m_bAnswer) {
            const workstation::mos::MosIdentity identity{"TGEDIT.MOS", "NCS.TEST"};
            const std::string body = heartbeat
                                         ? "<heartbeat><time>2026-01-01T00:00:00,000Z</time></heartbeat>"
                                         : workstation::mos::MosAckBody("", 0, workstation::mos::AckStatus::ack, "");
            SendAll(fd, workstation::mos::Utf16BeBytes(workstation::mos::MosMessageText(
                            identity, Between(head, "<messageID>", "</messageID>"), body)));
        }
        // Locked only after the answer is sent, so a slow socket does not hold up the waiting
        // threads.
        std::lock_guard lock(m_mutex);
        if (listing) {
            std::size_t objects = 0;
            // Counts in the UTF-16 text itself, sparing a large listing the conversion to UTF-8; 8
            // is the length of the tag.
            for (std::size_t at16 = message.find(u"<mosObj>"); at16 != std::u16string::npos;
                 at16 = message.find(u"<mosObj>", at16 + 8))
                ++objects;
            // Stored before the listing is pushed, so a caller back from WaitListing reads the
            // count of that listing or of a later one.
            m_listedObjects = objects;
            m_listings.push_back(at);
        } else if (head.find("<mosObj>") != std::string::npos) {
            // The whole message is converted here because the revision may lie beyond the units in
            // head. The key has the form WaitObject builds, such as guid/7.
            const std::string text = Utf16ToUtf8(message);
            // The first receipt counts; a later copy of the same revision is no news to the NCS.
            m_objects.try_emplace(Between(text, "<objID>", "</objID>") + "/" + Between(text, "<objRev>", "</objRev>"),
                                  at);
        }
        m_changed.notify_all();
    }

    bool m_bAnswer;
    // Must stay declared before m_listen, whose initializer writes the port here; the other way
    // round, the 0 would overwrite it.
    int m_port = 0;
    int m_listen;
    std::vector<Connection> m_connections;
    // Guards m_objects and m_listings, which the port's thread writes and the waiting threads
    // read.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Clock::time_point> m_objects;
    std::vector<Clock::time_point> m_listings;
    std::atomic<std::size_t> m_listedObjects{0};
    std::atomic<bool> m_bStop{false};
    // Declared last so that every member Run uses is built before the thread starts.
    std::thread m_thread;
};

// Expects well-formed UTF-8 and does not validate it. The lead byte gives the number of
// continuation bytes, each adding six bits: E5 B8 82 starts as 5, becomes 0x178, then 0x5E02.
inline void AppendUtf8As16(std::u16string& out, const unsigned char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length;) {
        std::uint32_t c = text[i];
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        // The length test keeps a sequence cut off at the end from being read past the buffer.
        for (int k = 1; k <= extra && i + k < length; ++k)
            c = (c << 6) | (text[i + k] & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, giving 0xD83D and
            // 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
}

inline void AppendAscii(std::u16string& out, std::string_view text)
{
    for (const char c : text)
        out += static_cast<char16_t>(c);
}

// For element content, where quotes may stand as they are. Markup must not pass through here, only
// the text between tags.
inline void AppendEscaped16(std::u16string& out, std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else if (c == u'&')
            out += u"&amp;";
        else
            out += c;
    }
}

// Shifts instead of copying memory, so the result does not depend on the host's byte order: 0x5E02
// becomes 5E 02. No byte order mark is written.
inline std::string Utf16Be(const std::u16string& text)
{
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] >> 8);
        bytes[2 * i + 1] = static_cast<char>(text[i] & 0xFF);
    }
    return bytes;
}

// The body is inserted as it is, so its text must already be escaped.
inline std::u16string Envelope(int messageId, const std::u16string& body)
{
    std::u16string text;
    AppendAscii(text, "<mos><mosID>TGEDIT.MOS</mosID><ncsID>NCS.TEST</ncsID><messageID>" + std::to_string(messageId) +
                          "</messageID>");
    text += body;
    AppendAscii(text, "</mos>");
    return text;
}

// Entry i runs from frame 25i to 25i + 20, so entry 1 is 25 to 45. The variant ends each sound
// bite, so saves with different variants write different logs.
inline std::u16string LogText(int entries, int variant)
{
    CLogDataArray log;
    for (int i = 0; i < entries; ++i) {
        SLOGDATA entry;
        entry.nInPoint = i * 25;
        entry.nOutPoint = i * 25 + 20;
        entry.strSoundBite = CString(u"市长：夜班车下月开通。") + CString::FromUtf8(std::to_string(variant));
        entry.strLogNote = u"近景";
        log.Add(entry);
    }
    const CString text = FormatLogString(log, KX_VIDEOSTANDARD_PAL_25_1);
    return std::u16string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

inline std::filesystem::path NewFolder(const char* name)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tg-bench-mos-" + std::string(name) + "-" + std::to_string(getpid()));
    // A folder left by an earlier process with the same id is emptied first; a second call with
    // the same name in one process also wipes the first call's files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The field must include its colon, as in VmRSS:, because stol skips the blanks after it and stops
// at the unit. Gives -1 when the process or the field is not there.
inline long StatusKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

}  // namespace workstation::bench
