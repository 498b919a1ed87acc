// Runs the lumenface-snap binary of this build and reads back its PNG.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CairoCanvas.h"
#include "Publisher.h"
#include "Renderer.h"

namespace lumenface {
namespace {

namespace fs = std::filesystem;

// Drives the built lumenface-snap binary through a shell, the way a user would, and judges it by
// exit code, captured output and the files it leaves. The fixture gives each test a fresh
// temporary directory that holds the settings, the captured streams and the pictures, so a test
// can count what a run left there. Pictures are decoded with cairo and searched for yellow in
// cells measured with the renderer's own caption font. Bad arguments must exit with 2, and an
// output that can't be written with 1. The last tests write through links, into a device and into
// a FIFO.
struct TRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Makes one shell word of any text. A single quote can't appear inside single quotes, so each one
// closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads in binary up to end of file, so it also serves for a FIFO, where the end comes once the
// writers have closed it. A file that can't be opened gives an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Measures text in the font the renderer describes for this frame height, so the expected cells
// follow a change of font. Nothing is drawn, which is why a 1 by 1 canvas is enough.
TSize CaptionCell(std::int32_t frameHeight, const std::string& text) {
    TCairoCanvas canvas(1, 1);
    canvas.SelectObject(canvas.CreateFont(TClockBitmapRenderer::CaptionFontDesc(frameHeight)));
    return canvas.TextExtent(text);
}

// A PNG read back into 0x00RRGGBB pixels.
struct TImage {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    // The top byte of a cairo RGB24 pixel is unused, so it is masked off before any comparison.
    // The place isn't checked: x and y must lie inside the image.
    std::uint32_t At(int x, int y) const { return Pixels[y * Width + x] & 0x00FFFFFF; }
};

struct Snap : ::testing::Test {
    fs::path Dir;
    std::string Env;  // variables set for the run

