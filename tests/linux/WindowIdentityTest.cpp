// The host's own windows say whose they are, as a window manager and a task
// bar read them back through Xlib: _NET_WM_ICON with the icon's 48, 64 and
// 128 pixel images in straight ARGB (a see-through corner, the opaque green
// hub, the halo's partly covered pixels at full green), _NET_WM_PID of the
// running process and WM_CLIENT_MACHINE of this machine.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "XTestDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace lumenface::linuxhost {
namespace {

namespace fs = std::filesystem;

// A 32-bit property of the window as longs, nothing when it is missing or of
// another type.
std::optional<std::vector<unsigned long>> CardinalProperty(Display* display, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) != Success || !data)
        return std::nullopt;
    std::vector<unsigned long> values;
    if (type == XA_CARDINAL && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    XFree(data);
    if (values.empty()) return std::nullopt;
    return values;
}

std::string ClientMachine(Display* display, Window window) {
    XTextProperty text{};
    if (!XGetWMClientMachine(display, window, &text) || !text.value) return {};
    std::string name(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return name;
}

struct TIconImage {
    unsigned long Width = 0, Height = 0;
    std::vector<unsigned long> Pixels;  // ARGB
    unsigned long At(unsigned long x, unsigned long y) const { return Pixels[y * Width + x]; }
};

// The images of _NET_WM_ICON's data; empty when the data is not well formed.
std::vector<TIconImage> IconImages(const std::vector<unsigned long>& data) {
    std::vector<TIconImage> images;
    for (std::size_t at = 0; at < data.size();) {
        if (data.size() - at < 2) return {};
        TIconImage image{data[at], data[at + 1], {}};
        const std::size_t size = image.Width * image.Height;
        if (image.Width == 0 || image.Height == 0 || data.size() - at - 2 < size) return {};
        image.Pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            data.begin() + static_cast<std::ptrdiff_t>(at + 2 + size));
        images.push_back(std::move(image));
        at += 2 + size;
    }
    return images;
}

std::string IconProblem(const TIconImage& image) {
    const auto alpha = [](unsigned long argb) { return argb >> 24 & 0xFF; };
    const auto green = [](unsigned long argb) { return argb >> 8 & 0xFF; };
    if (alpha(image.At(0, 0)) != 0) return "the corner is not transparent";
    const unsigned long hub = image.At(image.Width / 2, image.Height / 2);
    if (alpha(hub) != 255 || green(hub) != 255) return "the hub is not opaque green";
    // The halo is green throughout, partly covering: straight colour keeps
    // its green at 255 where premultiplied colour would dim it.
    int partly = 0;
    for (const unsigned long argb : image.Pixels) {
        if (alpha(argb) == 0 || alpha(argb) >= 200) continue;
        if (green(argb) != 255) return "a partly covering pixel's green is dimmed (premultiplied?)";
        ++partly;
    }
    return partly > 0 ? "" : "no partly covering pixels: no halo";
}

class WindowIdentity : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowIdentity, OwnWindowHasTheIconThePidAndTheMachine) {
    ASSERT_TRUE(fs::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
    const TScopedEnv config("XDG_CONFIG_HOME", (fs::temp_directory_path() / "lumenface-identity-none").c_str());
    TXServer x(1024, 768);
    ASSERT_TRUE(x.Ready());
    std::vector<std::string> args{LUMENFACE_HOST_PATH};
    if (*GetParam()) args.push_back(GetParam());
    e2e::TProcess host(args);
    ASSERT_TRUE(host.Started());
    Window window = 0;
    e2e::WaitUntil(
        [&] {
            window = FindByClass(x.Dpy, "lumenface");
            const auto info = window ? WindowInfo(x.Dpy, window) : std::nullopt;
            return (info && info->Viewable) || !host.Running();
        },
        30s, 20ms);
    ASSERT_NE(window, 0u) << "no lumenface window: " << host.Output();

    const auto pid = CardinalProperty(x.Dpy, window, "_NET_WM_PID");
    ASSERT_TRUE(pid) << "no _NET_WM_PID";
    EXPECT_EQ(*pid, std::vector<unsigned long>{static_cast<unsigned long>(host.Id())});
    char name[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(ClientMachine(x.Dpy, window), name);

    const auto icon = CardinalProperty(x.Dpy, window, "_NET_WM_ICON");
    ASSERT_TRUE(icon) << "no _NET_WM_ICON";
    const std::vector<TIconImage> images = IconImages(*icon);
    std::vector<unsigned long> sizes;
    for (const TIconImage& image : images) {
        sizes.push_back(image.Width);
        EXPECT_EQ(image.Width, image.Height);
        EXPECT_EQ(IconProblem(image), "") << "the " << image.Width << " pixel image";
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{48, 64, 128})) << "the icon's images, " << icon->size() << " longs";
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(30s), 0) << host.Output();
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowIdentity, ::testing::Values("", "--fullscreen"),
                         [](const auto& info) { return *info.param ? "FullScreen" : "Window"; });

}  // namespace
}  // namespace lumenface::linuxhost
