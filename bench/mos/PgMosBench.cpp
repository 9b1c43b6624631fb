// The MOS device on a newsroom's PostgreSQL library, as the SQLite one in MosBench.cpp: a real
// `tgedit mos` on a database of a throwaway server (scripts/throwaway-postgres), its NCS a
// listener of the benchmark's own on 127.0.0.1.
//
//   PgSaveToMosObj  1,000 clips saved back to back by another workstation's PgLibraryStore
//                   (search index on, each clip's right to update held): for each save, the time
//                   from its commit to the NCS's receipt of the clip's mosObj with the new objRev
//                   (median and p99 over every save of the run). Beside it, on the same saves, a
//                   bare peer: a thread with a plain libpq connection that LISTENs to the
//                   library's channel, reads each notified clip's row and shot log in one query
//                   and writes the same mosObj, UTF-16BE, to a socket of the NCS. Both hear the
//                   same notifications at once, so each save is one input to both.

#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/PgBenchServer.h"
#include "bench/mos/MosBenchNcs.h"
#include "tests/workstation/TgEditChild.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/search/PgSearchIndexer.h"

using namespace std::chrono_literals;
using namespace workstation::bench;
using workstation::library::ClipAttribute;
using workstation::library::ClipRecord;

namespace {

constexpr int kChangingClips = 1000;

void MakeLibrary(const std::string& conninfo, int clips)
{
    workstation::library::LibraryOptions options;
    options.writeObserver = workstation::search::MakePgSearchIndexer();
    workstation::library::PgLibraryStore library(conninfo, {}, std::move(options));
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
    }
    library.AddClips(records);
}

// --- The bare peer: plain libpq, a hand-written message, a plain socket. ---

std::int64_t BigEndian64(const char* bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int64_t>(value);
}

std::string NotifiedClip(const char* payload)
{
    static const std::regex clip(R"re("clip"\s*:\s*"([0-9A-Fa-f-]{36})")re");
    std::cmatch found;
    return std::regex_search(payload, found, clip) ? found[1].str() : std::string();
}

