// The remembered desk address, read back from a file of any content (mode 0600, in a private
// folder, as tgedit leaves it):
//  - an address is taken only with a port from 1 to 65535 and a desk key of 64 lower-case
//    hex digits, and only from exactly the text tgedit writes for it: writing the address taken
//    gives the same bytes back;
//  - any other content is "damaged", never a crash or another error.
// The file sits in a folder under /dev/shm when there is one, so the run is not the disk's.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzInput.h"
#include "workstation/server/DeskAddressFile.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder()
{
    static const fs::path folder = [] {
        std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
        std::string pattern = base + "/fuzz-address-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Check(bool ok, const char* what, const std::string& text)
{
    if (!ok)
        tgfuzz::Fail(what, CString::FromUtf8(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The library named in the file is the fuzzer's own path, which exists and stays.
    static const workstation::server::DeskAddressFile file(Folder() / "desk", "/dev/null");
    const std::string content(reinterpret_cast<const char*>(data), size);
    std::string why;
    {
        // The folder and the file made the way tgedit makes them.
        static const bool made = file.Write({1, std::string(32, '0')}, why);
        if (!made)
            tgfuzz::Fail("cannot write the address file", CString::FromUtf8(why));
        const int fd = open(file.Path().c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            std::abort();
        close(fd);
    }
    const auto address = file.Read(why);
    if (!address) {
        Check(why == "its content is damaged" || why == "it is too large", "an unexpected reason", why);
        return 0;
    }
    Check(why.empty(), "an address with a reason", why);
    Check(address->port >= 1 && address->port <= 65535, "a port out of range", content);
    Check(address->key.size() == 64 && address->key.find_first_not_of("0123456789abcdef") == std::string::npos,
          "a key that is not 64 lower-case hex digits", content);
    Check(file.Write(*address, why), "cannot write the address back", why);
    Check(ReadAll(file.Path()) == content, "the address taken is not written as it was read", content);
    return 0;
}
