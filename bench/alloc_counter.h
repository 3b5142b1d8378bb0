// Heap allocations made by the calling thread, counted by the bench executable's replacement of
// the global operator new (alloc_counter.cpp). Other threads' allocations are not counted.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t thread_allocations() noexcept;

}  // namespace bench
