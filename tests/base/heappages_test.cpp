#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "base/HeapPages.h"

namespace {
// The flags of the mapping that holds address, from the kernel's own account.
QStringList MappingFlags(const void* address)
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.left(space).contains(':')) {
            bool ok1 = false, ok2 = false;
            const auto from = line.left(dash).toULongLong(&ok1, 16);
            const auto to = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
            inside = ok1 && ok2 && a >= from && a < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return QString::fromLatin1(line.mid(8)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
    }
    return {};
}
}  // namespace

// What is allocated after the call lies on heap marked for large pages, from its first block on;
// a reserve smaller than one large page sets out nothing.
TEST(HeapPages, BlocksAfterTheCallLieOnLargePages)
{
    EXPECT_EQ(UseLargeHeapPages(1u << 20), 0u);
    const std::size_t set = UseLargeHeapPages(8u << 20);
    if (set == 0)
        GTEST_SKIP() << "this system does not offer large pages on request";
    EXPECT_GE(set, 8u << 20);
    EXPECT_EQ(set % (2u << 20), 0u);
    // Larger than anything freed so far, so it comes from the new space, not a recycled block.
    void* block = std::malloc(512 * 1024);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(MappingFlags(block).contains(QStringLiteral("hg")));
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(block) % (2u << 20), 64u) << "the first block starts on the boundary";
    std::free(block);
}
