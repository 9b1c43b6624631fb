#pragma once
// A bounded load on a running desk server on 127.0.0.1: several client threads, each sending a
// fixed number of requests of a fixed mix (valid events and reads, and every kind of refusal),
// each answer checked against the status its kind must get. The figures count the answers by
// status and kind; a wrong status, an unreadable answer or no answer at all is a failure.
//
// Events are handled one at a time and each is answered with the state right after it, so the
// state an accepted text event answers with must show its own text in its box, and at the end
// every box must hold the text of the accepted event with the highest serial that typed into it.
// Accepted events raise the desk's serial by one each; the answers of accepted events carry the
// serials from the first to the last without a gap or a repeat.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace deskload {

using nlohmann::json;

struct Target {
    int port = 0;
    std::string token;
};

// What the desk offers for harmless valid events, found in its state before the load.
struct Plan {
    std::vector<json> editBoxes;  // writable, visible edit boxes; thread t types into box t % n
    json hiddenBox;               // an edit box on a hidden page (text on it is 409), or null
    json tabControl;              // a tab strip, or null; its events select the shown tab again,
    int shownTab = 0;             // so the boxes stay on show
    json slider;                  // a slider, or null
    std::string clip;             // a library clip's GUID for view events, or empty; the
                                  // clip adjust window must show a clip before the load
    json wrongKind;               // a window that is not a button (a click on it is 409)
};

enum class Kind {
    state,
    clips,
    text,
    tab,
    slider,
    view,
    adjust,
    standard,
    malformed,
    missingToken,
    wrongToken,
    foreignOrigin,
    foreignHost,
    oversized,
    unknownType,
    wrongFieldType,
    unknownHwnd,
    wrongKindHwnd,
    hiddenWindow,
};

inline const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::state: return "state";
    case Kind::clips: return "clips";
    case Kind::text: return "text";
    case Kind::tab: return "tab";
    case Kind::slider: return "slider";
    case Kind::view: return "view";
    case Kind::adjust: return "adjust";
    case Kind::standard: return "standard";
    case Kind::malformed: return "malformed JSON";
    case Kind::missingToken: return "missing token";
    case Kind::wrongToken: return "wrong token";
    case Kind::foreignOrigin: return "foreign origin";
    case Kind::foreignHost: return "foreign host";
    case Kind::oversized: return "oversized body";
    case Kind::unknownType: return "unknown type";
    case Kind::wrongFieldType: return "wrong field type";
    case Kind::unknownHwnd: return "unknown hwnd";
    case Kind::wrongKindHwnd: return "wrong kind of window";
    case Kind::hiddenWindow: return "hidden window";
    }
    return "?";
}

// The whole run's outcome.
struct Figures {
    int requests = 0;
    std::map<int, int> byStatus;  // 0: no answer
    std::map<std::string, std::map<int, int>> byKind;
    std::map<std::string, double> slowestMs;  // per kind
    std::map<std::string, double> totalMs;    // per kind
    int acceptedEvents = 0;
    std::vector<std::uint64_t> acceptedSerials;  // from the answers, sorted
    struct Typed {
        std::uint64_t serial = 0;
        std::string text;
    };
    std::map<std::string, Typed> lastTyped;  // per edit box (its handle as JSON text)
    std::vector<std::string> faults;         // the first few
    int faultCount = 0;
    double seconds = 0;

    // "requests 4000 in 3.2 s: 200=2500 400=250 ..."
    std::string StatusLine() const
    {
        std::ostringstream line;
        line << "requests " << requests << " in " << seconds << " s:";
        for (const auto& [status, count] : byStatus)
            line << " " << (status == 0 ? std::string("none") : std::to_string(status)) << "=" << count;
        line << "; accepted events " << acceptedEvents;
        return line.str();
    }
    static int Count(const std::map<int, int>& statuses)
    {
        int count = 0;
        for (const auto& entry : statuses)
            count += entry.second;
        return count;
    }
    std::string KindLines() const
    {
        std::ostringstream lines;
        for (const auto& [kind, statuses] : byKind) {
            lines << "  " << kind << ":";
            for (const auto& [status, count] : statuses)
                lines << " " << status << "x" << count;
            if (const auto slowest = slowestMs.find(kind); slowest != slowestMs.end())
                lines << ", mean " << totalMs.at(kind) / Count(statuses) << " ms, slowest " << slowest->second << " ms";
            lines << "\n";
        }
        return lines.str();
    }
};

