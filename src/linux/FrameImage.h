// The picture the host shows: an XImage of the clock's size whose pixels are
// the renderer's frame buffer (its canvas draws in them), put on the window with XShmPutImage from a
// shared memory segment where the server offers MIT-SHM, and with XPutImage
// where it does not (a remote display) or when asked not to. On a TrueColor
// visual whose pixels are not 0x00RRGGBB (depth 15, 16, 30) the renderer
// draws in a frame buffer of its own, and each part is converted to the
// visual's layout (VisualFormat.h) as it is put.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TileCover.h"
#include "Types.h"
#include "VisualFormat.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace lumenface {

class TFrameImage {
public:
    // Raises EOSError, with the reason, when the visual is none the image
    // can be drawn for (VisualFormat.h) or the image cannot be made.
    TFrameImage(Display* display, Visual* visual, int depth, std::int32_t width, std::int32_t height,
                bool allowShm);
    ~TFrameImage();
    TFrameImage(const TFrameImage&) = delete;
    TFrameImage& operator=(const TFrameImage&) = delete;

    // The image's pixels, which the renderer's canvas draws in.
    TPixelSurface* Surface() { return &Pixels; }
    bool UsesShm() const { return Shm; }

    // Puts the whole image at (x, y) of the drawable and sends the request.
    void Put(Drawable drawable, GC gc, std::int32_t x, std::int32_t y);
    // Waits until the server has read what was put: through MIT-SHM it
    // reads the pixels as it handles the request, and a frame drawing in
    // them before then may pass them through values they do not end with,
    // where that frame puts nothing. Plain puts carry their pixels. The
    // server says when it has read a put (a completion event, which the
    // host's loop hands to TakeCompletion); only a put not yet answered
    // costs a round trip.
    void AwaitPut();
    // Whether the event is the server's word that it has read one of this
    // image's puts; taken note of.
    bool TakeCompletion(const XEvent& event);
    // Puts only the tiles of the image these boxes touch (TileCover.h),
    // the image's top-left corner at (x, y), and sends the requests.
    void Put(Drawable drawable, GC gc, std::int32_t x, std::int32_t y, std::span<const TRect> boxes);

private:
    // Queues the put of one part of the image.
    void PutPart(Drawable drawable, GC gc, std::int32_t x, std::int32_t y, const TRect& part);
    bool AttachShm(Visual* visual, int depth);
    void CreatePlain(Visual* visual, int depth);
    void Release();

    Display* Dpy;
    std::int32_t Width;
    std::int32_t Height;
    XImage* Image = nullptr;
    bool Shm = false;
    XShmSegmentInfo Segment{};
    int CompletionType = -1;
    // The request serials of the last put through MIT-SHM and of the newest
    // put the server is known to have read: a completion names its own put,
    // so one left queued from an earlier put (a Show's, which waited for
    // the server anyway) never answers a later one.
    unsigned long PutSerial = 0;
    unsigned long ReadSerial = 0;
    bool AskCompletion = false;  // for the next part put, the last of its put
    std::vector<std::uint32_t> PlainPixels;  // a plain image's, or the frame buffer when converted
    std::vector<char> ConvertedBytes;        // a plain image's when converted
    std::optional<TVisualFormat> Converted;  // the visual's layout, when not the frame buffer's
    TPixelSurface Pixels{};
    TTileCover Tiles;
};

// Whether pixels 0x00RRGGBB in 32 bits are the visual's own.
bool MatchesFrameBuffer(const Visual* visual, int depth);

}  // namespace lumenface
