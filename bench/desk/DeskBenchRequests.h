#pragma once
// What the desk's benchmarks send, as the page sends it, to any desk that offers Client(),
// Token() and Clip(entries, which): a keystroke's text event into the edit window's title box
// and the drop of a clip with a long log; and their bare peer, the same POST to a cpp-httplib
// server of the benchmark's own on 127.0.0.1 with nothing behind its one route.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using nlohmann::json;

class BareServer {
public:
    BareServer()
    {
        m_server.set_tcp_nodelay(true);
        m_server.Post("/api/event", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(R"({"ok":true,"bytes":)" + std::to_string(req.body.size()) + "}", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BareServer()
    {
        m_server.stop();
        m_thread.join();
    }
    int Port() const { return m_port; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// The edit box with that id in a whole desk state, or null.
inline const json* FindEditBox(const json& windows, int id)
{
    for (const json& w : windows) {
        if (w["id"] == id && w["kind"] == "edit")
            return &w;
        if (const json* found = FindEditBox(w["children"], id))
            return found;
    }
    return nullptr;
}

// A keystroke's event as the page sends it: the box's new text, the text it was before, and
// the desk, revision and clip the page had drawn.
inline json TextEvent(const json& drawn, const json& box, const std::string& was, const std::string& text)
{
    return {{"type", "text"},
            {"hwnd", box},
            {"text", text},
            {"was", was},
            {"desk", drawn["desk"]},
            {"since", drawn["revision"]},
            {"loaded", drawn["clip"].is_string() ? drawn["clip"].get<std::string>() : ""}};
}

inline const std::string kTitle = "市政厅记者会";
inline constexpr int kTitleBox = 6001;

// Keystrokes come this far apart when a benchmark is paced (its argument "paced"): far enough
// that no thread of the server is still awake from the event before, as when a person types.
inline constexpr auto kTypingPause = std::chrono::milliseconds(5);

// Sends one request and, when paced, waits the typing pause before it and times the request
// alone (the benchmark then uses manual time).
template <class Send>
auto TimedRequest(benchmark::State& state, bool paced, Send&& send)
{
    if (!paced)
        return send();
    std::this_thread::sleep_for(kTypingPause);
    const auto start = std::chrono::steady_clock::now();
    auto res = send();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return res;
}

// The bare peer's keystrokes: the same POST to the benchmark's own server.
class BareTyping {
public:
    BareTyping() : m_client("127.0.0.1", Server().Port())
    {
        m_client.set_keep_alive(true);
        m_client.set_tcp_nodelay(true);
    }
    httplib::Result Send()
    {
        const std::string text = kTitle + std::to_string(m_n++ % 2);
        return m_client.Post("/api/event", TextEvent(m_drawn, 4096, text, text).dump(), "application/json");
    }

private:
    static BareServer& Server()
    {
        static BareServer server;
        return server;
    }
    httplib::Client m_client;
    const json m_drawn = {
        {"desk", "0123456789abcdef"}, {"revision", 12345}, {"clip", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}};
    int m_n = 0;
};

// Argument: 1 to pace the requests as typing (see kTypingPause), 0 to send them back to back.
inline void BareCppHttplibPost(benchmark::State& state)
{
    const bool paced = state.range(0) != 0;
    BareTyping typing;
    for (auto _ : state) {
        auto res = TimedRequest(state, paced, [&] { return typing.Send(); });
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
}

// Typing into the title box of a desk's edit window, one keystroke an event, each answer merged
// as the page does it (only the revision is needed here: the next event is made against it).
// With entries > 0 a clip with that many log entries is dropped on the edit window first.
template <class Desk>
class TitleTyping {
public:
    TitleTyping(const Desk& desk, int entries) : m_desk(desk), m_client(desk.Client())
    {
        if (entries > 0) {
            auto dropped =
                m_client.Post("/api/event", desk.Token(),
                              json{{"type", "drop"}, {"clip", desk.Clip(entries, 0)}}.dump(), "application/json");
            if (!dropped || dropped->status != 200) {
                m_error = "drop failed";
                return;
            }
        }
        auto current = m_client.Get("/api/state", desk.Token());
        m_drawn = current ? json::parse(current->body) : json();
        const json* box = current ? FindEditBox(m_drawn["windows"], kTitleBox) : nullptr;
        if (!box) {
            m_error = "no title box on the edit window";
            return;
        }
        m_hwnd = (*box)["hwnd"];
        m_was = (*box)["text"];
    }
    // Empty while the typing can go on.
    const std::string& Error() const { return m_error; }
    std::size_t AnswerBytes() const { return m_bytes; }

    httplib::Result Send()
    {
        const std::string text = kTitle + std::to_string(m_n++ % 2);
        const std::string body = TextEvent(m_drawn, m_hwnd, m_was, text).dump();
        auto res = m_client.Post("/api/event", m_desk.Token(), body, "application/json");
        if (!res || res->status != 200) {
            m_error = res ? res->body : "event failed";
            return res;
        }
        m_bytes = res->body.size();
        // The page's copy moves on to the answer's revision.
        const auto at = res->body.find("\"revision\":");
        m_drawn["revision"] = std::stoull(res->body.substr(at + 11));
        m_was = text;
        return res;
    }

private:
    const Desk& m_desk;
    httplib::Client m_client;
    json m_drawn;
    json m_hwnd;
    std::string m_was;
    std::string m_error;
    std::size_t m_bytes = 0;
    int m_n = 0;
};

// Arguments: the log entries of the clip on the edit window, 0 for none (the desk as tgedit
// starts), and 1 to pace the keystrokes as typing (see kTypingPause), 0 to send them back to back.
template <class Desk>
void TypeIntoTitle(benchmark::State& state, const Desk& desk)
{
    TitleTyping typing(desk, static_cast<int>(state.range(0)));
    const bool paced = state.range(1) != 0;
    for (auto _ : state) {
        if (!typing.Error().empty())
            break;
        TimedRequest(state, paced, [&] { return typing.Send(); });
    }
    if (!typing.Error().empty())
        state.SkipWithError(typing.Error().c_str());
    state.counters["answerBytes"] = static_cast<double>(typing.AnswerBytes());
}

// Keystrokes into the desk and into the bare peer by turns, each timed alone, so that both meet
// the machine in the same state: a quiet or a busy moment falls on both, and each goes first
// as often as the other. The time is the desk's; the counters give the medians of both and
// their ratio. Arguments as for TypeIntoTitle.
template <class Desk>
void TypeIntoTitleBesideBare(benchmark::State& state, const Desk& desk)
{
    TitleTyping typing(desk, static_cast<int>(state.range(0)));
    const bool paced = state.range(1) != 0;
    BareTyping bare;
    std::vector<double> deskTimes, bareTimes;
    const auto timed = [paced](auto&& send, std::vector<double>& times) {
        if (paced)
            std::this_thread::sleep_for(kTypingPause);
        const auto start = std::chrono::steady_clock::now();
        auto res = send();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return res && res->status == 200;
    };
    const auto sendBare = [&] { return timed([&] { return bare.Send(); }, bareTimes); };
    const auto sendDesk = [&] { return timed([&] { return typing.Send(); }, deskTimes); };
    bool deskFirst = false;
    for (auto _ : state) {
        // Each goes first every other turn. Strictly by turns, paced, each server would see a
        // request every 10.x ms, and cpp-httplib's server waits on a kept-alive connection in
        // slices of 10 ms with a sleep of 1 ms between them: every bare request would land in
        // that sleep (about 0.9 ms against 0.2 ms at 5 ms apart, measured on 0.11.4).
        deskFirst = !deskFirst;
        if (!(deskFirst ? sendDesk() && sendBare() : sendBare() && sendDesk())) {
            state.SkipWithError(typing.Error().empty() ? "request failed" : typing.Error().c_str());
            return;
        }
        state.SetIterationTime(deskTimes.back());
    }
    const auto median = [](std::vector<double> times) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    const double deskMedian = median(deskTimes), bareMedian = median(bareTimes);
    state.counters["deskMedianUs"] = deskMedian * 1e6;
    state.counters["bareMedianUs"] = bareMedian * 1e6;
    state.counters["ratio"] = deskMedian / bareMedian;
}

// Drops of the two clips of a log size, the one after the other, so that each drop loads a
// clip from the library into both pages of the edit window; the answer is whole, as for a page
// that has just opened. Argument: the log entries.
template <class Desk>
void DropLongLogClips(benchmark::State& state, const Desk& desk)
{
    auto client = desk.Client();
    const int entries = static_cast<int>(state.range(0));
    const std::string bodies[] = {json{{"type", "drop"}, {"clip", desk.Clip(entries, 0)}}.dump(),
                                  json{{"type", "drop"}, {"clip", desk.Clip(entries, 1)}}.dump()};
    std::size_t rows = 0;
    int n = 0;
    for (auto _ : state) {
        auto res = client.Post("/api/event", desk.Token(), bodies[n++ % 2], "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError("drop failed");
            break;
        }
        state.PauseTiming();
        const json answer = json::parse(res->body);
        rows = answer.contains("log") ? answer["log"].size() : 0;
        const bool boxOpen = answer.contains("modal") && !answer["modal"].is_null();
        state.ResumeTiming();
        if (boxOpen || rows != static_cast<std::size_t>(entries)) {
            state.SkipWithError(boxOpen ? "the drop opened a message box" : "the log was not loaded");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace bench