// The mix, one slot per request; a thread walks it from an offset of its own. Refusals and reads
// are interleaved with the events so that every kind meets the others on the wire.
inline std::vector<Kind> Mix(const Plan& plan)
{
    std::vector<Kind> mix = {
        Kind::text,        Kind::state,       Kind::malformed,      Kind::text,          Kind::missingToken,
        Kind::clips,       Kind::wrongToken,  Kind::standard,       Kind::foreignOrigin, Kind::text,
        Kind::foreignHost, Kind::unknownType, Kind::wrongFieldType, Kind::unknownHwnd,   Kind::wrongKindHwnd,
        Kind::state,       Kind::text,
    };
    if (!plan.tabControl.is_null())
        mix.insert(mix.end(), {Kind::tab, Kind::malformed});
    if (!plan.hiddenBox.is_null())
        mix.insert(mix.end(), {Kind::hiddenWindow, Kind::text});
    if (!plan.slider.is_null())
        mix.insert(mix.end(), {Kind::slider, Kind::wrongToken});
    if (!plan.clip.empty())
        mix.insert(mix.end(), {Kind::view, Kind::adjust, Kind::unknownType});
    return mix;
}

// The first window of the tree, depth first, whose member ("hwnd", "id") has the value.
inline const json* FindWindow(const json& windows, const char* member, const json& value)
{
    for (const json& w : windows) {
        if (w[member] == value)
            return &w;
        if (const json* found = FindWindow(w["children"], member, value))
            return found;
    }
    return nullptr;
}

class Runner {
public:
    Runner(Target target, Plan plan) : m_target(std::move(target)), m_plan(std::move(plan)) {}

    // Runs threads × perThread requests, every oversizedEvery-th of a thread's requests a body
    // over the limit (they are big, so they are fewer). A thread sends nothing more once the
    // deadline has passed; the requests it left unsent count as faults, so a desk that stalls
    // ends the run too.
    Figures Run(int threads, int perThread, int oversizedEvery, std::size_t limitBytes,
                std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        m_limitBytes = limitBytes;
        m_figures = Figures{};
        const auto start = std::chrono::steady_clock::now();
        m_deadline = start + deadline;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([this, t, perThread, oversizedEvery] { Worker(t, perThread, oversizedEvery); });
        for (std::thread& worker : workers)
            worker.join();
        m_figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::sort(m_figures.acceptedSerials.begin(), m_figures.acceptedSerials.end());
        return m_figures;
    }

private:
    struct Answer {
        int status = 0;
        std::string body;
    };

    void Worker(int thread, int perThread, int oversizedEvery)
    {
        httplib::Client client("127.0.0.1", m_target.port);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(20, 0);
        client.set_write_timeout(20, 0);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        const std::vector<Kind> mix = Mix(m_plan);
        const json& box = m_plan.editBoxes.at(static_cast<std::size_t>(thread) % m_plan.editBoxes.size());
        for (int i = 0; i < perThread; ++i) {
            if (std::chrono::steady_clock::now() > m_deadline) {
                std::lock_guard lock(m_mutex);
                m_figures.faultCount += perThread - i;
                m_figures.faults.push_back("thread " + std::to_string(thread) + " passed the deadline with " +
                                           std::to_string(perThread - i) + " requests unsent");
                return;
            }
            const Kind kind = oversizedEvery > 0 && i % oversizedEvery == oversizedEvery - 1
                                  ? Kind::oversized
                                  : mix[static_cast<std::size_t>(thread * 5 + i) % mix.size()];
            const std::string text = "load " + std::to_string(thread) + "-" + std::to_string(i);
            const auto sent = std::chrono::steady_clock::now();
            const Answer answer = Send(client, kind, box, text, i);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
            const int expected = Expected(kind);
            std::string fault;
            std::optional<std::uint64_t> serial;
            if (answer.status != expected)
                fault = "status " + std::to_string(answer.status) + ", not " + std::to_string(expected);
            else
                fault = CheckBody(kind, answer.body, box, text, serial);
            Record(kind, answer.status, fault, serial, thread, i, ms);
            if (kind == Kind::text && serial)
                Typed(box, *serial, text);
        }
    }

