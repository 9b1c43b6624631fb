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

#include "bench/mos/MosBenchNcs.h"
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
using namespace std::chrono_literals;
using workstation::library::ClipAttribute;
using workstation::library::ClipRecord;

namespace {

using namespace workstation::bench;

constexpr int kChangingClips = 1000;
constexpr int kListedClips = 100000;

// --- The bare peer: plain sqlite3, a hand-written message, a plain socket. ---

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
