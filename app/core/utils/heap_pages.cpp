#include "core/utils/heap_pages.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tolva {

std::size_t backHeapWithHugePages(std::size_t reserveBytes)
{
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    // Each later growth of the heap adds this much beyond what it needs: the first one below
    // makes the span that is marked.
    if (mallopt(M_TOP_PAD, int(reserveBytes)) != 1)
        return 0;
    // Every thread allocates from this heap: an arena of its own would fault in 4 KiB pages
    // (and keeps its own free pages).
    mallopt(M_ARENA_MAX, 1);
    // (Setting the pad also fixes at 128 KiB the size from which the C library maps a block on
    // its own, which it would otherwise raise as such blocks are freed.)
    constexpr std::size_t blockSize = std::size_t(120) << 10;
    std::vector<void *> blocks(reserveBytes / blockSize + 64, nullptr);
    auto *const before = static_cast<char *>(sbrk(0));
    // Blocks under the size that the C library maps on their own take the heap's top until it
    // has to grow.
    std::size_t taken = 0;
    while (taken < blocks.size() && static_cast<char *>(sbrk(0)) == before)
        blocks[taken++] = std::malloc(blockSize);
    auto *const after = static_cast<char *>(sbrk(0));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(hugePage - 1);
    // Marked before the blocks go back: freeing them trims the top, never below the pad.
    const bool marked = after > before && to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE) == 0;
    for (std::size_t i = 0; i < taken; ++i)
        std::free(blocks[i]);
    return marked ? to - from : 0;
}

} // namespace tolva
