/*
 * Streams the tables of one library store into another in batches and proves the copy before the
 * target commits. CopyAll refuses or empties a target that holds clips, then CopyTable hashes the
 * source rows while it inserts them, and CompareWithTarget hashes what the target gives back. All
 * of this runs inside the target's UseTables call, so an exception from any step undoes the write.
 */
#include "workstation/library/LibraryCopy.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <openssl/evp.h>
#include <openssl/types.h>

#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryTableRows.h"

namespace workstation::library {

namespace {

using CopyKind = LibraryCopyError::Kind;

constexpr std::size_t kBatchRows = 2000;
// 16 MiB as SizeOf estimates it. The limits are tested after a row is added, so a batch can pass
// this one by part of its last row.
constexpr std::size_t kBatchBytes = 16 << 20;
constexpr std::int64_t kProgressEvery = 10000;

// SHA-256 of rows in order; every value is tagged with its kind and length, so no two
// different sequences of rows read alike.
class RowDigest {
public:
    RowDigest() : m_context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr); }

    // Each value feeds a 9-byte head: its variant index, then a 64-bit number, low byte first,
    // which is the integer itself, a string's length, or 0 for other kinds. The integer 258 gives
    // 2, 1 and six zeros after the index; the string "abc" gives 3 and seven zeros, then its
    // bytes.
    void Add(const TableRow& row)
    {
        for (const auto& value : row) {
            std::uint8_t head[9] = {static_cast<std::uint8_t>(value.index())};
            std::uint64_t number = 0;
            const std::string* bytes = std::get_if<std::string>(&value);
            if (const auto* integer = std::get_if<std::int64_t>(&value))
                number = static_cast<std::uint64_t>(*integer);
            if (bytes)
                number = bytes->size();
            for (int i = 0; i < 8; ++i)
                head[1 + i] = static_cast<std::uint8_t>(number >> (8 * i));
            EVP_DigestUpdate(m_context.get(), head, sizeof head);
            if (bytes)
                EVP_DigestUpdate(m_context.get(), bytes->data(), bytes->size());
        }
        ++m_rows;
    }

    std::int64_t Rows() const { return m_rows; }

    // Finishes the hash, so it may be called once and no Add may follow.
    std::string Hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(m_context.get(), digest, &size);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < size; ++i) {
            hex.push_back(kHex[digest[i] >> 4]);
            hex.push_back(kHex[digest[i] & 15]);
        }
        return hex;
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_context;
    std::int64_t m_rows = 0;
};

// Estimates a row for batching: an integer and a 100-byte string count as 2 * 16 + 100 = 132.
std::size_t SizeOf(const TableRow& row)
{
    std::size_t size = 16 * row.size();
    for (const auto& value : row)
        if (const auto* bytes = std::get_if<std::string>(&value))
            size += bytes->size();
    return size;
}

CopiedTable CopyTable(const LibraryTable& table, LibraryTableRows& from, LibraryTableRows& to,
                      const LibraryCopyOptions& options)
{
    LibraryCopyProgress progress{table.name, 0, from.Count(table)};
    if (options.onProgress)
        options.onProgress(progress);
    RowDigest digest;
    std::vector<TableRow> batch;
    std::size_t batchBytes = 0;
    const auto flush = [&] {
        to.Insert(table, batch);
        batch.clear();
        batchBytes = 0;
    };
    from.ForEachRow(table, [&](const TableRow& row) {
        digest.Add(row);
        batch.push_back(row);
        batchBytes += SizeOf(row);
        if (batch.size() >= kBatchRows || batchBytes >= kBatchBytes)
            flush();
        // A table of 25000 rows reports at 0, 10000, 20000 and 25000; one of 20000 ends with the
        // report made here.
        if (++progress.done % kProgressEvery == 0 && options.onProgress)
            options.onProgress(progress);
    });
    // The batch is empty here for an empty table or when the last row filled one, so Insert must
    // accept that.
    flush();
    if (options.onProgress && progress.done % kProgressEvery != 0)
        options.onProgress(progress);
    return {table.name, digest.Rows(), digest.Hex()};
}

void CompareWithTarget(const CopiedTable& copied, const LibraryTable& table, LibraryTableRows& to)
{
    RowDigest digest;
    to.ForEachRow(table, [&](const TableRow& row) { digest.Add(row); });
    const auto rows = digest.Rows();
    if (rows != copied.rows || digest.Hex() != copied.sha256)
        throw LibraryCopyError(CopyKind::differs, "the copy of the table " + copied.table +
                                                      " read back differs from the source (" + std::to_string(rows) +
                                                      " rows against " + std::to_string(copied.rows) +
                                                      "); nothing was written");
}

std::vector<CopiedTable> CopyAll(LibraryTableRows& from, LibraryTableRows& to, const LibraryCopyOptions& options)
{
    const auto& clips = CopiedLibraryTables().front();
    if (const auto held = to.Count(clips); held > 0 && !options.replace)
        throw LibraryCopyError(CopyKind::targetNotEmpty,
                               "the target library holds " + std::to_string(held) +
                                   " clips; nothing was written (--replace removes them first)");
    if (options.replace)
        to.RemoveAll();
    std::vector<CopiedTable> copied;
    for (const auto& table : CopiedLibraryTables())
        copied.push_back(CopyTable(table, from, to, options));
    // Reading back waits until every table is written, so an earlier table that a later insert
    // changed is caught too. Both lists have the same order, so one index serves them.
    for (std::size_t i = 0; i < copied.size(); ++i)
        CompareWithTarget(copied[i], CopiedLibraryTables()[i], to);
    return copied;
}

bool SameLibrary(const LibraryStore& from, const LibraryStore& to)
{
    std::error_code ignored;
    // Two spellings of a path can name one file. On an error equivalent answers false, so paths
    // that name no file count as different.
    return from.Path() == to.Path() || std::filesystem::equivalent(from.Path(), to.Path(), ignored);
}

}  // namespace

std::vector<CopiedTable> CopyLibrary(LibraryStore& from, LibraryStore& to, const LibraryCopyOptions& options)
{
    if (SameLibrary(from, to))
        throw LibraryCopyError(CopyKind::sameLibrary, "the source and the target are the same library");
    std::vector<CopiedTable> copied;
    try {
        to.UseTables(true, [&](LibraryTableRows& target) {
            // The source's snapshot lies within the target's transaction, so the target commits
            // only after the source was read and compared.
            from.UseTables(false, [&](LibraryTableRows& source) { copied = CopyAll(source, target, options); });
        });
    } catch (const LibraryCopyError&) {
        // LibraryCopyError is a std::exception too; without this clause the next one would replace
        // its kind with storage.
        throw;
    } catch (const std::exception& error) {
        throw LibraryCopyError(CopyKind::storage, std::string("copying failed, nothing was written: ") + error.what());
    }
    return copied;
}

}  // namespace workstation::library
