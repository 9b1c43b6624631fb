#pragma once
// What the benchmarks share about their files and figures: a temporary folder made once per
// program, SQL run on a bare SQLite connection that stops the program if it fails, and the
// percentile of a set of samples.

#include <sqlite3.h>

#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace workstation::bench {

// A folder under the temporary directory whose name starts with prefix, made on the first call.
inline std::filesystem::path BenchFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return std::filesystem::path(pattern);
}

inline void ExecOrAbort(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "sqlite3_exec failed");
        std::abort();
    }
}

// The sample at the fraction p of the way through them in order (nearest rank); 0 for none.
inline double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

}  // namespace workstation::bench
