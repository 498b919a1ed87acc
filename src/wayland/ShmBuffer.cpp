/*
 * Makes a memory file, maps it for drawing and wraps the same memory as a wl_buffer of 4 bytes a
 * pixel. Attach marks the buffer busy, and the compositor's release event clears that mark through
 * a pointer to the flag.
 */
#include "ShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "OSError.h"

namespace lumenface {
namespace {

[[noreturn]] void RaiseErrno(const char* what) {
    // Copied first, because building the message may change errno.
    const int error = errno;
    throw EOSError(error, std::string(what) + ": " + std::strerror(error));
}

// The data pointer is the buffer's own InUse flag, so the TShmBuffer must not move while its proxy
// lives.
const wl_buffer_listener ReleaseListener = {
    .release = [](void* data, wl_buffer*) { *static_cast<bool*>(data) = false; },
};

}  // namespace

TShmBuffer::TShmBuffer(wl_shm* shm, std::int32_t width, std::int32_t height)
    : Width(width), Height(height), Bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    const int fd = memfd_create("lumenface-frame", MFD_CLOEXEC);
    if (fd < 0) RaiseErrno("memfd_create");
    // Growing the file fills it with zeros, which is what makes a new picture black.
    if (ftruncate(fd, static_cast<off_t>(Bytes)) != 0) {
        close(fd);
        RaiseErrno("ftruncate");
    }
    void* memory = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        RaiseErrno("mmap");
    }
    Bits = static_cast<std::uint32_t*>(memory);
    // The buffer keeps the pool's memory; the pool and the file are not needed after.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(Bytes));
    Buffer.reset(wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888));
    wl_shm_pool_destroy(pool);
    close(fd);
    // The destructor does not run when the constructor throws, so the mapping is undone by hand.
    if (!Buffer) {
        munmap(Bits, Bytes);
        throw EOSError(0, "the compositor's buffer cannot be made");
    }
    wl_buffer_add_listener(Buffer.get(), &ReleaseListener, &InUse);
}

TShmBuffer::~TShmBuffer() {
    Buffer.reset();
    munmap(Bits, Bytes);
}

void TShmBuffer::Attach(wl_surface* surface) {
    wl_surface_attach(surface, Buffer.get(), 0, 0);
    InUse = true;
}

}  // namespace lumenface
