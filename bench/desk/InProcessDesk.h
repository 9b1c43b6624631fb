#pragma once
// The desk tgedit serves, run in the benchmark's own process: DeskApp with the real edit module
// (edit window, clip adjust window, storyboard, message boxes: the full set of windows) over a
// real SQLite library file with the long-log clips, served on 127.0.0.1 until the program ends.

#include "bench/desk/LongLogLibrary.h"
#include "workstation/cli/DeskApp.h"
#include "workstation/server/DeskAddressFile.h"
#include "workstation/server/DeskToken.h"

#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class InProcessDesk {
public:
    InProcessDesk()
        : m_dir(MakeFolder()), m_clips(MakeLongLogLibrary(m_dir / "library.db")), m_library(m_dir / "library.db")
    {
        workstation::cli::DeskAppOptions options;
        options.module = TG_EDIT_MODULE;
        options.addressFolder = m_dir / "run";
        options.token = m_token;
        m_app = std::make_unique<workstation::cli::DeskApp>(m_library, options);
        auto stop = m_stop.get_future().share();
        m_ui = std::thread([this, stop] { m_app->Run([stop] { stop.wait(); }, m_out, m_err); });
        const workstation::server::DeskAddressFile file(options.addressFolder, m_dir / "library.db");
        for (int i = 0; i < 3000 && !m_address; ++i) {
            std::string why;
            m_address = file.Read(why);
            if (!m_address)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!m_address)
            throw std::runtime_error("the desk did not start");
    }
    ~InProcessDesk()
    {
        m_stop.set_value();
        m_ui.join();
        std::filesystem::remove_all(m_dir);
    }

    httplib::Client Client() const
    {
        httplib::Client client("127.0.0.1", m_address->port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(120, 0);
        return client;
    }
    httplib::Headers Token() const { return {{"X-TG-Token", m_token}}; }
    const std::string& Clip(int entries, int which) const
    {
        return m_clips.at(entries).at(static_cast<std::size_t>(which));
    }

private:
    static std::filesystem::path MakeFolder()
    {
        const auto dir = std::filesystem::temp_directory_path() / ("desk_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }

    std::filesystem::path m_dir;
    std::map<int, std::vector<std::string>> m_clips;
    workstation::library::SqliteLibraryStore m_library;
    std::unique_ptr<workstation::cli::DeskApp> m_app;
    std::promise<void> m_stop;
    std::ostringstream m_out;  // written by the desk's thread only, read by nobody
    std::ostringstream m_err;
    std::thread m_ui;
    std::optional<workstation::server::DeskAddress> m_address;
    std::string m_token = workstation::server::MakeDeskToken();
};

}  // namespace bench
