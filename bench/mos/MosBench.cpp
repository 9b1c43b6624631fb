// The MOS device as a newsroom runs it: a real `tgedit mos` on a library file (opened by tgedit
// itself, the search index on), its NCS a listener of the benchmark's own on 127.0.0.1 that
// answers as an NCS does and notes when each message has wholly arrived.
//
//   SaveToMosObj   1,000 clips saved back to back by another workstation's library (search
//                  index on, each clip's right to update held): for each save, the time from
//                  its commit to the NCS's receipt of the clip's mosObj with the new objRev
//                  (median and p99 over every save of the run). Beside it, on the same saves,
//                  a bare peer: a thread with a plain sqlite3 connection that looks at the
//                  file's change mark as often as the device does (twice a second), reads the
//                  changed rows and writes the same mosObj, UTF-16BE, to a socket of the NCS.
//                  Both watch the same file at once, so each save is one input to both.
//   ListAll100k    mosReqAll on a library of 100,000 clips: from the request to the NCS's receipt
//                  of the whole mosListAll, and the device's peak resident size (VmHWM) before
//                  and after; by turns with the bare peer reading the same rows and writing the
//                  same listing.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "logkeeper/LogData.h"
#include "logkeeper/LogString.h"
#include "platform/CString.h"
#include "tests/workstation/TgEditChild.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/mos/MosFraming.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/search/SqliteSearchIndexer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using workstation::library::ClipAttribute;
using workstation::library::ClipRecord;

namespace {

constexpr int kChangingClips = 1000;
constexpr int kListedClips = 100000;

int Listen(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    port = ntohs(addr.sin_port);
    return fd;
}

int ConnectTo(int port)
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

bool SendAll(int fd, const std::string& bytes)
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

std::string Between(const std::string& text, const std::string& open, const std::string& close, std::size_t from = 0)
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
        m_bStop = true;
        m_thread.join();
        close(m_listen);
        for (const auto& connection : m_connections)
            close(connection.fd);
    }
    int Port() const { return m_port; }

    std::optional<Clock::time_point> WaitObject(const std::string& guid, int revision, std::chrono::milliseconds within)
    {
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
            std::vector<pollfd> polls{{m_listen, POLLIN, 0}};
            for (const auto& connection : m_connections)
                polls.push_back({connection.fd, POLLIN, 0});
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
        std::lock_guard lock(m_mutex);
        if (listing) {
            std::size_t objects = 0;
            for (std::size_t at16 = message.find(u"<mosObj>"); at16 != std::u16string::npos;
                 at16 = message.find(u"<mosObj>", at16 + 8))
                ++objects;
            m_listedObjects = objects;
            m_listings.push_back(at);
        } else if (head.find("<mosObj>") != std::string::npos) {
            const std::string text = Utf16ToUtf8(message);
            m_objects[Between(text, "<objID>", "</objID>") + "/" + Between(text, "<objRev>", "</objRev>")] = at;
        }
        m_changed.notify_all();
    }

    bool m_bAnswer;
    int m_port = 0;
    int m_listen;
    std::vector<Connection> m_connections;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Clock::time_point> m_objects;
    std::vector<Clock::time_point> m_listings;
    std::atomic<std::size_t> m_listedObjects{0};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// --- The bare peer: plain sqlite3, a hand-written message, a plain socket. ---

void AppendUtf8As16(std::u16string& out, const unsigned char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length;) {
        std::uint32_t c = text[i];
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        for (int k = 1; k <= extra && i + k < length; ++k)
            c = (c << 6) | (text[i + k] & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
}

void AppendAscii(std::u16string& out, std::string_view text)
{
    for (const char c : text)
        out += static_cast<char16_t>(c);
}

void AppendEscaped16(std::u16string& out, std::u16string_view text)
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

std::string Utf16Be(const std::u16string& text)
{
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] >> 8);
        bytes[2 * i + 1] = static_cast<char>(text[i] & 0xFF);
    }
    return bytes;
}

