#include "FrameImage.h"

#include "OSError.h"
#include "XHandles.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace lumenface {

bool MatchesFrameBuffer(const Visual* visual, int depth) {
    return (depth == 24 || depth == 32) && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

TFrameImage::TFrameImage(Display* display, Visual* visual, int depth, std::int32_t width, std::int32_t height,
                         bool allowShm)
    : Dpy(display), Width(width), Height(height), Tiles(width, height) {
    if (!MatchesFrameBuffer(visual, depth)) Converted.emplace(visual, depth);
    if (!(allowShm && XShmQueryExtension(Dpy) && AttachShm(visual, depth))) CreatePlain(visual, depth);
    if (Converted) {
        PlainPixels.assign(static_cast<std::size_t>(Width) * Height, 0);
        Pixels = {PlainPixels.data(), Width, Height, Width};
        return;
    }
    if (Image->bits_per_pixel != 32 || Image->bytes_per_line % 4 != 0) {
        Release();
        throw EOSError(0, "the server's images of depth " + std::to_string(depth) + " do not have 32 bits a pixel");
    }
    Pixels = {reinterpret_cast<std::uint32_t*>(Image->data), Width, Height, Image->bytes_per_line / 4};
}

// A segment that the server attaches; removed at once, so it goes with the
// last detach even when the process is killed. False when the server cannot
// attach it (a server on another machine).
bool TFrameImage::AttachShm(Visual* visual, int depth) {
    Image = XShmCreateImage(Dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &Segment,
                            static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    if (!Image) return false;
    const auto fail = [&] {
        if (Segment.shmaddr && Segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(Segment.shmaddr);
        XDestroyImage(Image);
        Image = nullptr;
        Segment = {};
        return false;
    };
    Segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(Image->bytes_per_line) * Height, IPC_CREAT | 0600);
    if (Segment.shmid < 0) return fail();
    Segment.shmaddr = static_cast<char*>(shmat(Segment.shmid, nullptr, 0));
    shmctl(Segment.shmid, IPC_RMID, nullptr);
    if (Segment.shmaddr == reinterpret_cast<char*>(-1)) return fail();
    Image->data = Segment.shmaddr;
    Segment.readOnly = False;
    TXErrorTrap trap(Dpy);
    if (!XShmAttach(Dpy, &Segment) || trap.Failed()) return fail();
    Shm = true;
    CompletionType = XShmGetEventBase(Dpy) + ShmCompletion;
    return true;
}

void TFrameImage::CreatePlain(Visual* visual, int depth) {
    const auto fail = [&] {
        return EOSError(0, "cannot create an image of " + std::to_string(Width) + " x " + std::to_string(Height) +
                               " at depth " + std::to_string(depth));
    };
    if (Converted) {
        // Xlib works the row length out for the visual's pixel size.
        Image = XCreateImage(Dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, 0);
        if (!Image) throw fail();
        ConvertedBytes.assign(static_cast<std::size_t>(Image->bytes_per_line) * Height, 0);
        Image->data = ConvertedBytes.data();
        return;
    }
    PlainPixels.assign(static_cast<std::size_t>(Width) * Height, 0);
    Image = XCreateImage(Dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                         reinterpret_cast<char*>(PlainPixels.data()), static_cast<unsigned>(Width),
                         static_cast<unsigned>(Height), 32, Width * 4);
    if (!Image) throw fail();
}

TFrameImage::~TFrameImage() { Release(); }

void TFrameImage::Release() {
    if (!Image) return;
    if (Shm) {
        XShmDetach(Dpy, &Segment);
        XSync(Dpy, False);
        shmdt(Segment.shmaddr);
    }
    Image->data = nullptr;  // the segment or a vector, never Xlib's to free
    XDestroyImage(Image);
    Image = nullptr;
    Shm = false;
}

void TFrameImage::PutPart(Drawable drawable, GC gc, std::int32_t x, std::int32_t y, const TRect& part) {
    const TRect r = Intersection(part, {0, 0, Width, Height});
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    const auto w = static_cast<unsigned>(r.Width()), h = static_cast<unsigned>(r.Height());
    if (Converted) Converted->Convert(Pixels, Image, r);
    if (Shm) {
        if (AskCompletion) PutSerial = NextRequest(Dpy);
        XShmPutImage(Dpy, drawable, gc, Image, r.Left, r.Top, x + r.Left, y + r.Top, w, h, AskCompletion);
    } else {
        XPutImage(Dpy, drawable, gc, Image, r.Left, r.Top, x + r.Left, y + r.Top, w, h);
    }
}

// Sent, not waited for: the server answers the last part with a completion
// event, which comes in with the other events long before the next frame
// writes the pixels 200 ms later.
void TFrameImage::Put(Drawable drawable, GC gc, std::int32_t x, std::int32_t y) {
    if (Converted) AwaitPut();  // the conversion writes in the pixels the server reads
    AskCompletion = true;
    PutPart(drawable, gc, x, y, {0, 0, Width, Height});
    AskCompletion = false;
    XFlush(Dpy);
}

void TFrameImage::AwaitPut() {
    // Unanswered: the server has read it once it has handled every request
    // sent so far.
    if (PutSerial > ReadSerial) XSync(Dpy, False);
    ReadSerial = PutSerial;
}

bool TFrameImage::TakeCompletion(const XEvent& event) {
    if (!Shm || event.type != CompletionType) return false;
    if (reinterpret_cast<const XShmCompletionEvent&>(event).shmseg != Segment.shmseg) return false;
    // Requests are handled in order: a put read means every put before it was.
    ReadSerial = std::max(ReadSerial, event.xany.serial);
    return true;
}

void TFrameImage::Put(Drawable drawable, GC gc, std::int32_t x, std::int32_t y, std::span<const TRect> boxes) {
    if (Converted) AwaitPut();
    const std::span<const TRect> parts = Tiles.Cover(boxes);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        AskCompletion = i + 1 == parts.size();
        PutPart(drawable, gc, x, y, parts[i]);
    }
    AskCompletion = false;
    XFlush(Dpy);
}

}  // namespace lumenface
