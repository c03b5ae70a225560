#pragma once

// The process's C heap, in pages of 2 MiB.

#include <cstddef>

namespace tolva {

// Grows the heap once by `reserveBytes`, marks that span for the kernel's transparent huge
// pages, and has every thread allocate from this one heap. A start allocates some ten
// megabytes in small pieces, on the window's thread and on QML's loader, the database's and
// the pictures' threads; in 4 KiB pages each first touch is a page fault of its own (a fifth
// of the start's time on two busy cores), in 2 MiB pages a few dozen. Nothing becomes resident
// before it is touched, so the cost is at most one partly used huge page at the heap's end,
// less than the threads' own heaps kept; where the kernel has no huge pages the mark does
// nothing. Call first thing in main(), before threads start. Answers the bytes marked (0 when
// the heap did not grow, as under an allocator that replaces the C library's).
std::size_t backHeapWithHugePages(std::size_t reserveBytes);

} // namespace tolva
