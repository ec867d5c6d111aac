#pragma once

#include <cstddef>

namespace lingwin {

// Gives the memory the program freed back to the system. The allocator
// keeps what a big page's translation freed, scattered between blocks still
// in use, for the program's next requests: hundreds of megabytes after a
// long manual that the rest of the desktop could use. Takes a few
// milliseconds over a big heap and holds the allocator meanwhile, so it is
// called off the window's thread, and only when the allocator holds at least
// `atLeast` bytes free. Returns the bytes the resident set shrank by (0 where
// the allocator cannot do it, or nothing was worth it).
std::size_t ReturnFreeMemory(std::size_t atLeast = 0);

// The program's resident memory now, in bytes (0 when unknown).
std::size_t ResidentBytes();

} // namespace lingwin
