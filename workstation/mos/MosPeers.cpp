/*
 * Turns the NCS's host name into addresses and finds the local address this machine would use to
 * reach the first of them. NcsAddresses keeps the resolver's order, because AddressTowards looks
 * at the front entry alone. Neither keeps state between calls, and both report failure by throwing
 * std::runtime_error.
 */
#include "workstation/mos/MosPeers.h"

#include <string>
#include <utility>  // NOLINT(misc-include-cleaner): before Asio, whose coroutine header uses std::exchange

#include <boost/asio.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace workstation::mos {

namespace asio = boost::asio;

std::vector<std::string> NcsAddresses(const std::string& ncsHost)
{
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    boost::system::error_code ec;
    std::vector<std::string> addresses;
    // The resolver can list one address several times, so repeats are dropped and the first-seen
    // order stays: A, B, A gives A, B.
    for (const auto& entry : resolver.resolve(ncsHost, "", ec)) {
        const std::string address = entry.endpoint().address().to_string();
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    if (ec || addresses.empty())
        throw std::runtime_error("cannot find the NCS \"" + ncsHost + "\"" +
                                 (ec ? ": " + ec.message() : std::string()));
    return addresses;
}

std::string AddressTowards(const std::vector<std::string>& ncsAddresses)
{
    if (ncsAddresses.empty())
        throw std::runtime_error("the NCS has no address");
    boost::system::error_code ec;
    const auto ncs = asio::ip::make_address(ncsAddresses.front(), ec);
    if (ec)
        throw std::runtime_error("\"" + ncsAddresses.front() + "\" is not an address");
    if (ncs.is_loopback())
        return ncs.is_v6() ? "::1" : "127.0.0.1";
    // Connecting a datagram socket sends nothing; it only asks the kernel for its route.
    asio::io_context io;
    asio::ip::udp::socket probe(io);
    // The || stops at the first step that fails, so ec still holds that step's error for the
    // message.
    if (probe.open(ncs.is_v6() ? asio::ip::udp::v6() : asio::ip::udp::v4(), ec) ||
        probe.connect(asio::ip::udp::endpoint(ncs, 10540), ec))
        throw std::runtime_error("no route to the NCS at " + ncsAddresses.front() + ": " + ec.message());
    // Read after connect, since that is when the kernel fills in the source address of the chosen
    // route.
    return probe.local_endpoint().address().to_string();
}

}  // namespace workstation::mos
