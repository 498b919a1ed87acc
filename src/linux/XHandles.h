// Owners of the X resources the host makes, one small class per kind, and
// the trap that turns an X protocol error into a value the caller reads.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace lumenface {

struct TDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using TDisplayPtr = std::unique_ptr<Display, TDisplayClose>;

// A resource id freed through one Xlib call when the owner goes.
template <typename TId, int (*Free)(Display*, TId)>
class TXResource {
public:
    TXResource() = default;
    TXResource(Display* display, TId id) : Dpy(display), Id(id) {}
    ~TXResource() { Reset(); }
    TXResource(TXResource&& other) noexcept : Dpy(other.Dpy), Id(other.Release()) {}
    TXResource& operator=(TXResource&& other) noexcept {
        if (this != &other) {
            Reset();
            Dpy = other.Dpy;
            Id = other.Release();
        }
        return *this;
    }
    TXResource(const TXResource&) = delete;
    TXResource& operator=(const TXResource&) = delete;

    TId Get() const { return Id; }
    TId Release() {
        const TId id = Id;
        Id = 0;
        return id;
    }
    void Reset() {
        if (Id) Free(Dpy, Id);
        Id = 0;
    }

private:
    Display* Dpy = nullptr;
    TId Id = 0;
};

inline int FreeGC(Display* display, GC gc) { return XFreeGC(display, gc); }
using TGc = TXResource<GC, FreeGC>;
using TOwnedWindow = TXResource<Window, XDestroyWindow>;
using TCursor = TXResource<Cursor, XFreeCursor>;
using TPixmap = TXResource<Pixmap, XFreePixmap>;

// While one lives, X protocol errors are counted instead of ending the
// process (Xlib's default). Xlib's error handler is process-wide and takes
// no context, so the count is the one piece of static state here.
class TXErrorTrap {
public:
    explicit TXErrorTrap(Display* display);
    ~TXErrorTrap();
    TXErrorTrap(const TXErrorTrap&) = delete;
    TXErrorTrap& operator=(const TXErrorTrap&) = delete;

    // Sends every request so far and answers whether any of them failed
    // since the trap was set (or last asked); clears the count.
    bool Failed();
    // The same for the requests whose answers have come in so far, without
    // a round trip.
    bool FailedSoFar();
    // The last failed request's error code and resource.
    static unsigned char LastCode();
    static XID LastResource();

private:
    Display* Dpy;
    XErrorHandler Previous;
};

}  // namespace lumenface
