#pragma once
#include <cstddef>

// Sets the heap out on large (2 MB) pages where the system offers them on request, before the
// program allocates much. A start touches megabytes of fresh heap, and every 4 KB page faulted
// one by one is slow, most of all on virtual machines. reserveBytes: how much of the heap is
// set out so; growth beyond it gets ordinary pages. Without large pages it changes nothing that
// matters. Returns how many bytes were set out (0: not offered).
std::size_t UseLargeHeapPages(std::size_t reserveBytes);
