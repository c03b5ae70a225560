#include "core/utils/heap_pages.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tolva;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

bool kernelHasHugePages()
{
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return setting.open(QIODevice::ReadOnly) && !setting.readAll().contains("[never]");
}

// The bytes of the heap's mappings that carry the huge-page mark ("hg" in their flags).
std::uintptr_t markedHeapBytes()
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression heap(QStringLiteral(R"(^([0-9a-f]+)-([0-9a-f]+) .*\[heap\]\s*$)"));
    const QRegularExpression anyRange(QStringLiteral(R"(^[0-9a-f]+-[0-9a-f]+ )"));
    std::uintptr_t marked = 0;
    std::uintptr_t size = 0;
    bool inHeap = false;
    for (const QByteArray &raw : maps.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        if (const auto m = heap.match(line); m.hasMatch()) {
            inHeap = true;
            size = m.captured(2).toULongLong(nullptr, 16) - m.captured(1).toULongLong(nullptr, 16);
        } else if (anyRange.match(line).hasMatch()) {
            inHeap = false;
        } else if (inHeap && line.startsWith(QLatin1String("VmFlags:")) && line.split(QLatin1Char(' ')).contains(QLatin1String("hg"))) {
            marked += size;
        }
    }
    return marked;
}

} // namespace

// The span that the heap grew by is marked, stays mapped once the blocks that grew it are
// freed (the top is trimmed, never below the pad), and serves allocations.
TEST(HeapPages, TheGrownHeapStaysMarkedForHugePages)
{
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator has no C heap to grow";
    if (!kernelHasHugePages())
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    const std::size_t reserve = std::size_t(16) << 20;
    const std::size_t marked = backHeapWithHugePages(reserve);
    // At most a huge page is lost to alignment at each end.
    EXPECT_GE(marked, reserve - (std::size_t(4) << 20));
    EXPECT_GE(markedHeapBytes(), marked);

    std::unique_ptr<char, decltype(&std::free)> block(static_cast<char *>(std::malloc(std::size_t(64) << 10)), &std::free);
    ASSERT_NE(block, nullptr);
    block.get()[0] = 1;
    EXPECT_GE(markedHeapBytes(), marked);
}