    void Typed(const json& box, std::uint64_t serial, const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        Figures::Typed& last = m_figures.lastTyped[box.dump()];
        if (serial > last.serial)
            last = {serial, text};
    }

    static bool IsEvent(Kind kind)
    {
        return kind == Kind::text || kind == Kind::tab || kind == Kind::slider || kind == Kind::view ||
               kind == Kind::adjust || kind == Kind::standard;
    }

    static int Expected(Kind kind)
    {
        switch (kind) {
        case Kind::malformed: return 400;
        case Kind::missingToken:
        case Kind::wrongToken: return 401;
        case Kind::foreignOrigin:
        case Kind::foreignHost: return 403;
        case Kind::unknownHwnd: return 404;
        case Kind::wrongKindHwnd:
        case Kind::hiddenWindow: return 409;
        case Kind::oversized: return 413;
        case Kind::unknownType:
        case Kind::wrongFieldType: return 422;
        default: return 200;
        }
    }

    // The answer's body: JSON of the right shape for its status, and for an accepted text event
    // the state right after it, with the thread's own text in its box.
    std::string CheckBody(Kind kind, const std::string& body, const json& box, const std::string& text,
                          std::optional<std::uint64_t>& serial) const
    {
        json parsed;
        try {
            parsed = json::parse(body);
        } catch (const json::exception& e) {
            return std::string("answer is not JSON: ") + e.what();
        }
        if (Expected(kind) != 200)
            return parsed.contains("error") && parsed["error"].is_string() ? "" : "no error text";
        if (kind == Kind::clips)
            return parsed["clips"].is_array() ? "" : "no clip list";
        if (!parsed["serial"].is_number_unsigned() || !parsed["windows"].is_array())
            return "answer is no desk state";
        if (IsEvent(kind))
            serial = parsed["serial"].get<std::uint64_t>();
        if (kind == Kind::text) {
            const json* window = FindWindow(parsed["windows"], "hwnd", box);
            if (!window)
                return "the edit box is gone from the state";
            if ((*window)["text"] != text)
                return "the edit box shows " + (*window)["text"].dump() + ", not \"" + text + "\"";
        }
        return "";
    }

