// The program's read-only pages leave the resident set when asked and come
// back unchanged on the next read.
#include "platform/FreedMemory.h"

#include <QResource>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace tavlo;

namespace {

// A mebibyte, so that the middle lies far from any other constant: touching
// a page maps its cached neighbours (64 KiB around it) too.
constexpr std::size_t kWords = 1024 * 1024 / sizeof(std::uint32_t);

constexpr std::uint32_t word(std::size_t i)
{
    return static_cast<std::uint32_t>(i) * 2654435761u;
}

// Constants in the program's read-only data.
constexpr std::array<std::uint32_t, kWords> kTable = [] {
    std::array<std::uint32_t, kWords> table{};
    for (std::size_t i = 0; i < kWords; ++i)
        table[i] = word(i);
    return table;
}();

// Whether this process maps the page of `address` now (the "present" bit of
// its page table entry, which every process may read for itself).
bool isMapped(const void* address)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::FILE* pagemap = std::fopen("/proc/self/pagemap", "rb");
    if (!pagemap)
        return true;
    std::uint64_t entry = 0;
    const long offset = static_cast<long>(reinterpret_cast<std::uintptr_t>(address) / page * sizeof(entry));
    const bool read = std::fseek(pagemap, offset, SEEK_SET) == 0 && std::fread(&entry, sizeof(entry), 1, pagemap) == 1;
    std::fclose(pagemap);
    return !read || (entry >> 63) != 0;
}

// Reads every word through a volatile pointer, so the compiler cannot fold
// the table's known values into the sum.
bool tableReadsBackWhole()
{
    const volatile std::uint32_t* words = kTable.data();
    for (std::size_t i = 0; i < kWords; ++i) {
        if (words[i] != word(i))
            return false;
    }
    return true;
}

}  // namespace

TEST(ProgramPages, ConstantsLeaveTheResidentSetAndReadBackUnchanged)
{
    const void* middle = &kTable[kWords / 2];
    const std::pair<const char*, std::function<quint64()>> ways[] = {
        {"constants", [] { return releaseProgramPages(ProgramPages::constants); }},
        {"all", [] { return releaseProgramPages(ProgramPages::all); }},
        {"by address", [] { return releaseConstantPages(kTable.data(), sizeof(kTable)); }},
    };
    for (const auto& [name, release] : ways) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tableReadsBackWhole());
        ASSERT_TRUE(isMapped(middle));

        EXPECT_GE(release(), sizeof(kTable) / 2);
        EXPECT_FALSE(isMapped(middle)) << "the table's pages are still mapped";

        EXPECT_TRUE(tableReadsBackWhole());
        EXPECT_TRUE(isMapped(middle));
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
    const void* middle = bytes + resource.size() / 2;
    ASSERT_TRUE(isMapped(middle));

    EXPECT_GT(releaseResourcePages(path), 0u);
    EXPECT_FALSE(isMapped(middle));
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
