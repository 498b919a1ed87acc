/*
 * Builds the folders of a private compositor session, runs commands there with a controlled
 * environment, and reads screenshots back for checking. The constructor records trouble in
 * Failure, which a derived session has to look at before it goes on. Launch wraps its command with
 * AsSessionUser and waits for the socket; Enter comes after it, once there is a display to point
 * the test at. The picture helpers stand apart from the class and work on packed pixels without
 * alpha.
 */
#include "PrivateSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>

#include <cstdlib>

namespace lumenface::wayland {

namespace fs = std::filesystem;

namespace {

// Used as user and group id alike; it has to be the account AsSessionUser switches to by name, or
// the session could not write to its own folders.
constexpr uid_t Nobody = 65534;

}  // namespace

TPrivateSession::TPrivateSession(const std::string& prefix) {
    // mkdtemp replaces the six X in place, so the pattern must be writable and holds the real path
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        Failure = "cannot make the session's folder";
        // Dir is still empty here, which tells the destructor that there is nothing to remove.
        return;
    }
    // mkdtemp makes the folder for its owner alone; the wider mode lets the unprivileged user pass
    // through when root made it.
    Dir = pattern;
    ::chmod(Dir.c_str(), 0755);
    RuntimeDir = Dir / "run";
    Home = Dir / "home";
    fs::create_directories(RuntimeDir);
    fs::create_directories(Home);
    ::chmod(RuntimeDir.c_str(), 0700);
    // Without root the folders already belong to the user who runs the session.
    if (geteuid() == 0 &&
        (::chown(RuntimeDir.c_str(), Nobody, Nobody) != 0 || ::chown(Home.c_str(), Nobody, Nobody) != 0))
        Failure = "cannot give the session's folders to nobody";
}

// The variables go before the folder they point into. A derived class has to stop its processes in
// its own destructor, which runs before this one.
TPrivateSession::~TPrivateSession() {
    X11Var.reset();
    DisplayVar.reset();
    RuntimeVar.reset();
    if (!Dir.empty()) fs::remove_all(Dir);
}

std::vector<std::string> TPrivateSession::AsSessionUser(const std::vector<std::string>& variables,
                                                        const std::vector<std::string>& command) const {
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    // env applies assignments after the removals and in order, so a DISPLAY among the given
    // variables still reaches the command.
    argv.insert(argv.end(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SWAYSOCK", "-u",
                             "DBUS_SESSION_BUS_ADDRESS", "HOME=" + Home.string(),
                             "XDG_RUNTIME_DIR=" + RuntimeDir.string()});
    argv.insert(argv.end(), variables.begin(), variables.end());
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

bool TPrivateSession::Launch(std::optional<e2e::TProcess>& process, const std::vector<std::string>& variables,
                             const std::vector<std::string>& command, const fs::path& socket,
                             const std::function<bool()>& ready) const {
    // The process lives in the caller's optional, so its output can still be read after a failed
    // start.
    process.emplace(AsSessionUser(variables, command));
    if (!process->Started()) return false;
    // The wait also ends when the process does, so a crash does not use up the timeout; that is
    // why Running is asked once more below.
    const bool up = e2e::WaitUntil(
        [&] { return (fs::exists(socket) && (!ready || ready())) || !process->Running(); },
        e2e::StartTimeout, std::chrono::milliseconds(20));
    return up && process->Running();
}

void TPrivateSession::Enter(const std::string& waylandDisplay) {
    RuntimeVar.emplace("XDG_RUNTIME_DIR", RuntimeDir.c_str());
    DisplayVar.emplace("WAYLAND_DISPLAY", waylandDisplay.c_str());
    X11Var.emplace("DISPLAY", nullptr);
}

std::optional<TPicture> ReadPng(const fs::path& path) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    std::optional<TPicture> picture;
    // cairo reports a failed read through the surface's status, not a null pointer, so the surface
    // is destroyed on both paths.
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        TPicture p;
        p.Width = cairo_image_surface_get_width(image);
        p.Height = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        p.Pixels.resize(static_cast<std::size_t>(p.Width) * p.Height);
        // Source rows lie stride bytes apart, while the copy is packed by width. The mask drops
        // the top byte: 0xFF800000 becomes 0x800000, the value of Background.
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x)
                p.Pixels[static_cast<std::size_t>(y) * p.Width + x] =
                    reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] &
                    0xFFFFFF;
        picture = std::move(p);
    }
    cairo_surface_destroy(image);
    return picture;
}

bool AllBlack(const TPicture& picture) {
    for (const std::uint32_t p : picture.Pixels)
        if (p != 0) return false;
    // A picture without pixels does not count as black.
    return !picture.Pixels.empty();
}

// Blocks do not overlap, and an odd last row or column is left out: 5 x 5 pixels give four blocks.
int UnevenBlocks(const TPicture& picture) {
    int uneven = 0;
    for (int y = 0; y + 1 < picture.Height; y += 2)
        for (int x = 0; x + 1 < picture.Width; x += 2) {
            const std::uint32_t p = picture.At(x, y);
            if (picture.At(x + 1, y) != p || picture.At(x, y + 1) != p || picture.At(x + 1, y + 1) != p) ++uneven;
        }
    return uneven;
}

}  // namespace lumenface::wayland
