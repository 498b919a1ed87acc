/*
 * Starts a D-Bus daemon and a virtual KWin of the test's own, and takes pictures of what KWin
 * shows. Start brings up the bus, then the test's connection, then KWin, in that order: KWin is
 * given the bus address, and it counts as ready only when a first picture has come back over the
 * connection. For a picture, Capture hands KWin the write end of a pipe over the bus, and ReadRaw
 * turns the bytes from the other end into a TPicture. A failed start leaves its reason in Failure,
 * with the output of both processes added; a failed picture is just an empty optional.
 */
#include "KWinSession.h"

#include <unistd.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace lumenface::wayland {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The session bus: the session's user owns it, and the test (root, when
// the tests run as root) may call on it too.
void WriteBusConfig(const fs::path& file, const fs::path& socket) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the bus daemon is launched to read it.
    std::ofstream(file) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:path="
                        << socket.string()
                        << "</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow user=\"root\"/>\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";
}

// The picture KWin wrote into the pipe: 32-bit pixels (QImage's RGB32,
// ARGB32 or its premultiplied form, all 0xAARRGGBB words), rows `stride`
// bytes apart.
std::optional<TPicture> ReadRaw(int fd, GVariant* metadata) {
    std::uint32_t width = 0, height = 0, stride = 0, format = 0;
    // A lookup fails both when the key is absent and when its value is not a 32-bit unsigned
    // integer.
    if (!g_variant_lookup(metadata, "width", "u", &width) || !g_variant_lookup(metadata, "height", "u", &height) ||
        !g_variant_lookup(metadata, "stride", "u", &stride) || !g_variant_lookup(metadata, "format", "u", &format))
        return std::nullopt;
    // A row must have room for its pixels, 4 bytes each: 1920 pixels need a stride of at least
    // 7680.
    if (format < 4 || format > 6 || stride < width * 4) return std::nullopt;
    std::string bytes;
    char chunk[1 << 16];
    // Reads until end of file, which comes only once every write end of the pipe is closed. A read
    // error ends the loop too; the size check below then turns away a picture cut short.
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
    if (bytes.size() < static_cast<std::size_t>(stride) * height) return std::nullopt;
    TPicture picture;
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.Pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t p = 0;
            // Rows are found by stride, not width, so padding at their ends is skipped. memcpy
            // avoids reading a 32-bit word through a char pointer.
            std::memcpy(&p, bytes.data() + static_cast<std::size_t>(y) * stride + x * 4, 4);
            // The top byte is dropped so that pixels compare by colour alone: 0xFF102030 becomes
            // 0x102030.
            picture.Pixels[static_cast<std::size_t>(y) * width + x] = p & 0xFFFFFF;
        }
    return picture;
}

}  // namespace

TKWinSession::TKWinSession(int width, int height, double scale) : TPrivateSession("lumenface-kwin") {
    if (!Failure.empty()) return;
    // Start can return false without a reason of its own when KWin does not come up, so a general
    // one is filled in here.
    if (!Start(width, height, scale) && Failure.empty()) Failure = "KWin did not start";
    if (!Failure.empty()) Failure += "\n" + Log();
}

bool TKWinSession::Start(int width, int height, double scale) {
    // A copy of the program: the packaged one carries a file capability
    // (cap_sys_resource), which a container that does not grant it refuses
    // to run; the copy carries none, and KWin needs none of it.
    const fs::path program = Dir / "kwin_wayland";
    std::error_code error;
    // copy_file keeps the mode bits, so the copy can be executed, but not the extended attributes,
    // where Linux stores file capabilities.
    if (!fs::copy_file("/usr/bin/kwin_wayland", program, error)) {
        Failure = "cannot copy /usr/bin/kwin_wayland (is kwin-wayland installed?): " + error.message();
        return false;
    }
    const fs::path socket = Runtime() / "bus";
    WriteBusConfig(Dir / "bus.conf", socket);
    BusAddress = "unix:path=" + socket.string();
    if (!Launch(Bus, {}, {"dbus-daemon", "--config-file=" + (Dir / "bus.conf").string(), "--nofork"}, socket)) {
        Failure = "the session bus did not start: " + Bus->Output();
        return false;
    }
    std::ostringstream size;
    // A stream writes 1.5 as "1.5" and 1 as "1", where std::to_string would give "1.500000".
    size << scale;
    GError* failure = nullptr;
    // Made before KWin starts, because the readiness check below calls Shot, which needs it. The
    // message bus flag makes GIO register with the daemon, without which calls to a named service
    // are not possible.
    Connection = g_dbus_connection_new_for_address_sync(
        BusAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    if (!Connection) {
        Failure = std::string("cannot reach the session bus: ") + failure->message;
        g_error_free(failure);
        return false;
    }
    // Ready once its display is there and it shows its output.
    if (!Launch(KWin, {"DBUS_SESSION_BUS_ADDRESS=" + BusAddress, "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"},
                {program.string(), "--virtual", "--width", std::to_string(width), "--height", std::to_string(height),
                 "--scale", size.str(), "--socket", "wayland-1", "--no-lockscreen", "--no-global-shortcuts",
                 "--no-kactivities"},
                Runtime() / "wayland-1", [&] { return Shot().has_value(); }))
        return false;
    Enter("wayland-1");
    return true;
}

TKWinSession::~TKWinSession() {
    // Users go before what they use: the test's connection and KWin first, the bus last. After a
    // start that failed midway some of these are empty, which the check and reset allow for.
    if (Connection) g_object_unref(Connection);
    KWin.reset();
    Bus.reset();
}

std::optional<TPicture> TKWinSession::Capture(const char* method, bool onScreen) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);  // takes the write end
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    // Asks for device pixels: an output of 1280 x 720 at scale 1.5 gives 1920 x 1080.
    g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
    if (!onScreen) g_variant_builder_add(&options, "{sv}", "include-decoration", g_variant_new_boolean(FALSE));
    // The 0 is an index into the descriptor list, not a descriptor. g_variant_new uses up the
    // builder, and the call takes over the floating arguments, so neither is freed here.
    GVariant* arguments = onScreen ? g_variant_new("(sa{sv}h)", Output, &options, 0)
                                   : g_variant_new("(a{sv}h)", &options, 0);
    // Waits at most 30 seconds. No error is asked for: any failure is a null reply and so an empty
    // picture, which lets the readiness check simply try again.
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        Connection, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", method, arguments,
        G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 30000, list, nullptr, nullptr, nullptr);
    g_object_unref(list);  // closes our write end: the read ends where KWin's does
    std::optional<TPicture> picture;
    if (reply) {
        GVariant* metadata = g_variant_get_child_value(reply, 0);
        picture = ReadRaw(fds[0], metadata);
        g_variant_unref(metadata);
        g_variant_unref(reply);
    }
    ::close(fds[0]);
    return picture;
}

std::optional<TPicture> TKWinSession::Shot() { return Capture("CaptureScreen", true); }

std::optional<TPicture> TKWinSession::ActiveWindowShot() { return Capture("CaptureActiveWindow", false); }

// A process not yet launched adds nothing, so the constructor can call this after a start that
// stopped at any step.
std::string TKWinSession::Log() { return (Bus ? Bus->Output() : "") + (KWin ? KWin->Output() : ""); }

}  // namespace lumenface::wayland