class BareReader {
public:
    explicit BareReader(const fs::path& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("bare peer: cannot open the file");
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_prepare_v3(m_db, "SELECT guid, name, length_frames, video_standard, audio_channels, revision FROM clip",
                           -1, SQLITE_PREPARE_PERSISTENT, &m_clips, nullptr);
        sqlite3_prepare_v3(m_db,
                           "SELECT v.value FROM clip_attribute a JOIN attribute_value v ON v.id = a.value_id"
                           " WHERE a.clip_guid = ?1 AND a.key = ?2",
                           -1, SQLITE_PREPARE_PERSISTENT, &m_log, nullptr);
        sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_version, nullptr);
    }
    ~BareReader()
    {
        sqlite3_finalize(m_clips);
        sqlite3_finalize(m_log);
        sqlite3_finalize(m_version);
        sqlite3_close(m_db);
    }

    std::int64_t DataVersion()
    {
        sqlite3_reset(m_version);
        sqlite3_step(m_version);
        const std::int64_t version = sqlite3_column_int64(m_version, 0);
        sqlite3_reset(m_version);  // a statement left on its row keeps its snapshot
        return version;
    }

    // Every clip whose revision is not the one known, each as a mosObj; known is brought up to date.
    template <class OnObject>
    void Changed(std::map<std::string, std::int64_t>& known, const OnObject& onObject)
    {
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_reset(m_clips);
        while (sqlite3_step(m_clips) == SQLITE_ROW) {
            const std::string guid(reinterpret_cast<const char*>(sqlite3_column_text(m_clips, 0)));
            const std::int64_t revision = sqlite3_column_int64(m_clips, 5);
            auto& seen = known[guid];
            if (seen == revision && revision != 0)
                continue;
            seen = revision;
            onObject(Object());
        }
        sqlite3_reset(m_clips);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // The mosObj of the row the clip statement is on.
    std::u16string Object()
    {
        std::u16string xml;
        const auto* guid = sqlite3_column_text(m_clips, 0);
        const auto frames = sqlite3_column_int64(m_clips, 2);
        AppendAscii(xml, "<mosObj><objID>");
        AppendUtf8As16(xml, guid, static_cast<std::size_t>(sqlite3_column_bytes(m_clips, 0)));
        AppendAscii(xml, "</objID><objSlug>");
        std::u16string name;
        AppendUtf8As16(name, sqlite3_column_text(m_clips, 1),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_clips, 1)));
        AppendEscaped16(xml, name);
        AppendAscii(xml, "</objSlug><objType>");
        AppendAscii(xml, sqlite3_column_int64(m_clips, 4) > 0 ? "VIDEO" : "AUDIO");
        AppendAscii(xml, "</objType><objTB>25</objTB><objRev>" + std::to_string(sqlite3_column_int64(m_clips, 5)) +
                             "</objRev><objDur>" + std::to_string(frames) +
                             "</objDur><status>UPDATED</status>"
                             "<objAir>READY</objAir><mosAbstract>" +
                             std::to_string(frames) +
                             " frames</mosAbstract><mosExternalMetadata><mosScope>PLAYLIST</mosScope>"
                             "<mosSchema>urn:tonggao:mos:shot-log:1</mosSchema><mosPayload><log>");
        sqlite3_reset(m_log);
        sqlite3_bind_text(m_log, 1, reinterpret_cast<const char*>(guid), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_log, 2, workstation::library::kLogAttributeKey, -1, SQLITE_STATIC);
        if (sqlite3_step(m_log) == SQLITE_ROW) {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(m_log, 0));
            const auto length = static_cast<std::size_t>(sqlite3_column_bytes(m_log, 0)) / 2;
            std::u16string log(length, u'\0');
            for (std::size_t i = 0; i < length; ++i)
                log[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            AppendEscaped16(xml, log);
        }
        sqlite3_reset(m_log);
        AppendAscii(xml, "</log></mosPayload></mosExternalMetadata></mosObj>");
        return xml;
    }

    template <class OnObject>
    void All(const OnObject& onObject)
    {
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_reset(m_clips);
        while (sqlite3_step(m_clips) == SQLITE_ROW)
            onObject(Object());
        sqlite3_reset(m_clips);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_clips = nullptr;
    sqlite3_stmt* m_log = nullptr;
    sqlite3_stmt* m_version = nullptr;
};

std::u16string Envelope(int messageId, const std::u16string& body)
{
    std::u16string text;
    AppendAscii(text, "<mos><mosID>TGEDIT.MOS</mosID><ncsID>NCS.TEST</ncsID><messageID>" + std::to_string(messageId) +
                          "</messageID>");
    text += body;
    AppendAscii(text, "</mos>");
    return text;
}

// Watches the file twice a second as the device does and sends each changed clip's mosObj.
class BareWatcher {
public:
    BareWatcher(const fs::path& path, int port) : m_reader(path), m_fd(ConnectTo(port))
    {
        m_reader.Changed(m_known, [](const std::u16string&) {});
        m_version = m_reader.DataVersion();
        m_thread = std::thread([this] { Run(); });
    }
    ~BareWatcher()
    {
        m_bStop = true;
        m_thread.join();
        close(m_fd);
    }

private:
    void Run()
    {
        while (!m_bStop) {
            std::this_thread::sleep_for(500ms);
            const std::int64_t version = m_reader.DataVersion();
            if (version == m_version)
                continue;
            m_version = version;
            m_reader.Changed(m_known,
                             [&](const std::u16string& object) { SendAll(m_fd, Utf16Be(Envelope(++m_id, object))); });
        }
    }

