/*
 * Runs a MOS device on the library until a stop is requested. The options are first turned into a
 * device description, then the peer and listening addresses are worked out, and the rundown store
 * and the device are built on top. Setup and running share one try block, so a failure in either
 * ends with a message and status 1.
 */
#include "workstation/cli/TgEditMosCommand.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "workstation/cli/TgEditCommands.h"
#include "workstation/cli/TgEditMosOptions.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/media/MediaCache.h"
#include "workstation/mos/MosDevice.h"
#include "workstation/mos/MosPeers.h"
#include "workstation/mos/MosRundownStore.h"

namespace workstation::cli {

int RunMosCommand(library::LibraryStore& library, const TgEditOptions& options, const StopWaiter& waitForStop,
                  std::ostream& out, std::ostream& err)
{
    const TgEditMosOptions& mos = options.mos;
    mos::MosDeviceOptions device;
    device.identity = {mos.mosId, mos.ncsId};
    device.ncsHost = mos.ncsHost;
    device.ncsPorts.lower = mos.ncsLower;
    // Without an upper port the one after the lower is used: 10540 gives 10541. The cast is there
    // because the sum is an int.
    device.ncsPorts.upper = mos.ncsUpper.value_or(static_cast<std::uint16_t>(mos.ncsLower + 1));
    device.ports = {mos.lower, mos.upper, mos.query};
    std::filesystem::path cache = options.mediaCache;
    if (cache.empty())
        cache = library.DefaultMediaFolder().value_or(std::filesystem::path());
    // With no cache folder at all, proxyPathOf stays unset. Otherwise the lambda owns its
    // MediaCache and does not depend on the local path.
    if (!cache.empty())
        device.proxyPathOf = [media = media::MediaCache(cache)](const library::ClipInfo& clip) {
            std::error_code ec;
            const auto proxy = media.FileOf(clip.guid, library::MediaJobKind::proxy);
            // A clip without a proxy file yields an empty string. The error code overload keeps a
            // failed file check from throwing inside the device.
            return std::filesystem::is_regular_file(proxy, ec) ? proxy.string() : std::string();
        };
    device.log = &out;
    try {
        device.allowedPeers = mos::NcsAddresses(mos.ncsHost);
        // Must follow the line above: without a given address, the one to listen on is derived
        // from the peers just resolved.
        device.listenAddress = mos.listen.empty() ? mos::AddressTowards(device.allowedPeers) : mos.listen;
        // Declared before the device, which is given a pointer to it, so that it is destroyed
        // after the device.
        mos::MosRundownStore rundowns(library, mos.mosId);
        device.rundowns = &rundowns;
        mos::MosDevice running(library, device);
        // The ports are asked of the running device, so the message shows the ones it reports and
        // not just the options.
        const mos::MosPorts ports = running.Ports();
        out << "mos: device " << mos.mosId << " for the NCS " << mos.ncsId << " at " << mos.ncsHost << " (lower port "
            << device.ncsPorts.lower << ", upper " << device.ncsPorts.upper << "), listening on "
            << running.ListenAddress() << ": lower port " << ports.lower << ", upper " << ports.upper << ", query "
            << ports.query << std::endl;
        while (!waitForStop(std::chrono::hours(1))) {
        }
    } catch (const std::exception& e) {
        err << "tgedit: the MOS device cannot run: " << e.what() << "\n";
        return 1;
    }
    // The device went out of scope with the try block, so it has been destroyed before this line
    // is printed.
    out << "mos: stopped" << std::endl;
    return 0;
}

}  // namespace workstation::cli
