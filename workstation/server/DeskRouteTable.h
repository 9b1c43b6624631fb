#pragma once
// The desk server's routes: a method, a path (exact, or a pattern the whole path must match),
// the bound on the body, and the handler that makes the answer from the request. Exact paths
// are found first; patterns are tried in the order they were added, so a catch-all added last
// answers what nothing else does. A GET route answers HEAD too.

#include "workstation/server/DeskBodyPace.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::server {

using DeskHandler = std::function<void(const DeskRequest&, DeskResponse&)>;
// Looks at a request's head before its body is read: std::nullopt to go on, or the refusal to
// answer with (the body is then left unread and the connection closes).
using DeskHeadCheck = std::function<std::optional<Refusal>(const DeskRequest&)>;

struct DeskRouteOptions {
    std::optional<std::uint64_t> bodyLimit;  // none: the table's
    // How fast its body must come; none: a small body's pace (DeskBodyPace's defaults).
    std::optional<DeskBodyPace> bodyPace;
    // The handler reads the body itself, with DeskRequest::ReadBody, as it comes, on a thread
    // kept for such routes: however many senders crawl, they hold no thread that the other
    // routes need.
    bool streamsBody = false;
    DeskHeadCheck headCheck;
    // The handler runs on the connection's I/O thread instead of a worker: for a route that
    // never waits for anything but the desk's UI thread, which takes one request at a time
    // anyway (the page's events, files). It answers without a thread being woken for it;
    // while it runs, the other connections of its thread wait.
    bool onIoThread = false;
};

struct DeskRoute {
    std::string method;
    std::string path;  // exact, or the pattern's text
    std::optional<std::regex> pattern;
    std::uint64_t bodyLimit = 0;
    DeskBodyPace bodyPace;
    bool streamsBody = false;
    bool onIoThread = false;
    DeskHeadCheck headCheck;
    DeskHandler handler;
};

class DeskRouteTable {
public:
    explicit DeskRouteTable(std::uint64_t bodyLimit = 1 << 20) : m_bodyLimit(bodyLimit) {}

    void Get(std::string path, DeskHandler handler, DeskRouteOptions options = {})
    {
        Add("GET", std::move(path), false, std::move(handler), std::move(options));
    }
    void Post(std::string path, DeskHandler handler, DeskRouteOptions options = {})
    {
        Add("POST", std::move(path), false, std::move(handler), std::move(options));
    }
    // ECMAScript pattern over the whole path; its groups become the request's matches.
    void GetMatching(std::string pattern, DeskHandler handler, DeskRouteOptions options = {})
    {
        Add("GET", std::move(pattern), true, std::move(handler), std::move(options));
    }
    void PostMatching(std::string pattern, DeskHandler handler, DeskRouteOptions options = {})
    {
        Add("POST", std::move(pattern), true, std::move(handler), std::move(options));
    }

    struct Found {
        const DeskRoute* route = nullptr;
        std::vector<std::string> matches;  // the whole path, then the pattern's groups
        // When no route was found: 404 for a method with routes or a known one, 400 else.
        int status = 0;
    };
    Found Find(std::string_view method, const std::string& path) const;

    // The largest bound of any route: a declared length past it fits none.
    std::uint64_t LargestBodyLimit() const { return m_largest; }
    std::uint64_t BodyLimit() const { return m_bodyLimit; }

private:
    void Add(std::string method, std::string path, bool isPattern, DeskHandler handler, DeskRouteOptions options);

    std::uint64_t m_bodyLimit;
    std::uint64_t m_largest = m_bodyLimit;
    std::map<std::pair<std::string, std::string>, DeskRoute, std::less<>> m_exact;
    std::vector<DeskRoute> m_patterns;
};

}  // namespace workstation::server
