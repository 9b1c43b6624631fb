#pragma once

// The throwaway PostgreSQL server of a test program: started on first use
// by scripts/throwaway-postgres in a fresh folder, listening only on a Unix
// socket there, and stopped and removed when the program ends (a GoogleTest
// global environment). Each test takes a fresh empty database of it.
//
// Tests that need it start with TG_REQUIRE_POSTGRES(): it skips the test,
// saying why, only when the server programs are not installed; a server
// that is installed but does not start fails the test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

#include "workstation/library/postgres/Postgres.h"

class PgTestServer {
public:
    static PgTestServer& Shared()
    {
        if (!Instance())
            Instance().reset(new PgTestServer);
        return *Instance();
    }
    // Stops the server if this program started one.
    static void StopShared() { Instance().reset(); }

    bool IsInstalled() const { return m_bInstalled; }
    bool IsRunning() const { return !m_admin.empty(); }
    const std::string& Problem() const { return m_problem; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The server's own database "postgres", for setting tests up.
    const std::string& AdminConnection() const { return m_admin; }

    // A new empty database; its connection string.
    std::string NewDatabase()
    {
        const std::string name = "tgtest_" + std::to_string(++m_databases);
        workstation::library::PgConnection admin(m_admin);
        // The name is made here from a counter, never from outside input.
        admin.ExecConstant(("CREATE DATABASE " + name).c_str());
        return ConnectionTo(name);
    }

    std::string ConnectionTo(const std::string& database) const
    {
        return "host=" + m_folder.string() + " port=5432 user=tgedit dbname=" + database;
    }

    void Stop()
    {
        if (m_folder.empty())
            return;
        RunScript("stop", m_folder);
        m_folder.clear();
        m_admin.clear();
    }

private:
    PgTestServer()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tg-pg-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            m_problem = "cannot make a folder for the PostgreSQL server";
            return;
        }
        m_folder = pattern;
        const auto [code, connection] = RunScript("start", m_folder);
        if (code == 0 && !connection.empty()) {
            m_admin = connection;
            return;
        }
        m_bInstalled = code != 3;
        m_problem = code == 3 ? "PostgreSQL 15 server programs are not installed (scripts/setup installs postgresql-15)"
                              : "the throwaway PostgreSQL server did not start (see the output above)";
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        m_folder.clear();
    }

public:
    ~PgTestServer() { Stop(); }

private:
    static std::unique_ptr<PgTestServer>& Instance()
    {
        static std::unique_ptr<PgTestServer> instance;
        return instance;
    }

    // The script's exit code and the last line it printed. Its output goes
    // through a file, not a pipe: the server it starts lives on and would
    // hold a pipe open.
    static std::pair<int, std::string> RunScript(const char* command, const std::filesystem::path& folder)
    {
        const std::string script = std::string(TG_SOURCE_DIR) + "/scripts/throwaway-postgres";
        const std::string output = folder.string() + ".out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> arguments = {script, command, folder.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        int status = -1;
        if (posix_spawn(&pid, script.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream file(output);
        std::string line, last;
        while (std::getline(file, line))
            last = line;
        std::filesystem::remove(output);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, last};
    }

    std::filesystem::path m_folder;
    std::string m_admin;
    std::string m_problem;
    bool m_bInstalled = true;
    int m_databases = 0;
};

class PgTestServerEnvironment final : public testing::Environment {
public:
    void TearDown() override { PgTestServer::StopShared(); }
};

inline testing::Environment* const g_pgTestServerEnvironment =
    testing::AddGlobalTestEnvironment(new PgTestServerEnvironment);

// Skips the test when PostgreSQL is not installed, fails it when the server
// would not start; otherwise the test goes on with the shared server.
#define TG_REQUIRE_POSTGRES()                                      \
    do {                                                           \
        auto& pgServer_ = PgTestServer::Shared();                  \
        if (!pgServer_.IsInstalled())                              \
            GTEST_SKIP() << pgServer_.Problem();                   \
        ASSERT_TRUE(pgServer_.IsRunning()) << pgServer_.Problem(); \
    } while (false)
