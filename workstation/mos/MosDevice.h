#pragma once
// The MOS device of one library: it listens on the lower, upper and query ports for the NCS,
// answers every message, and connects out to the NCS's lower and upper ports to send its
// objects (a mosObj within a second of every save, import or removal, a mosListAll when asked)
// and heartbeats. A lost NCS is connected to again after waits that grow up to a limit, and what
// changed meanwhile is kept, one entry per clip, and sent once it is back.
//
// Only the NCS's own addresses may connect; anyone else is closed on at once. Messages longer
// than the bound are refused and end their connection. Network work runs on one thread, the
// library's on another, so a long listing never holds up a heartbeat.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "workstation/library/LibraryStore.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosObjects.h"

namespace workstation::mos {

class MosRundownWork;

struct MosPorts {
    std::uint16_t lower = 10540;
    std::uint16_t upper = 10541;
    std::uint16_t query = 10542;
};

struct MosDeviceOptions {
    MosIdentity identity;
    std::string ncsHost;        // name or address of the NCS
    MosPorts ncsPorts;          // the NCS's ports; its query port is not used
    std::string listenAddress;  // the address the device's ports are bound to
    MosPorts ports;             // the device's own; 0: any free port
    // Addresses allowed to connect; empty: those ncsHost resolves to.
    std::vector<std::string> allowedPeers;
    std::chrono::milliseconds heartbeat{10000};
    std::chrono::milliseconds answerTimeout{10000};  // for the NCS's answer to what was sent
    std::chrono::milliseconds firstRetry{250};
    std::chrono::milliseconds longestRetry{30000};
    std::size_t longestMessageBytes = std::size_t{8} * 1024 * 1024;
    ProxyPathOf proxyPathOf;
    MosRundownWork* rundowns = nullptr;  // none: profiles 2 and 4 are not offered
    std::ostream* log = nullptr;         // lines of what happens; none: quiet
};

class MosDevice {
public:
    // Binds the ports and starts; throws std::runtime_error when a port cannot be had.
    MosDevice(library::LibraryStore& library, MosDeviceOptions options);
    ~MosDevice();
    MosDevice(const MosDevice&) = delete;
    MosDevice& operator=(const MosDevice&) = delete;

    // The ports as bound.
    MosPorts Ports() const;
    const std::string& ListenAddress() const;

    // Tells the device of clips that changed (the watch does this by itself), for a caller
    // that knows sooner.
    void ClipsChanged(const std::vector<std::string>& guids);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace workstation::mos