    Answer Send(httplib::Client& client, Kind kind, const json& box, const std::string& text, int i)
    {
        const std::string port = std::to_string(m_target.port);
        const httplib::Headers token = {{"X-TG-Token", m_target.token}};
        const auto post = [&](const httplib::Headers& headers, const std::string& body) {
            return Of(client.Post("/api/event", headers, body, "application/json"));
        };
        const auto event = [&](const json& e) { return post(token, e.dump()); };
        switch (kind) {
        case Kind::state: return Of(client.Get("/api/state", token));
        case Kind::clips: return Of(client.Get("/api/clips", token));
        case Kind::text: return event({{"type", "text"}, {"hwnd", box}, {"text", text}});
        case Kind::tab: return event({{"type", "tab"}, {"hwnd", m_plan.tabControl}, {"index", m_plan.shownTab}});
        case Kind::slider: return event({{"type", "slider"}, {"hwnd", m_plan.slider}, {"pos", i % 50}});
        case Kind::view: return event({{"type", "view"}, {"clip", m_plan.clip}});
        case Kind::adjust: return event({{"type", "adjust"}, {"action", "seek"}, {"frame", i % 100}});
        case Kind::standard: return event({{"type", "standard"}, {"value", 1}});
        case Kind::malformed: return post(token, R"({"type":"text","hwnd":)" + std::to_string(i));
        case Kind::missingToken: return Of(client.Get("/api/state"));
        case Kind::wrongToken:
            return Of(client.Post("/api/event", {{"X-TG-Token", std::string(32, 'f')}},
                                  json{{"type", "standard"}, {"value", 1}}.dump(), "application/json"));
        case Kind::foreignOrigin:
            return Of(client.Post("/api/event", {{"X-TG-Token", m_target.token}, {"Origin", "http://evil.example"}},
                                  json{{"type", "standard"}, {"value", 1}}.dump(), "application/json"));
        case Kind::foreignHost:
            return Of(client.Get("/api/state", {{"X-TG-Token", m_target.token}, {"Host", "evil.example:" + port}}));
        case Kind::oversized: {
            std::string body = R"({"type":"text","hwnd":1,"text":")";
            body.append(m_limitBytes, 'x');
            body += "\"}";
            return post(token, body);
        }
        case Kind::unknownType: return event({{"type", "teleport"}, {"hwnd", box}});
        case Kind::wrongFieldType: return event({{"type", "text"}, {"hwnd", "box"}, {"text", 5}});
        case Kind::unknownHwnd: return event({{"type", "click"}, {"hwnd", 987654321}});
        case Kind::wrongKindHwnd: return event({{"type", "click"}, {"hwnd", m_plan.wrongKind}});
        case Kind::hiddenWindow: return event({{"type", "text"}, {"hwnd", m_plan.hiddenBox}, {"text", text}});
        }
        return {};
    }

    static Answer Of(const httplib::Result& result)
    {
        if (!result)
            return {0, "no answer: " + httplib::to_string(result.error())};
        return {result->status, result->body};
    }

    void Record(Kind kind, int status, const std::string& fault, std::optional<std::uint64_t> serial, int thread, int i,
                double ms)
    {
        std::lock_guard lock(m_mutex);
        double& slowest = m_figures.slowestMs[KindName(kind)];
        slowest = std::max(slowest, ms);
        m_figures.totalMs[KindName(kind)] += ms;
        ++m_figures.requests;
        ++m_figures.byStatus[status];
        ++m_figures.byKind[KindName(kind)][status];
        if (serial) {
            ++m_figures.acceptedEvents;
            m_figures.acceptedSerials.push_back(*serial);
        }
        if (!fault.empty()) {
            ++m_figures.faultCount;
            if (m_figures.faults.size() < 20)
                m_figures.faults.push_back("thread " + std::to_string(thread) + " request " + std::to_string(i) + " (" +
                                           KindName(kind) + "): " + fault);
        }
    }

    Target m_target;
    Plan m_plan;
    std::size_t m_limitBytes = 1 << 20;
    std::chrono::steady_clock::time_point m_deadline;
    std::mutex m_mutex;
    Figures m_figures;
};

// What every load must show: each request answered with its kind's status and a sound body,
// every status of the mix seen, and the desk whole afterwards (before and after are the states
// read just before and just after the load).
inline void ExpectAnsweredRightAndWhole(const Figures& figures, int requests, const json& before, const json& after)
{
    EXPECT_EQ(figures.requests, requests);
    EXPECT_EQ(figures.faultCount, 0);
    for (const std::string& fault : figures.faults)
        ADD_FAILURE() << fault;
    for (int status : {200, 400, 401, 403, 404, 409, 413, 422})
        EXPECT_GT(figures.byStatus.count(status), 0u) << "no answer with status " << status;

    ASSERT_TRUE(after.is_object());
    const auto first = before["serial"].get<std::uint64_t>();
    EXPECT_EQ(after["serial"].get<std::uint64_t>(), first + static_cast<std::uint64_t>(figures.acceptedEvents))
        << "the serial counts exactly the accepted events";
    ASSERT_EQ(figures.acceptedSerials.size(), static_cast<std::size_t>(figures.acceptedEvents));
    for (std::size_t i = 0; i < figures.acceptedSerials.size(); ++i)
        ASSERT_EQ(figures.acceptedSerials[i], first + 1 + i) << "each accepted event has a serial of its own";

    ASSERT_EQ(after["windows"].size(), before["windows"].size());
    EXPECT_FALSE(figures.lastTyped.empty());
    for (const auto& [box, typed] : figures.lastTyped) {
        const json* window = FindWindow(after["windows"], "hwnd", json::parse(box));
        ASSERT_TRUE(window) << "edit box " << box << " is gone";
        EXPECT_EQ((*window)["text"], typed.text) << "edit box " << box << " after serial " << typed.serial;
    }
    EXPECT_EQ(after["modal"], nullptr);
    EXPECT_EQ(after["messages"], before["messages"]);
}

}  // namespace deskload