class BarePgWatcher {
public:
    BarePgWatcher(const std::string& conninfo, int port) : m_db(PQconnectdb(conninfo.c_str())), m_fd(ConnectTo(port))
    {
        if (PQstatus(m_db) != CONNECTION_OK)
            throw std::runtime_error(std::string("bare peer: ") + PQerrorMessage(m_db));
        PQclear(PQexec(m_db, "LISTEN tgedit_library"));
        PGresult* prepared = PQprepare(m_db, "clip",
                                       "SELECT c.guid, c.name, c.length_frames, c.audio_channels, c.revision, a.value"
                                       " FROM clip c LEFT JOIN clip_attribute a ON a.clip_guid = c.guid AND a.key = $2"
                                       " WHERE c.guid = $1",
                                       2, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        PQclear(prepared);
        if (!ok)
            throw std::runtime_error(std::string("bare peer: ") + PQerrorMessage(m_db));
        m_thread = std::thread([this] { Run(); });
    }
    ~BarePgWatcher()
    {
        m_bStop = true;
        m_thread.join();
        close(m_fd);
        PQfinish(m_db);
    }
    BarePgWatcher(const BarePgWatcher&) = delete;
    BarePgWatcher& operator=(const BarePgWatcher&) = delete;

private:
    // Notifications that come while a query runs wait in libpq's queue, not on the socket: the
    // queue is emptied before the socket is waited on again.
    void Run()
    {
        while (!m_bStop) {
            std::set<std::string> clips;
            while (PGnotify* notify = PQnotifies(m_db)) {
                clips.insert(NotifiedClip(notify->extra));
                PQfreemem(notify);
            }
            if (clips.empty()) {
                pollfd wait{PQsocket(m_db), POLLIN, 0};
                if (poll(&wait, 1, 50) > 0)
                    PQconsumeInput(m_db);
                continue;
            }
            for (const std::string& guid : clips)
                if (!guid.empty())
                    Send(guid);
        }
    }

    // The clip's mosObj when its revision is new to this peer.
    void Send(const std::string& guid)
    {
        const char* values[] = {guid.c_str(), workstation::library::kLogAttributeKey};
        PGresult* row = PQexecPrepared(m_db, "clip", 2, values, nullptr, nullptr, 1);
        if (PQresultStatus(row) == PGRES_TUPLES_OK && PQntuples(row) == 1) {
            const std::int64_t revision = BigEndian64(PQgetvalue(row, 0, 4));
            auto& seen = m_known[guid];
            if (seen != revision) {
                seen = revision;
                SendAll(m_fd, Utf16Be(Envelope(++m_id, Object(row, revision))));
            }
        }
        PQclear(row);
    }

    static std::u16string Object(PGresult* row, std::int64_t revision)
    {
        const auto text = [&](int column) {
            return reinterpret_cast<const unsigned char*>(PQgetvalue(row, 0, column));
        };
        const auto length = [&](int column) { return static_cast<std::size_t>(PQgetlength(row, 0, column)); };
        const std::int64_t frames = BigEndian64(PQgetvalue(row, 0, 2));
        std::u16string xml;
        AppendAscii(xml, "<mosObj><objID>");
        AppendUtf8As16(xml, text(0), length(0));
        AppendAscii(xml, "</objID><objSlug>");
        std::u16string name;
        AppendUtf8As16(name, text(1), length(1));
        AppendEscaped16(xml, name);
        AppendAscii(xml, "</objSlug><objType>");
        AppendAscii(xml, BigEndian64(PQgetvalue(row, 0, 3)) > 0 ? "VIDEO" : "AUDIO");
        AppendAscii(xml, "</objType><objTB>25</objTB><objRev>" + std::to_string(revision) + "</objRev><objDur>" +
                             std::to_string(frames) +
                             "</objDur><status>UPDATED</status><objAir>READY</objAir><mosAbstract>" +
                             std::to_string(frames) +
                             " frames</mosAbstract><mosExternalMetadata><mosScope>PLAYLIST</mosScope>"
                             "<mosSchema>urn:tonggao:mos:shot-log:1</mosSchema><mosPayload><log>");
        if (!PQgetisnull(row, 0, 5)) {
            const unsigned char* bytes = text(5);
            std::u16string log(length(5) / 2, u'\0');
            for (std::size_t i = 0; i < log.size(); ++i)
                log[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            AppendEscaped16(xml, log);
        }
        AppendAscii(xml, "</log></mosPayload></mosExternalMetadata></mosObj>");
        return xml;
    }

    PGconn* m_db;
    int m_fd;
    std::map<std::string, std::int64_t> m_known;
    int m_id = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// --- The library, the device and the NCS. ---

// A database of the throwaway server with the clips, the NCS's ports, and `tgedit mos` on the
// database connected to them.
class PgDeviceRig {
public:
    PgDeviceRig(BenchServer& server, int clips)
        : m_conninfo(server.NewDatabase("mos_save")),
          m_made((MakeLibrary(m_conninfo, clips), true)),
          m_lower(true),
          m_upper(true),
          m_bare(false),
          m_tgedit({"mos", "--library", m_conninfo, "--mos-id", "TGEDIT.MOS", "--ncs-id", "NCS.TEST", "--ncs",
                    "127.0.0.1:" + std::to_string(m_lower.Port()), "--ncs-upper", std::to_string(m_upper.Port()),
                    "--lower-port", "0", "--upper-port", "0", "--query-port", "0"})
    {
        if (m_tgedit.WaitFor(std::regex(R"(lower port (\d+), upper (\d+), query (\d+))"), 120s).empty())
            throw std::runtime_error("tgedit mos did not start: " + m_tgedit.Output());
        if (m_tgedit.WaitFor(std::regex("connected to the NCS's lower port"), 30s).empty())
            throw std::runtime_error("tgedit mos did not reach the NCS: " + m_tgedit.Output());
    }
    ~PgDeviceRig()
    {
        m_tgedit.Signal(SIGTERM);
        m_tgedit.Wait();
    }
    PgDeviceRig(const PgDeviceRig&) = delete;
    PgDeviceRig& operator=(const PgDeviceRig&) = delete;

    const std::string& Conninfo() const { return m_conninfo; }
    NcsPort& Lower() { return m_lower; }
    NcsPort& Bare() { return m_bare; }

private:
    std::string m_conninfo;
    bool m_made;
    NcsPort m_lower;
    NcsPort m_upper;
    NcsPort m_bare;
    test::TgeditChild m_tgedit;
};

// Saves every clip once; the commit time and the new revision of each, in the clips' order.
bool SaveAll(workstation::library::PgLibraryStore& library, std::vector<workstation::library::ClipInfo>& clips,
             int variant, std::vector<std::pair<Clock::time_point, int>>& commits, std::string& error)
{
    const std::vector<ClipAttribute> log{{workstation::library::kLogAttributeKey, LogText(5, variant)}};
    for (auto& clip : clips) {
        const auto saved = library.SaveAttributes(clip.guid, log, clip.revision);
        if (!saved) {
            error = saved.message;
            return false;
        }
        commits.emplace_back(Clock::now(), static_cast<int>(++clip.revision));
    }
    return true;
}

void PgSaveToMosObj(benchmark::State& state)
{
    BenchServer server;
    PgDeviceRig rig(server, kChangingClips);
    workstation::library::LibraryOptions options;
    options.writeObserver = workstation::search::MakePgSearchIndexer();
    workstation::library::PgLibraryStore workstation(rig.Conninfo(), {}, std::move(options));
    std::vector<workstation::library::ClipInfo> clips = workstation.ListClips();
    for (const auto& clip : clips)
        if (!workstation.AcquireLock(clip.guid)) {
            state.SkipWithError("no right to update a clip");
            return;
        }
    BarePgWatcher bare(rig.Conninfo(), rig.Bare().Port());
    std::vector<double> device;
    std::vector<double> peer;
    int variant = 0;
    for (auto _ : state) {
        std::vector<std::pair<Clock::time_point, int>> commits;
        std::string error;
        const auto start = Clock::now();
        if (!SaveAll(workstation, clips, ++variant, commits, error)) {
            state.SkipWithError(error.c_str());
            return;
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
                 "save to mosObj on PostgreSQL over %zu saves of %d clips: tgedit mos median %.1f ms, p99 %.1f ms; "
                 "bare peer median %.1f ms, p99 %.1f ms\n",
                 device.size(), kChangingClips, Percentile(device, 0.5), Percentile(device, 0.99),
                 Percentile(peer, 0.5), Percentile(peer, 0.99));
}
BENCHMARK(PgSaveToMosObj)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
