#pragma once

// A throwaway PostgreSQL primary with a synchronous standby (scripts/throwaway-postgres
// start-pair) for one failover test: made in a fresh folder, stopped and removed with the
// object. The test kills or stops the primary's processes, promotes the standby, and stops or
// starts the standby as a failing machine would.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

class PgPairServer {
public:
    enum class Reach { socket, tcp };

    explicit PgPairServer(Reach reach = Reach::socket)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tg-pgpair-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            m_problem = "cannot make a folder for the PostgreSQL pair";
            return;
        }
        m_folder = pattern;
        std::vector<std::string> args{"start-pair", m_folder.string()};
        if (reach == Reach::tcp)
            args.push_back("--tcp");
        const auto [code, lines] = Run(args);
        m_bInstalled = code != 3;
        if (code != 0 || lines.empty()) {
            m_problem = code == 3 ? "PostgreSQL 15 server programs are not installed"
                                  : "the throwaway PostgreSQL pair did not start (see the output above)";
            return;
        }
        m_both = reach == Reach::tcp && lines.size() > 1 ? lines[1] : lines[0];
        m_primary = Single(m_both, 0);
        m_standby = Single(m_both, 1);
    }
    ~PgPairServer()
    {
        if (!m_folder.empty())
            Run({"stop", m_folder.string()});
    }
    PgPairServer(const PgPairServer&) = delete;
    PgPairServer& operator=(const PgPairServer&) = delete;

    bool IsInstalled() const { return m_bInstalled; }
    bool IsRunning() const { return !m_both.empty(); }
    const std::string& Problem() const { return m_problem; }
    // The connection string naming both servers, and each one alone.
    const std::string& Both() const { return m_both; }
    const std::string& Primary() const { return m_primary; }
    const std::string& Standby() const { return m_standby; }

    // Every process of the primary (its postmaster and all it started).
    std::vector<pid_t> PrimaryProcesses() const
    {
        std::vector<pid_t> pids;
        for (const auto& line : Run({"pids", m_folder.string(), "primary"}).second)
            pids.push_back(static_cast<pid_t>(std::atoi(line.c_str())));
        return pids;
    }
    // Sends the signal to every process of the primary at once, as a machine that dies or
    // freezes stops them all.
    void SignalPrimary(int signal) const
    {
        for (const pid_t pid : PrimaryProcesses())
            kill(pid, signal);
    }
    bool Promote() const { return Run({"promote", m_folder.string()}).first == 0; }
    bool StopStandby() const { return Run({"standby", m_folder.string(), "stop"}).first == 0; }
    bool StartStandby() const { return Run({"standby", m_folder.string(), "start"}).first == 0; }

private:
    // The text naming both, with only the index-th host and port.
    static std::string Single(const std::string& both, int index)
    {
        std::string out;
        std::size_t at = 0;
        while (at < both.size()) {
            auto end = both.find(' ', at);
            if (end == std::string::npos)
                end = both.size();
            std::string word = both.substr(at, end - at);
            const auto equals = word.find('=');
            const std::string key = word.substr(0, equals);
            if (key == "host" || key == "port") {
                const std::string list = word.substr(equals + 1);
                const auto comma = list.find(',');
                word = key + "=" + (index == 0 ? list.substr(0, comma) : list.substr(comma + 1));
            }
            out += (out.empty() ? "" : " ") + word;
            at = end + 1;
        }
        return out;
    }

    // The script's exit code and every line it printed, through a file: the servers it
    // starts live on and would hold a pipe open.
    std::pair<int, std::vector<std::string>> Run(std::vector<std::string> arguments) const
    {
        const std::string script = std::string(TG_SOURCE_DIR) + "/scripts/throwaway-postgres";
        const std::string output = m_folder.string() + ".out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        arguments.insert(arguments.begin(), script);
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
        std::vector<std::string> lines;
        std::ifstream file(output);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        std::filesystem::remove(output);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lines};
    }

    std::filesystem::path m_folder;
    std::string m_both, m_primary, m_standby;
    std::string m_problem;
    bool m_bInstalled = true;
};

// Skips the test when PostgreSQL is not installed, fails it when the pair would not start.
#define TG_REQUIRE_PG_PAIR(pair)                             \
    do {                                                     \
        if (!(pair).IsInstalled())                           \
            GTEST_SKIP() << (pair).Problem();                \
        ASSERT_TRUE((pair).IsRunning()) << (pair).Problem(); \
    } while (false)
