// The program's read-only pages leave the resident set when asked and come
// back unchanged on the next read.
#include "platform/FreedMemory.h"

#include <QResource>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace tavlo;

namespace {

// A mebibyte of constants, four times over. Touching a page maps the rest of
// its page-cache folio too, and a folio can be as large as 2 MiB, so the
// table's ends may come back whenever a neighbouring constant is read; the
// folios wholly inside it (at least half of it) cannot.
constexpr std::size_t kWords = 1024 * 1024 / sizeof(std::uint32_t);
constexpr std::size_t kBlocks = 4;

constexpr std::uint32_t word(std::size_t i)
{
    return static_cast<std::uint32_t>(i % kWords) * 2654435761u;
}

using Block = std::array<std::uint32_t, kWords>;

constexpr Block kBlock = [] {
    Block block{};
    for (std::size_t i = 0; i < kWords; ++i)
        block[i] = word(i);
    return block;
}();

// Constants in the program's read-only data.
constexpr std::array<Block, kBlocks> kTable{kBlock, kBlock, kBlock, kBlock};

const std::uint32_t* tableWords()
{
    return kTable.front().data();
}

constexpr std::size_t kTableWords = kWords * kBlocks;

// The share of the whole pages in [data, data + size) that this process
// does not map now (the "present" bit of their page table entries, which
// every process may read for itself); -1 when the table cannot be read.
double unmappedShare(const void* data, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) / page;
    const std::uintptr_t last = (begin + size) / page;
    std::vector<std::uint64_t> entries(last - first);
    std::FILE* pagemap = std::fopen("/proc/self/pagemap", "rb");
    if (!pagemap)
        return -1;
    const bool read = std::fseek(pagemap, static_cast<long>(first * sizeof(std::uint64_t)), SEEK_SET) == 0
                      && std::fread(entries.data(), sizeof(std::uint64_t), entries.size(), pagemap) == entries.size();
    std::fclose(pagemap);
    if (!read || entries.empty())
        return -1;
    const auto unmapped =
        std::count_if(entries.begin(), entries.end(), [](std::uint64_t entry) { return (entry >> 63) == 0; });
    return static_cast<double>(unmapped) / static_cast<double>(entries.size());
}

// Reads every word through a volatile pointer, so the compiler cannot fold
// the table's known values into the sum.
bool tableReadsBackWhole()
{
    const volatile std::uint32_t* words = tableWords();
    for (std::size_t i = 0; i < kTableWords; ++i) {
        if (words[i] != word(i))
            return false;
    }
    return true;
}

}  // namespace

TEST(ProgramPages, ConstantsLeaveTheResidentSetAndReadBackUnchanged)
{
    const std::pair<const char*, std::function<quint64()>> ways[] = {
        {"constants", [] { return releaseProgramPages(ProgramPages::constants); }},
        {"all", [] { return releaseProgramPages(ProgramPages::all); }},
        {"by address", [] { return releaseConstantPages(tableWords(), sizeof(kTable)); }},
    };
    for (const auto& [name, release] : ways) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tableReadsBackWhole());
        ASSERT_EQ(unmappedShare(tableWords(), sizeof(kTable)), 0.0);

        EXPECT_GE(release(), sizeof(kTable) / 2);
        EXPECT_GE(unmappedShare(tableWords(), sizeof(kTable)), 0.25) << "the table's pages are still mapped";

        EXPECT_TRUE(tableReadsBackWhole());
        EXPECT_EQ(unmappedShare(tableWords(), sizeof(kTable)), 0.0);
    }
}

TEST(ProgramPages, ACompiledInResourceLeavesTheResidentSetAndReadsBackUnchanged)
{
    const QString path = QStringLiteral(":/WordSets/ru_10k.json");
    const QResource resource(path);
    ASSERT_TRUE(resource.isValid());
    ASSERT_GT(resource.size(), 3 * sysconf(_SC_PAGESIZE));
    const QByteArray before = resource.uncompressedData();
    const auto* bytes = static_cast<const char*>(static_cast<const void*>(resource.data()));
    const auto size = static_cast<std::size_t>(resource.size());
    ASSERT_EQ(unmappedShare(bytes, size), 0.0);

    EXPECT_GT(releaseResourcePages(path), 0u);
    EXPECT_GT(unmappedShare(bytes, size), 0.0);
    EXPECT_EQ(resource.uncompressedData(), before);
    EXPECT_EQ(releaseResourcePages(QStringLiteral("/no/such/file.json")), 0u);
}

TEST(ProgramPages, WritableDataAndTheHeapKeepTheirContents)
{
    static std::array<std::uint32_t, kWords / 16> written{};
    auto heap = std::make_unique<std::array<std::uint32_t, kWords / 16>>();
    for (std::size_t i = 0; i < written.size(); ++i) {
        written[i] = word(i) ^ 1u;
        (*heap)[i] = word(i) ^ 2u;
    }
    releaseProgramPages(ProgramPages::all);
    releaseFreedMemory();
    // Asked for by address, they are refused.
    EXPECT_EQ(releaseConstantPages(written.data(), sizeof(written)), 0u);
    EXPECT_EQ(releaseConstantPages(heap->data(), sizeof(*heap)), 0u);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < written.size(); ++i)
        changed += (written[i] != (word(i) ^ 1u)) + ((*heap)[i] != (word(i) ^ 2u));
    EXPECT_EQ(changed, 0u);
}
