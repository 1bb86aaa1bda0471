#pragma once

#include <cstddef>

// Maps the pages of fresh memory that is about to be written whole, in one call and in huge
// pages where the system has them. A virtual machine pays its host a round trip for every page
// touched for the first time; for a buffer of many megabytes that costs more than writing it.
// Small buffers are left to fault as they are written, and a system that cannot map ahead
// simply faults later.
void PrefaultForWriting(void* memory, std::size_t bytes);
