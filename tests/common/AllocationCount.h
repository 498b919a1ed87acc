// Counts the calls of the global operator new (every form) made between
// opening and closing a window. An executable that uses it links
// CountingNew.cpp, which replaces the global operator new and delete.
#pragma once

#include <cstddef>

namespace lumenface::test {

// Starts counting from 0.
void OpenAllocationWindow();
// Stops counting and returns the allocations made since the window opened.
std::size_t CloseAllocationWindow();

}  // namespace lumenface::test
