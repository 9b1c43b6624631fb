#pragma once
// Where the device listens, chosen from where its NCS is: the device's ports are for the NCS
// alone, so by default they are bound to the one address of this machine that reaches the NCS
// (the loopback address for an NCS on this machine), not to every network the machine is on.

#include <string>
#include <vector>

namespace workstation::mos {

// The NCS's addresses, as its name resolves now. Throws std::runtime_error when it does not.
std::vector<std::string> NcsAddresses(const std::string& ncsHost);

// The local address that routes to the NCS's first address: 127.0.0.1 or ::1 for a loopback
// NCS. Throws std::runtime_error when no route is known.
std::string AddressTowards(const std::vector<std::string>& ncsAddresses);

}  // namespace workstation::mos
