/*
 * Gives a window its icon, host name and process id. IconProperty runs each PNG through
 * AppendImage, which has cairo decode it from memory with TByteReader and appends its size and
 * pixels to one list. SetWindowIdentity builds that list before it sends anything, so an icon that
 * fails to decode throws with no property set. The host name and the process id go together:
 * without the first, neither is set.
 */
#include "WindowIdentity.h"

#include <algorithm>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <unistd.h>

#include "CairoHandles.h"

namespace lumenface {
namespace {

// Hands cairo's PNG reader the bytes of one embedded file.
struct TByteReader {
    std::span<const unsigned char> Rest;

    static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
        auto& self = *static_cast<TByteReader*>(closure);
        // A request for more than is left fails as a whole, so a file cut short shows up as an
        // error status on the surface in AppendImage.
        if (length > self.Rest.size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(self.Rest.begin(), length, data);
        self.Rest = self.Rest.subspan(length);
        return CAIRO_STATUS_SUCCESS;
    }
};

// cairo keeps colour premultiplied by alpha; the property wants it straight.
unsigned long Unpremultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 0) return 0;
    const auto channel = [&](int shift) {
        const std::uint32_t c = (argb >> shift) & 0xFF;
        // Adding a / 2 rounds to the nearest value: alpha 0x80 with colour 0x40 gives (64 * 255 +
        // 64) / 128 = 128, so 0x80. The limit of 255 keeps a colour larger than its alpha from
        // spilling into the next channel.
        return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    };
    return a << 24 | channel(16) | channel(8) | channel(0);
}

void AppendImage(std::span<const unsigned char> png, std::vector<unsigned long>& out) {
    TByteReader reader{png};
    const TCairoOwner<cairo_surface_t> image(cairo_image_surface_create_from_png_stream(&TByteReader::Read, &reader));
    // cairo reports a failed decode through the surface's status, not a null pointer. A PNG
    // without alpha can decode to another format, whose top byte is no alpha, so it is refused
    // too.
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(image.get()) != CAIRO_FORMAT_ARGB32)
        throw std::runtime_error("the window icon is not an RGBA PNG");
    const int width = cairo_image_surface_get_width(image.get());
    const int height = cairo_image_surface_get_height(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    const unsigned char* bits = cairo_image_surface_get_data(image.get());
    out.push_back(static_cast<unsigned long>(width));
    out.push_back(static_cast<unsigned long>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) out.push_back(Unpremultiplied(row[x]));
    }
}

}  // namespace

std::vector<unsigned long> IconProperty(const std::vector<std::span<const unsigned char>>& pngs) {
    std::vector<unsigned long> data;
    for (const auto& png : pngs) AppendImage(png, data);
    return data;
}

void SetWindowIdentity(Display* display, Window window) {
    const std::vector<unsigned long> icon = IconProperty(WindowIconFiles());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
    // A pid means something only beside the name of the machine it runs on.
    char host[HOST_NAME_MAX + 1] = {};
    // The buffer starts zeroed and its last byte is never offered, so the name is terminated even
    // if it is cut.
    if (::gethostname(host, sizeof host - 1) != 0) return;
    char* name = host;
    XTextProperty text{};
    if (XStringListToTextProperty(&name, 1, &text) == 0) return;
    XSetWMClientMachine(display, window, &text);
    XFree(text.value);
    // Xlib reads an element of a 32-bit property as a long, so the pid is widened first; the
    // address of a pid_t would be read past its end where long is larger.
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
}

}  // namespace lumenface
