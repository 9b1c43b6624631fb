#include "workstation/library/postgres/PgLibraryListener.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/library/postgres/PgLibrarySchema.h"
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

namespace {

// How often a quiet listener looks whether it is asked to stop.
constexpr int kStopCheckMs = 200;

}  // namespace

std::string ClipOfNotification(const std::string& payload)
{
    const auto json = nlohmann::json::parse(payload, nullptr, false);
    if (!json.is_object() || !json.contains("clip") || !json["clip"].is_string())
        return {};
    return NormalizeClipGuid(json["clip"].get<std::string>()).value_or("");
}

PgLibraryListener::PgLibraryListener(std::string conninfo, LibraryChangeHandler onChange, PgListenPauses pauses)
    : m_conninfo(std::move(conninfo)), m_onChange(std::move(onChange)), m_pauses(pauses)
{
    m_thread = std::thread([this] { Run(); });
}

PgLibraryListener::~PgLibraryListener()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

bool PgLibraryListener::Pause(std::chrono::milliseconds pause)
{
    std::unique_lock lock(m_mutex);
    return !m_stopped.wait_for(lock, pause, [this] { return m_bStop; });
}

void PgLibraryListener::Run()
{
    auto pause = m_pauses.first;
    bool bListened = false;
    while (Pause(std::chrono::milliseconds(0))) {
        try {
            PgConnection connection(m_conninfo);
            connection.SetAnswerWait(static_cast<int>(m_pauses.answer.count()));
            connection.ExecConstant((std::string("LISTEN ") + kPgLibraryChannel).c_str());
            pause = m_pauses.first;
            bListened = true;
            Listen(connection);
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the reason is inside
            // The server is away or the connection was cut: try again after the pause.
        }
        m_serverPid = 0;
        if (bListened && Pause(std::chrono::milliseconds(0))) {
            bListened = false;
            m_onChange({false, {}, true});
        }
        if (!Pause(pause))
            return;
        pause = std::min(pause * 2, m_pauses.longest);
    }
}

// Until the connection fails (it throws then) or a stop is asked for.
void PgLibraryListener::Listen(PgConnection& connection)
{
    m_serverPid = connection.ServerProcessId();
    ++m_listens;
    m_onChange({true, {}});
    auto heard = std::chrono::steady_clock::now();
    while (Pause(std::chrono::milliseconds(0))) {
        if (!connection.IsOk())
            throw PgError(PgSqlState::connection, "the listening connection was lost");
        if (connection.WaitForInput(kStopCheckMs)) {
            heard = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - heard >= m_pauses.quiet) {
            // Notifications that arrive meanwhile wait in the connection and are taken below.
            Check(connection);
            heard = std::chrono::steady_clock::now();
        } else {
            continue;
        }
        LibraryChange change;
        std::set<std::string> clips;
        for (const auto& notification : connection.TakeNotifications()) {
            if (notification.channel != kPgLibraryChannel)
                continue;
            auto clip = ClipOfNotification(notification.payload);
            if (clip.empty())
                change.everything = true;
            clips.insert(std::move(clip));
        }
        if (clips.empty())
            continue;
        if (change.everything || clips.size() > kMostClips)
            change = {true, {}};
        else
            change.clips.assign(clips.begin(), clips.end());
        m_onChange(change);
    }
}

// Listening again on the channel it listens on changes nothing and is as short a question as
// any; the session keeps showing the server (pg_stat_activity) that it listens.
void PgLibraryListener::Check(PgConnection& connection)
{
    connection.ExecConstant((std::string("LISTEN ") + kPgLibraryChannel).c_str());
}

}  // namespace workstation::library