    BareReader m_reader;
    int m_fd;
    std::map<std::string, std::int64_t> m_known;
    std::int64_t m_version = 0;
    int m_id = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// --- The library, the device and the NCS. ---

std::u16string LogText(int entries, int variant)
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

fs::path NewFolder(const char* name)
{
    const fs::path dir =
        fs::temp_directory_path() / ("tg-bench-mos-" + std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void MakeLibrary(const fs::path& path, int clips)
{
    workstation::library::LibraryOptions options;
    options.writeObserver = workstation::search::MakeSqliteSearchIndexer();
    workstation::library::SqliteLibraryStore library(path, {}, std::move(options));
    const std::u16string log = LogText(5, 0);
    std::vector<ClipRecord> records;
    for (int i = 0; i < clips; ++i) {
        ClipRecord clip;
        clip.info.name = "新闻素材 " + std::to_string(i);
        clip.info.lengthFrames = 250 + static_cast<std::uint32_t>(i % 10000);
        clip.info.videoStandard = 1;
        clip.info.audioChannels = 2;
        clip.info.mediaClasses = 1;
        clip.attributes.push_back({workstation::library::kLogAttributeKey, log});
        records.push_back(std::move(clip));
        if (records.size() == 10000) {
            library.AddClips(records);
            records.clear();
        }
    }
    if (!records.empty())
        library.AddClips(records);
}

long StatusKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// A library file, the NCS's ports, and `tgedit mos` on the file connected to them.
class DeviceRig {
public:
    DeviceRig(const char* name, int clips)
        : m_dir(NewFolder(name)),
          m_path(m_dir / "library.db"),
          m_made((MakeLibrary(m_path, clips), true)),
          m_lower(true),
          m_upper(true),
          m_bare(false),
          m_tgedit({"mos", "--library", m_path.string(), "--mos-id", "TGEDIT.MOS", "--ncs-id", "NCS.TEST", "--ncs",
                    "127.0.0.1:" + std::to_string(m_lower.Port()), "--ncs-upper", std::to_string(m_upper.Port()),
                    "--lower-port", "0", "--upper-port", "0", "--query-port", "0"})
    {
        const std::smatch ports = m_tgedit.WaitFor(std::regex(R"(lower port (\d+), upper (\d+), query (\d+))"), 120s);
        if (ports.empty())
            throw std::runtime_error("tgedit mos did not start: " + m_tgedit.Output());
        m_deviceLower = std::stoi(ports[1]);
        if (m_tgedit.WaitFor(std::regex("connected to the NCS's lower port"), 30s).empty())
            throw std::runtime_error("tgedit mos did not reach the NCS: " + m_tgedit.Output());
    }
    ~DeviceRig()
    {
        m_tgedit.Signal(SIGTERM);
        m_tgedit.Wait();
        fs::remove_all(m_dir);
    }

    const fs::path& Path() const { return m_path; }
    NcsPort& Lower() { return m_lower; }
    NcsPort& Bare() { return m_bare; }
    int DeviceLower() const { return m_deviceLower; }
    pid_t Pid() const { return m_tgedit.Pid(); }

private:
    fs::path m_dir;
    fs::path m_path;
    bool m_made;
    NcsPort m_lower;
    NcsPort m_upper;
    NcsPort m_bare;
    test::TgeditChild m_tgedit;
    int m_deviceLower = 0;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void SaveToMosObj(benchmark::State& state)
{
    DeviceRig rig("save", kChangingClips);
    workstation::library::LibraryOptions options;
    options.writeObserver = workstation::search::MakeSqliteSearchIndexer();
    workstation::library::SqliteLibraryStore workstation(rig.Path(), {}, std::move(options));
    std::vector<workstation::library::ClipInfo> clips = workstation.ListClips();
    for (const auto& clip : clips)
        if (!workstation.AcquireLock(clip.guid)) {
            state.SkipWithError("no right to update a clip");
            return;
        }
    BareWatcher bare(rig.Path(), rig.Bare().Port());
    std::vector<double> device;
    std::vector<double> peer;
    int variant = 0;
    for (auto _ : state) {
        ++variant;
        const std::vector<ClipAttribute> log{{workstation::library::kLogAttributeKey, LogText(5, variant)}};
        std::vector<std::pair<Clock::time_point, int>> commits;
        const auto start = Clock::now();
        for (auto& clip : clips) {
            const auto saved = workstation.SaveAttributes(clip.guid, log, clip.revision);
            if (!saved) {
                state.SkipWithError(saved.message.c_str());
                return;
            }
            commits.emplace_back(Clock::now(), ++clip.revision);
        }
        Clock::time_point last = start;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const auto byDevice = rig.Lower().WaitObject(clips[i].guid, commits[i].second, 30s);
            const auto byBare = rig.Bare().WaitObject(clips[i].guid, commits[i].second, 30s);
            if (!byDevice || !byBare) {
                state.SkipWithError(byDevice ? "the bare peer sent no mosObj" : "the device sent no mosObj in 30 s");
                return;
            }
            device.push_back(std::chrono::duration<double, std::milli>(*byDevice - commits[i].first).count());
            peer.push_back(std::chrono::duration<double, std::milli>(*byBare - commits[i].first).count());
            last = std::max(last, *byDevice);
        }
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
    }
    for (const auto& clip : clips)
        workstation.ReleaseLock(clip.guid);
    state.counters["tgedit_p50_ms"] = Percentile(device, 0.5);
    state.counters["tgedit_p99_ms"] = Percentile(device, 0.99);
    state.counters["bare_p50_ms"] = Percentile(peer, 0.5);
    state.counters["bare_p99_ms"] = Percentile(peer, 0.99);
    state.counters["saves"] = static_cast<double>(device.size());
    std::fprintf(stderr,
                 "save to mosObj over %zu saves of %d clips: tgedit mos median %.1f ms, p99 %.1f ms; bare peer median "
                 "%.1f ms, p99 %.1f ms\n",
                 device.size(), kChangingClips, Percentile(device, 0.5), Percentile(device, 0.99),
                 Percentile(peer, 0.5), Percentile(peer, 0.99));
}
BENCHMARK(SaveToMosObj)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void ListAll100k(benchmark::State& state)
{
    DeviceRig rig("list", kListedClips);
    const long startHwm = StatusKiB(rig.Pid(), "VmHWM:");
    const int ncs = ConnectTo(rig.DeviceLower());
    const int bare = ConnectTo(rig.Bare().Port());
    BareReader reader(rig.Path());
    double deviceMs = 0;
    double bareMs = 0;
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        const auto asked = Clock::now();
        const std::string request = Utf16Be(Envelope(turn, u"<mosReqAll><pause>0</pause></mosReqAll>"));
        if (!SendAll(ncs, request)) {
            state.SkipWithError("the device's lower port closed");
            return;
        }
        const auto listed = rig.Lower().WaitListing(static_cast<std::size_t>(turn), 300s);
        if (!listed || rig.Lower().ListedObjects() != kListedClips) {
            state.SkipWithError("no whole mosListAll from the device");
            return;
        }
        deviceMs += std::chrono::duration<double, std::milli>(*listed - asked).count();

        const auto bareStart = Clock::now();
        std::u16string body;
        AppendAscii(body, "<mosListAll>");
        reader.All([&](const std::u16string& object) { body += object; });
        AppendAscii(body, "</mosListAll>");
        SendAll(bare, Utf16Be(Envelope(turn, body)));
        const auto bareListed = rig.Bare().WaitListing(static_cast<std::size_t>(turn), 300s);
        if (!bareListed) {
            state.SkipWithError("the bare listing did not arrive");
            return;
        }
        bareMs += std::chrono::duration<double, std::milli>(*bareListed - bareStart).count();
        state.SetIterationTime(std::chrono::duration<double>(*listed - asked).count());
        // The device answers the request too; its ACK is read and dropped.
        char drain[4096];
        while (recv(ncs, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
    }
    const long endHwm = StatusKiB(rig.Pid(), "VmHWM:");
    close(ncs);
    close(bare);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["tgedit_ms"] = deviceMs / iterations;
    state.counters["bare_ms"] = bareMs / iterations;
    state.counters["hwm_start_MiB"] = static_cast<double>(startHwm) / 1024;
    state.counters["hwm_end_MiB"] = static_cast<double>(endHwm) / 1024;
    std::fprintf(stderr,
                 "mosListAll of %d clips: tgedit mos %.0f ms, bare peer %.0f ms; tgedit's peak resident size %.1f MiB "
                 "before the listings, %.1f MiB after\n",
                 kListedClips, deviceMs / iterations, bareMs / iterations, static_cast<double>(startHwm) / 1024,
                 static_cast<double>(endHwm) / 1024);
}
BENCHMARK(ListAll100k)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