    void SetUp() override {
        ASSERT_TRUE(fs::exists(LUMENFACE_SNAP_PATH)) << LUMENFACE_SNAP_PATH << " was not built";
        // mkdtemp writes the final name over the six X's, so it needs this writable string, and
        // Dir is taken only afterwards.
        std::string pattern = (fs::temp_directory_path() / "lumenface-snap-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        // Never the user's own settings, and one locale whatever the machine's.
        Env = "XDG_CONFIG_HOME=" + Quote((Dir / "config").string()) + " LC_ALL=en_US.UTF-8 ";
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Env goes in front of the command as shell assignments, so the variables reach this run and
    // not the test process. Each call overwrites the stdout and stderr files in Dir; tests that
    // count files there must allow for both.
    TRun Run(std::initializer_list<std::string> args) {
        std::string command = Env + Quote(LUMENFACE_SNAP_PATH);
        for (const std::string& a : args) command.append(" ").append(Quote(a));
        command.append(" >").append(Quote((Dir / "stdout").string())).append(" 2>").append(Quote((Dir / "stderr").string()));
        const int status = std::system(command.c_str());
        TRun run;
        // The status from system is encoded and has to be unpacked. -1 stands for a command that
        // did not exit normally, so it matches none of the expected codes.
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Out = Slurp(Dir / "stdout");
        run.Err = Slurp(Dir / "stderr");
        return run;
    }

    // On a failed read the test is marked as failed and a 0 x 0 image without pixels comes back.
    // EXPECT is used because ASSERT can't return from a function that has a value to return.
    static TImage Load(const fs::path& png) {
        TImage image;
        cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
        EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << png;
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_RGB24) << "not an opaque RGB image";
            image.Width = cairo_image_surface_get_width(surface);
            image.Height = cairo_image_surface_get_height(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            for (int y = 0; y < image.Height; ++y) {
                // The stride counts bytes and may include padding, so the row is found on the byte
                // pointer before the cast. Only Width pixels are copied, which leaves Pixels
                // packed as At expects.
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                image.Pixels.insert(image.Pixels.end(), row, row + image.Width);
            }
        }
        // Cairo hands back a surface object even on error, so it is destroyed on both paths.
        cairo_surface_destroy(surface);
        return image;
    }

    // Count of pure yellow pixels in the cell and whether every pixel there
    // is yellow at some coverage over black.
    static int YellowInCell(const TImage& image, int left, int top, int right, int bottom, bool& onlyYellow) {
        int yellow = 0;
        onlyYellow = true;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::uint32_t p = image.At(x, y);
                // Yellow at partial coverage has equal red and green and no blue: 0x808000 passes,
                // and so does black, while 0x808080 fails. Right and bottom are exclusive.
                onlyYellow = onlyYellow && (p & 0xFF) == 0 && (p >> 16) == ((p >> 8) & 0xFF);
                // Only full coverage counts, so a cell holding nothing but soft edges gives 0.
                yellow += p == 0x00FFFF00;
            }
        return yellow;
    }
};

TEST_F(Snap, CaptionIsYellowInTheLowerRightCorner) {
    const fs::path png = Dir / "frame.png";
    const TRun run = Run({"--size", "800x450", "--time", "2026-12-21 13:05:09.250", "--out", png.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string bytes = Slurp(png);
    // The signature takes 8 bytes and the IHDR chunk 25, so anything longer than 33 has a whole
    // header and the index 25 below is in range.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(static_cast<int>(bytes[25]), 2) << "colour type: RGB without alpha";
    const TImage image = Load(png);
    ASSERT_EQ(image.Width, 800);
    ASSERT_EQ(image.Height, 450);
    const TSize cell = CaptionCell(450, PublisherUrl);
    bool onlyYellow = false;
    // The cell sits 5 pixels in from the right and bottom edges. A caption 100 wide and 12 high
    // would be searched from x 695 to 794 and y 433 to 444.
    EXPECT_GT(YellowInCell(image, 800 - cell.Cx - 5, 450 - cell.Cy - 5, 800 - 5, 450 - 5, onlyYellow), 0);
    EXPECT_TRUE(onlyYellow) << "the caption's opaque cell holds only yellow on black";
    EXPECT_FALSE(fs::exists(Dir / "config")) << "the tool writes no settings";
}

TEST_F(Snap, DateAndStoredSettings) {
    // Stored settings ask for the date line; the flag turns it off again.
    fs::create_directories(Dir / "config" / "lumenface");
    // The unnamed stream is closed at the end of the statement, so the settings are on disk before
    // the first run reads them.
    std::ofstream(Dir / "config" / "lumenface" / "settings") << "DisplayDate=1\nGlow=0\n";
    const TSize caption = CaptionCell(360, PublisherUrl);
    const TSize date = CaptionCell(360, "Monday, December 21, 2026");
    // Searches the lower left corner, 5 pixels in, as wide as the expected date and as high as the
    // caption.
    const auto dateInk = [&](const fs::path& png, bool& onlyYellow) {
        return YellowInCell(Load(png), 5, 360 - caption.Cy - 5, 5 + date.Cx, 360 - 5, onlyYellow);
    };
    bool onlyYellow = false;

    const fs::path stored = Dir / "stored.png";
    ASSERT_EQ(Run({"--settings", "--size", "640x360", "--time", "2026-12-21 13:05:09", "--out", stored.string()})
                  .ExitCode, 0);
    EXPECT_GT(dateInk(stored, onlyYellow), 0);
    EXPECT_TRUE(onlyYellow);

    const fs::path overridden = Dir / "overridden.png";
    ASSERT_EQ(Run({"--settings", "--no-date", "--size", "640x360", "--time", "2026-12-21 13:05:09", "--out",
                   overridden.string()})
                  .ExitCode, 0);
    EXPECT_EQ(dateInk(overridden, onlyYellow), 0);

    const fs::path plain = Dir / "plain.png";
    // The settings file asking for the date is still in place here, so this run shows that it
    // counts only with --settings.
    ASSERT_EQ(Run({"--size", "640x360", "--time", "2026-12-21 13:05:09", "--out", plain.string()}).ExitCode, 0);
    EXPECT_EQ(dateInk(plain, onlyYellow), 0) << "without --settings the defaults apply: no date";

    const fs::path flagged = Dir / "flagged.png";
    // Env sets an English locale for the run, so the German date has to come from --locale.
    ASSERT_EQ(Run({"--date", "--locale", "de_DE", "--size", "640x360", "--time", "2026-12-21 13:05:09", "--out",
                   flagged.string()})
                  .ExitCode, 0);
    const TSize german = CaptionCell(360, "Montag, 21. Dezember 2026");
    EXPECT_GT(YellowInCell(Load(flagged), 5, 360 - caption.Cy - 5, 5 + german.Cx, 360 - 5, onlyYellow), 0);
    EXPECT_TRUE(onlyYellow);
}

TEST_F(Snap, SeveralFramesWithEveryOption) {
    const fs::path png = Dir / "trail.png";
    // Mixes both ways to give a value, --size=320x200 in one word and the others in two. Four
    // frames are asked for, yet one picture is read back.
    const TRun run = Run({"--face", "seven-segment", "--size=320x200", "--time", "2027-01-01 00:00:00.100",
                          "--glow", "100", "--afterglow", "100", "--color", "#ff8000", "--date", "--no-seconds",
                          "--frames", "4", "--out", png.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Load(png).Width, 320);
}

TEST_F(Snap, HelpAndVersionGoToStandardOutput) {
    const TRun run = Run({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("usage: lumenface-snap"), std::string::npos);
    for (const char* option : {"--version", "--time \"YYYY-MM-DD HH:MM:SS[.mmm]\"", "--out FILE.png"})
        EXPECT_NE(run.Out.find(option), std::string::npos) << option;
    EXPECT_TRUE(run.Err.empty());

    const TRun version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, std::string("lumenface-snap ") + LUMENFACE_VERSION + "\n");
    EXPECT_TRUE(version.Err.empty()) << version.Err;
}

struct TBadCase {
    std::vector<std::string> Args;
    const char* Option;  // named in the error line
};

class SnapBadInput : public Snap, public ::testing::WithParamInterface<TBadCase> {};

// Builds its own command because the arguments are put together at run time, while Run takes a
// fixed list. Standard output goes to /dev/null, so stderr is the only file the test itself adds
// to Dir.
TEST_P(SnapBadInput, ExitsWithTwoNamingTheOptionAndWritesNothing) {
    const fs::path png = Dir / "bad.png";
    std::vector<std::string> args = GetParam().Args;
    bool hasOut = false;
    for (const std::string& a : args) hasOut = hasOut || a == "--out";
    // A valid output is added so that its absence can't be the error reported. Cases about --out
    // itself are left as they are: with only --size 10x10, the missing --out is what must be
    // named.
    if (!hasOut && std::string(GetParam().Option) != "--out") {
        args.push_back("--out");
        args.push_back(png.string());
    }
    std::string joined = Env + Quote(LUMENFACE_SNAP_PATH);
    for (const std::string& a : args) joined.append(" ").append(Quote(a));
    joined.append(" >/dev/null 2>").append(Quote((Dir / "stderr").string()));
    const int status = std::system(joined.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = Slurp(Dir / "stderr");
    // One line naming the option, then where help is.
    const std::string firstLine = err.substr(0, err.find('\n'));
    // Searching backwards from position 0 can match only at the start, so 0 means that the line
    // begins with this text.
    EXPECT_EQ(firstLine.rfind("lumenface-snap: " + std::string(GetParam().Option), 0), 0u) << firstLine;
    // Without a newline, firstLine is the whole text and its size plus one lies past the end,
    // where substr would throw. The min turns that into an empty string and an ordinary failure.
    EXPECT_EQ(err.substr(std::min(err.size(), firstLine.size() + 1)),
              "Try 'lumenface-snap --help' for more information.\n")
        << err;
    EXPECT_FALSE(fs::exists(png));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(Dir)) files += entry.path().filename() != "stderr";
    EXPECT_EQ(files, 0) << "something was written";
}

// Some cases are less plain than they look: 0x100 is a width of 0 and not a hexadecimal number,
// 2026 has no February 29, and --date and --version are given values they don't take. The lone
// --glow ends up followed by the added --out, and the error must still name --glow.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SnapBadInput,
    ::testing::Values(TBadCase{{"--bogus"}, "--bogus"}, TBadCase{{"--size", "0x100"}, "--size"},
                      TBadCase{{"--size", "100x0"}, "--size"}, TBadCase{{"--size", "16385x10"}, "--size"},
                      TBadCase{{"--size", "100"}, "--size"}, TBadCase{{"--size", "-5x10"}, "--size"},
                      TBadCase{{"--time", "2026-13-01 00:00:00.000"}, "--time"},
                      TBadCase{{"--time", "2026-02-29 10:00:00"}, "--time"},
                      TBadCase{{"--time", "2026-12-21 24:00:00"}, "--time"},
                      TBadCase{{"--time", "2026-12-21 10:00:00.1234"}, "--time"},
                      TBadCase{{"--time", "yesterday"}, "--time"}, TBadCase{{"--color", "12345"}, "--color"},
                      TBadCase{{"--color", "GG0000"}, "--color"}, TBadCase{{"--glow", "101"}, "--glow"},
                      TBadCase{{"--glow", "-1"}, "--glow"}, TBadCase{{"--afterglow", "x"}, "--afterglow"},
                      TBadCase{{"--frames", "0"}, "--frames"}, TBadCase{{"--face", "round"}, "--face"},
                      TBadCase{{"--date=yes"}, "--date"}, TBadCase{{"--glow"}, "--glow"},
                      TBadCase{{"--size", "10x10"}, "--out"}, TBadCase{{"--out", "clock.jpg"}, "--out"},
                      TBadCase{{"--locale", "xx_YY"}, "--locale"}, TBadCase{{"--version=1"}, "--version"}));

TEST_F(Snap, AnUnwritablePathExitsWithOneAndLeavesNothing) {
    const TRun missing = Run({"--size", "64x64", "--out", (Dir / "no-such-dir" / "x.png").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("cannot"), std::string::npos) << missing.Err;
    EXPECT_EQ(missing.Err.find("usage:"), std::string::npos);

    // A directory in the way: the rename fails and the temporary file goes.
    fs::create_directories(Dir / "out" / "taken.png" / "inside");
    const TRun taken = Run({"--size", "64x64", "--out", (Dir / "out" / "taken.png").string()});
    EXPECT_EQ(taken.ExitCode, 1);
    int files = 0;
    // The pictures go to a subdirectory, so the captured streams aren't counted. The directory
    // taken.png isn't either, which leaves only stray files.
    for (const auto& entry : fs::directory_iterator(Dir / "out")) files += !entry.is_directory();
    EXPECT_EQ(files, 0) << "a partial file was left behind";
}

TEST_F(Snap, AnExistingPictureIsReplacedWhole) {
    const fs::path png = Dir / "frame.png";
    std::ofstream(png) << "old contents";
    ASSERT_EQ(Run({"--size", "64x48", "--out", png.string()}).ExitCode, 0);
    EXPECT_EQ(Load(png).Height, 48);
    EXPECT_EQ((fs::status(png).permissions() & fs::perms::owner_read), fs::perms::owner_read);
}

// The width and height in a PNG's header, or 0 x 0 when it is not one.
TSize PngSize(const std::string& bytes) {
    static const std::string Signature("\x89PNG\r\n\x1a\n", 8);
    // Width and height end at byte 24: 8 of signature, 4 of chunk length, 4 of chunk type, then 4
    // for each number.
    if (bytes.size() < 24 || bytes.compare(0, 8, Signature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto be32 = [&](std::size_t at) {
        std::int32_t v = 0;
        // PNG numbers have the high byte first: 00 00 01 40 gives 1 * 256 + 64 = 320. Without the
        // cast, a byte of 0x80 or more could be sign-extended and spoil the bits above it.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST_F(Snap, ALinkIsFollowedAndItsTargetReplacedWhole) {
    const fs::path target = Dir / "pictures" / "frame.png";
    fs::create_directories(target.parent_path());
    std::ofstream(target) << "old contents";
    // A relative link is resolved from the directory that holds it, not from the working
    // directory, so this one leads to the same file as target.
    fs::create_symlink("pictures/frame.png", Dir / "link.png");
    fs::create_symlink(Dir / "pictures" / "new.png", Dir / "dangling.png");  // names a file to be made
    for (const char* link : {"link.png", "dangling.png"}) {
        ASSERT_EQ(Run({"--size", "40x30", "--out", (Dir / link).string()}).ExitCode, 0) << link;
        EXPECT_TRUE(fs::is_symlink(Dir / link)) << link << " was replaced";
        // canonical follows the link to the real file and throws if there is none, so the dangling
        // link passes only once its target has been made.
        EXPECT_EQ(Load(fs::canonical(Dir / link)).Height, 30) << link;
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

// A target that is neither a regular file nor missing is written into and
// keeps its type.
TEST_F(Snap, ADeviceOrAFifoIsWrittenIntoAndStaysWhatItIs) {
    // A null device of its own (1, 3), so the machine's /dev/null is never at stake.
    const fs::path device = Dir / "null";
    // Making a device node usually needs elevated privileges; where they are lacking, the test
    // stops here with the system's reason.
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
    const TRun toDevice = Run({"--size", "40x30", "--out", device.string()});
    EXPECT_EQ(toDevice.ExitCode, 0) << toDevice.Err;
    EXPECT_TRUE(fs::is_character_file(device));

    const fs::path fifo = Dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::atomic<bool> read{false};
    // Opening a FIFO blocks until the other end is opened too, and Run blocks this thread until
    // the binary is done, so the reader needs a thread of its own, started first.
    std::thread reader([&] {
        received = Slurp(fifo);
        read = true;
    });
    const TRun toFifo = Run({"--size", "40x30", "--out", fifo.string()});
    // A run that did not open the FIFO leaves the reader waiting for a
    // writer: one that opens and closes it lets the reader go.
    while (!read) {
        // With O_NONBLOCK the open fails at once when no reader has the FIFO open, where a plain
        // open would hang if the reader had just finished.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // received belongs to the reader thread until the join, so it is looked at only after it. If
    // the run wrote nothing, it is empty and the size below comes out as 0 x 0.
    reader.join();
    EXPECT_EQ(toFifo.ExitCode, 0) << toFifo.Err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    const TSize size = PngSize(received);
    EXPECT_EQ(size.Cx, 40);
    EXPECT_EQ(size.Cy, 30);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(Dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 2) << "only the run's stdout and stderr";
}

}  // namespace
}  // namespace lumenface
