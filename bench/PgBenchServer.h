#pragma once
// A PostgreSQL server for a benchmark, started by scripts/throwaway-postgres in a fresh folder
// and stopped at the end; each side of a benchmark takes a database of its own on it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "workstation/library/postgres/Postgres.h"

namespace workstation::bench {

class BenchServer {
public:
    BenchServer()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "tg-pg-bench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        FILE* out = popen((Script() + " start " + m_folder.string()).c_str(), "r");
        char line[1024] = {};
        if (!out || !fgets(line, sizeof line, out) || pclose(out) != 0) {
            std::fprintf(stderr, "cannot start a PostgreSQL server\n");
            std::abort();
        }
        m_admin = std::string(line, std::strcspn(line, "\n"));
    }
    ~BenchServer() { std::system((Script() + " stop " + m_folder.string()).c_str()); }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // The connection text of a new, empty database.
    std::string NewDatabase(const std::string& name)
    {
        workstation::library::PgConnection(m_admin).ExecConstant(("CREATE DATABASE " + name).c_str());
        return ConnectionOf(name);
    }

    // The connection text of a database already on the server.
    std::string ConnectionOf(const std::string& name) const
    {
        return "host=" + m_folder.string() + " port=5432 user=tgedit dbname=" + name;
    }

private:
    static std::string Script() { return std::string(TG_SOURCE_DIR) + "/scripts/throwaway-postgres"; }

    std::filesystem::path m_folder;
    std::string m_admin;
};

}  // namespace workstation::bench
