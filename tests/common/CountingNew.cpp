// The global operator new and delete of a test executable, replaced so that
// AllocationCount.h can count allocations. Storage comes from malloc and goes
// back to free; only the count is added.
#include <atomic>
#include <cstdlib>
#include <new>

#include "AllocationCount.h"

namespace {

// Atomic because any thread may allocate. Both are constant-initialized, so allocations made
// during static initialization already find them ready.
std::atomic<bool> Counting{false};
std::atomic<std::size_t> Count{0};

// Counts the request before trying it, so one that ends in bad_alloc is counted too.
void* Allocate(std::size_t size) {
    if (Counting.load(std::memory_order_relaxed)) Count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for a failure here, while operator new must give
    // a real pointer for size 0.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    if (Counting.load(std::memory_order_relaxed)) Count.fetch_add(1, std::memory_order_relaxed);
    // Example: 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32. Size 0 stays 0 and is
    // raised to one whole alignment below.
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
#ifdef _WIN32
    void* p = _aligned_malloc(rounded == 0 ? a : rounded, a);
#else
    void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded);
#endif
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Storage from _aligned_malloc must not go to free, so the aligned deletes come here and the plain
// ones do not.
void FreeAligned(void* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace

namespace lumenface::test {

// The count is zeroed before counting starts; the other way round, the reset could wipe out an
// allocation already counted.
void OpenAllocationWindow() {
    Count.store(0);
    Counting.store(true);
}

// Frees are not subtracted: a block allocated and freed within the window still counts as one.
std::size_t CloseAllocationWindow() {
    Counting.store(false);
    return Count.load();
}

}  // namespace lumenface::test

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// An exception leaving a noexcept function would end the program, so the failure becomes nullptr
// here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
// Forwards to the single-object form, which counts the request once.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
