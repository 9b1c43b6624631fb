/*
 * Keeps exact routes in a map keyed by method and path, and pattern routes in a vector whose order
 * decides between overlapping patterns. Adding a route settles its options against the table's
 * defaults; a lookup reads the result without changing it. Found points into these containers, so
 * add all routes before looking any up.
 */
#include "workstation/server/DeskRouteTable.h"

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::server {

namespace {

// Methods that HTTP knows but no desk route answers: "not found" rather than "bad request".
bool IsKnownMethod(std::string_view method)
{
    for (std::string_view known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"})
        if (method == known)
            return true;
    return false;
}

}  // namespace

void DeskRouteTable::Add(std::string method, std::string path, bool isPattern, DeskHandler handler,
                         DeskRouteOptions options)
{
    DeskRoute route;
    route.method = std::move(method);
    route.path = std::move(path);
    // A malformed pattern throws std::regex_error here, before the table has changed.
    if (isPattern)
        route.pattern.emplace(route.path, std::regex::ECMAScript | std::regex::optimize);
    route.bodyLimit = options.bodyLimit.value_or(m_bodyLimit);
    route.bodyPace = options.bodyPace.value_or(DeskBodyPace{});
    route.streamsBody = options.streamsBody;
    // A handler that reads its own body may wait for the sender, so streamsBody overrides
    // onIoThread.
    route.onIoThread = options.onIoThread && !options.streamsBody;
    route.headCheck = std::move(options.headCheck);
    route.handler = std::move(handler);
    m_largest = std::max(m_largest, route.bodyLimit);
    if (isPattern) {
        m_patterns.push_back(std::move(route));
    } else {
        auto key = std::make_pair(route.method, route.path);
        // Adding the same method and exact path again replaces the earlier route; with equal
        // patterns the first one added wins.
        m_exact.insert_or_assign(std::move(key), std::move(route));
    }
}

DeskRouteTable::Found DeskRouteTable::Find(std::string_view method, const std::string& path) const
{
    const std::string_view routed = method == "HEAD" ? std::string_view("GET") : method;
    Found found;
    if (const auto exact = m_exact.find(std::make_pair(std::string(routed), path)); exact != m_exact.end()) {
        found.route = &exact->second;
        found.matches.push_back(path);
        return found;
    }
    std::smatch groups;
    for (const DeskRoute& route : m_patterns) {
        if (route.method != routed || !route.pattern || !std::regex_match(path, groups, *route.pattern))
            continue;
        found.route = &route;
        // A group that took no part gives "", so later groups keep their numbers.
        for (const auto& group : groups)
            found.matches.push_back(group.str());
        return found;
    }
    // The comparison is case-sensitive: an unrouted "PUT" gets 404, "put" gets 400.
    found.status = IsKnownMethod(method) ? 404 : 400;
    return found;
}

}  // namespace workstation::server
