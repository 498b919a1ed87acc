/*
 * Runs the settings store against real files in a temporary directory: what it parses, writes,
 * reports and leaves behind when something fails. Most tests put raw bytes in place or save
 * through a store, then read back with a newly made store, so the result has to come from the
 * disk. The parameterised fixtures add tables of file contents to the same directory fixture.
 * Tests that change resource limits, a signal handler or the environment affect the whole process,
 * so they put the old state back before later checks rely on it.
 */
#include "FileStore.h"

#include <gtest/gtest.h>

#include "ScopedEnv.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lumenface {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
struct TStoreDir : ::testing::Test {
    fs::path Dir;
    std::string File;
    // The parent directory of File is deliberately not made here, so a save has to create it.
    // mkdtemp rewrites the X's in place and needs a writable buffer; Dir takes the path only once
    // the directory exists.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumenface-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        File = (Dir / "lumenface" / "settings").string();
    }
    // remove_all does not follow symbolic links, so a link a test put in place of the file goes
    // while its target stays.
    void TearDown() override { fs::remove_all(Dir); }

    // Binary mode keeps CR LF and NUL bytes as given. The stream is a temporary, closed at the end
    // of its statement, so the text is in the file before a test loads it.
    void Write(const std::string& text) {
        fs::create_directories(fs::path(File).parent_path());
        std::ofstream(File, std::ios::binary) << text;
    }
    std::string Read() const {
        std::ifstream in(File, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::ostringstream Reports;  // what reading wrote on its diagnostics stream
    // A new store for each call, sharing only the path with the store that saved. Reports gathers
    // the messages of every call within one test.
    TClockSettings Load() {
        TFileSettingsStore store(File, &Reports);
        TClockSettings settings{};
        LoadSettings(store, settings);
        return settings;
    }
    // Counts what is not a directory beside the settings file, and the file itself: 1 after a
    // clean save, 2 with a leftover temporary file. The directory must exist, or the iterator
    // throws.
    int FilesInDirectory() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(File).parent_path())) n += !entry.is_directory();
        return n;
    }
};

// Starts from the defaults so that a case names only the fields that differ. The parameter is a
// plain function pointer, so a lambda passed here cannot capture.
TClockSettings With(void (*change)(TClockSettings&)) {
    TClockSettings s = DefaultSettings();
    change(s);
    return s;
}

// Taking the array by reference keeps its length; a const char* would end at the first NUL. N
// counts the terminator, so a literal of 7 characters has N = 8 and gives 7 bytes.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);  // NUL bytes included
}

struct TLoadCase {
    // Also becomes the test's name suffix, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* Name;
    std::optional<std::string> File;  // nullopt: no file
    TClockSettings Expected;
};

// GoogleTest prints a parameter through this operator; the name is easier to read in a failure
// than the raw contents.
std::ostream& operator<<(std::ostream& out, const TLoadCase& c) { return out << c.Name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base next
// to the one from TStoreDir.
struct FileStoreLoad : TStoreDir, ::testing::WithParamInterface<TLoadCase> {};

TEST_P(FileStoreLoad, GivesTheStoredValuesAndDefaultsForTheRest) {
    const TLoadCase& p = GetParam();
    if (p.File) Write(*p.File);
    EXPECT_EQ(Load(), p.Expected);
}

// NoFile spells the default numbers out, so a changed default fails there while the other cases
// follow DefaultSettings(). A number must parse whole and fit 32 bits: Color=4294967295 is taken
// and 4294967296 is not, and Afterglow=-2147483649 lies one below the smallest int. Range is not
// checked, so Glow=250 passes. Hex colours are written red first but stored with red in the low
// byte: #00B0FF becomes 0xFFB000, which is 16756736 in decimal.
INSTANTIATE_TEST_SUITE_P(
    Contents, FileStoreLoad,
    ::testing::Values(
        TLoadCase{"NoFile", std::nullopt, TClockSettings{0, false, true, 25, 0, 65280}},
        TLoadCase{"Empty", "", DefaultSettings()},
        TLoadCase{"OnlyGlow80", "Glow=80\n", With([](TClockSettings& s) { s.Glow = 80; })},
        TLoadCase{"DisplayDate2", "DisplayDate=2\n", With([](TClockSettings& s) { s.DisplayDate = true; })},
        TLoadCase{"OutOfRangePassedThrough", "FaceKind=5\nGlow=250\n",
                  With([](TClockSettings& s) { s.FaceKind = 5, s.Glow = 250; })},
        TLoadCase{"AllSix", "FaceKind=2\nDisplayDate=1\nDisplaySeconds=0\nGlow=0\nAfterglow=60\nColor=255\n",
                  TClockSettings{2, true, false, 0, 60, 255}},
        TLoadCase{"GarbledLinesTakeDefaults",
                  "FaceKind=abc\nGlow=12x\nColor=4294967296\nAfterglow=7\nnonsense\n=5\nDisplaySeconds\n",
                  With([](TClockSettings& s) { s.Afterglow = 7; })},
        TLoadCase{"BlanksCrLfAndComments", "# written by hand\r\n\r\n  Glow = 40 \r\nColor=4294967295\r\n",
                  With([](TClockSettings& s) { s.Glow = 40, s.Color = 0xFFFFFFFF; })},
        TLoadCase{"NegativeHandEdited", "Glow=-3\nAfterglow=-2147483649\n",
                  With([](TClockSettings& s) { s.Glow = -3; })},
        TLoadCase{"LastLineWins", "Glow=10\nGlow=20\n", With([](TClockSettings& s) { s.Glow = 20; })},
        TLoadCase{"BinaryGarbage", Bytes("\0\xff\x01Glow\0=3\n\xc3\x28=1\nFaceKind=1"),
                  With([](TClockSettings& s) { s.FaceKind = 1; })},
        TLoadCase{"NamesAreCaseSensitive", "glow=70\n", DefaultSettings()},
        TLoadCase{"ColorAsHexRedGreenBlue", "Color=#00B0FF\n", With([](TClockSettings& s) { s.Color = 0xFFB000; })},
        TLoadCase{"ColorHexInLowerCase", "Color = #1a2b3c \n", With([](TClockSettings& s) { s.Color = 0x3C2B1A; })},
        TLoadCase{"ColorHexOfWrongLength", "Color=#00B0F\nColor=#00B0FF0\n", DefaultSettings()},
        TLoadCase{"ColorHexWithoutHash", "Color=00B0FF\n", DefaultSettings()},
        TLoadCase{"ColorWithCPrefixIsNotRead", "Color=0x00B0FF\n", DefaultSettings()},
        TLoadCase{"HexOnlyForColor", "Glow=#000010\n", DefaultSettings()},
        TLoadCase{"ColorDecimalStillRead", "Color=16756736\n", With([](TClockSettings& s) { s.Color = 0xFFB000; })}),
    [](const ::testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.Name); });

TEST_F(TStoreDir, SaveWritesTheSixValuesInOrderAndLoadsThemBack) {
    TFileSettingsStore store(File);  // the directory does not exist yet
    const TClockSettings settings{1, true, false, 100, 33, 0x00123456};
    SaveSettings(store, settings);
    // Color is written in decimal whatever form it was given in: 0x00123456 is 1193046.
    EXPECT_EQ(Read(), "FaceKind=1\nDisplayDate=1\nDisplaySeconds=0\nGlow=100\nAfterglow=33\nColor=1193046\n");
    EXPECT_EQ(Load(), settings);
    EXPECT_EQ(FilesInDirectory(), 1) << "a temporary file was left behind";
    // The mask leaves the owner's bits out of the comparison; no permission may remain for group
    // or others.
    EXPECT_EQ(fs::status(File).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// Loading turns any nonzero number into true, and a bool can only be written as 0 or 1, so the 2
// is normalised by one load and save.
TEST_F(TStoreDir, DisplayDateTwoIsSavedAsOne) {
    Write("DisplayDate=2\n");
    TFileSettingsStore store(File);
    TClockSettings settings{};
    LoadSettings(store, settings);
    SaveSettings(store, settings);
    EXPECT_NE(Read().find("DisplayDate=1\n"), std::string::npos) << Read();
}

TEST_F(TStoreDir, NegativeValuesSurviveARoundTrip) {
    TFileSettingsStore store(File);
    // 0xFF000000 is above the largest signed 32-bit number, so the colour must be written and read
    // as unsigned while the other numbers keep their sign.
    const TClockSettings settings{-1, false, true, -5, -100, 0xFF000000};
    SaveSettings(store, settings);
    EXPECT_EQ(Load(), settings);
}

// A save has to take over the old lines it does not set: Extra stays, while Glow=1 is replaced by
// the default.
TEST_F(TStoreDir, OtherValuesInTheFileAreKept) {
    Write("Extra=9\nGlow=1\n");
    TFileSettingsStore store(File);
    SaveSettings(store, DefaultSettings());
    EXPECT_NE(Read().find("Extra=9\n"), std::string::npos) << Read();
    EXPECT_EQ(Load(), DefaultSettings());
}

TEST_F(TStoreDir, AFailedCreateLeavesTheOldValues) {
    const TClockSettings old{2, true, true, 50, 10, 255};
    TFileSettingsStore store(File);
    SaveSettings(store, old);
    {
        // No file descriptor left: the temporary file cannot be created.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        // dup returns the lowest free descriptor, so every number below it is in use. It needs
        // descriptor 0 to be open.
        int lowest = ::dup(0);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit tight = saved;
        // The limit is one above the highest number allowed. With 0 to 4 in use, lowest is 5 and a
        // limit of 5 leaves none to open, while those already open keep working. Only the soft
        // limit changes, so it can be raised again afterwards.
        tight.rlim_cur = static_cast<rlim_t>(lowest);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        const bool opened = store.OpenForWrite() != nullptr;
        // Without a writer the save must simply do nothing; an exception here would skip the line
        // that restores the limit.
        SaveSettings(store, DefaultSettings());
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        // Checked only now, with descriptors available again, so that a failure can be reported
        // normally.
        EXPECT_FALSE(opened);
    }
    EXPECT_EQ(Load(), old);
    EXPECT_EQ(FilesInDirectory(), 1);
}

TEST_F(TStoreDir, AnInterruptedWriteLeavesTheOldFileWhole) {
    const TClockSettings old{1, false, true, 70, 0, 65280};
    TFileSettingsStore store(File);
    SaveSettings(store, old);
    const std::string before = Read();
    {
        // The file size limit stops the write of the new contents part-way.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit tight = saved;
        // Ten bytes are fewer than the first line alone: "FaceKind=2\n" has eleven.
        tight.rlim_cur = 10;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        SaveSettings(store, TClockSettings{2, true, false, 1, 2, 3});
        // The limit covers every file the process writes, including redirected test output, so it
        // goes before any check. The signal handler comes back after it, so no write meets the
        // limit with the default action in force.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, previousHandler);
    }
    EXPECT_EQ(Read(), before);
    EXPECT_EQ(Load(), old);
    EXPECT_EQ(FilesInDirectory(), 1) << "the partial temporary file was left behind";
}

// "plain" is a regular file, so no directory can be created below it. Callers get a null writer,
// and loading from such a path still gives the defaults.
TEST_F(TStoreDir, ADirectoryThatCannotBeMadeGivesNoWriter) {
    std::ofstream(Dir / "plain") << "x";
    TFileSettingsStore store((Dir / "plain" / "lumenface" / "settings").string());
    EXPECT_EQ(store.OpenForWrite(), nullptr);
    TClockSettings settings{};
    LoadSettings(store, settings);
    EXPECT_EQ(settings, DefaultSettings());
}

TEST_F(TStoreDir, ASettingsPathThatIsADirectoryReadsAsDefaults) {
    fs::create_directories(File);
    EXPECT_EQ(Load(), DefaultSettings());
    TFileSettingsStore store(File);
    SaveSettings(store, TClockSettings{1, true, true, 1, 1, 1});  // rename over a directory fails
    EXPECT_TRUE(fs::is_directory(File));
    // The directory at File is not counted, so 0 means that the temporary file was removed after
    // the failed rename.
    EXPECT_EQ(FilesInDirectory(), 0);
}

TEST_F(TStoreDir, AReaderNeverSeesAHalfWrittenFile) {
    // Every saved record holds one number in all fields; a torn file would
    // mix numbers or fall back to defaults.
    const auto record = [](int i) {
        // The two flags carry the parity of the number: 1001 gives {1001, true, false, 1001, 1001,
        // 1001}.
        return TClockSettings{i, i % 2 == 1, i % 2 == 0, i, i, static_cast<COLORREF>(i)};
    };
    TFileSettingsStore store(File);
    // There must be a complete file before the reader starts; a missing one would load as defaults
    // and count as torn.
    SaveSettings(store, record(1000));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        TFileSettingsStore readStore(File);
        while (!done) {
            TClockSettings s{};
            LoadSettings(readStore, s);
            // The record is rebuilt from FaceKind alone and compared whole, so one field from
            // another save shows up. The bound of 1000 catches defaults, whose FaceKind is 0.
            if (!(s == record(s.FaceKind)) || s.FaceKind < 1000) ++torn;
            ++reads;
        }
    });
    for (int i = 1001; i < 1300; ++i) SaveSettings(store, record(i));
    while (reads < 50) std::this_thread::yield();
    // By now at least 50 reads have been counted, so a result of no torn files does not come from
    // a reader that never got to run.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(Load(), record(1299));
    EXPECT_EQ(FilesInDirectory(), 1);
}

// Runs call on a thread and reports whether it returned within a generous
// bound. One still blocked then in opening the FIFO at fifo is let go by a
// writer that opens and closes it, so the test ends either way.
bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        call();
        done.set_value();
    });
    // Kept before the loop below starts letting the call go, so a call that needed that help still
    // counts as blocked.
    const bool returned = finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Opening a FIFO for writing with O_NONBLOCK fails at once if nobody is opening or reading
        // it, which is why a negative fd is just retried. When it succeeds, the blocked open
        // returns and the close gives that reader end of file. The loop repeats because the call
        // may open the FIFO again.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    // The worker uses locals and the caller's variables by reference, so it must have ended before
    // this function returns.
    worker.join();
    return returned;
}

TEST_F(TStoreDir, AFifoInPlaceOfTheFileReadsAsDefaultsWithoutWaiting) {
    fs::create_directories(fs::path(File).parent_path());
    ASSERT_EQ(::mkfifo(File.c_str(), 0600), 0);
    TClockSettings settings{};
    EXPECT_TRUE(ReturnsWithoutAWriter(File, [&] { settings = Load(); }));
    EXPECT_EQ(settings, DefaultSettings());
}

// A save also reads the old file to keep its other values, and a plain open of a FIFO for reading
// would wait for a writer. The rename then puts a regular file in the FIFO's place.
TEST_F(TStoreDir, ASaveOverAFifoDoesNotWaitAndLeavesOnlyTheNewFile) {
    fs::create_directories(fs::path(File).parent_path());
    ASSERT_EQ(::mkfifo(File.c_str(), 0600), 0);
    const TClockSettings saved{2, true, false, 30, 40, 255};
    EXPECT_TRUE(ReturnsWithoutAWriter(File, [&] {
        TFileSettingsStore store(File);
        SaveSettings(store, saved);
    }));
    EXPECT_TRUE(fs::is_regular_file(File));
    EXPECT_EQ(Load(), saved);
    EXPECT_EQ(FilesInDirectory(), 1) << "a temporary file was left behind";
}

// A store reading until end of file would never finish here, and this test has no time bound of
// its own.
TEST_F(TStoreDir, ADeviceInPlaceOfTheFileReadsAsDefaults) {
    fs::create_directories(fs::path(File).parent_path());
    fs::create_symlink("/dev/zero", File);  // endless zero bytes, not a regular file
    EXPECT_EQ(Load(), DefaultSettings());
}

struct TReportCase {
    const char* Name;
    std::string File;
    std::string Expected;  // with FILE for the settings file's path
};

std::ostream& operator<<(std::ostream& out, const TReportCase& c) { return out << c.Name; }

struct FileStoreReport : TStoreDir, ::testing::WithParamInterface<TReportCase> {};

TEST_P(FileStoreReport, NamesEachUnreadableLineByItsNumber) {
    Write(GetParam().File);
    Load();
    std::string expected = GetParam().Expected;
    // The directory's name differs on each run, so the table cannot hold the path; every reported
    // line has its own FILE to fill in.
    for (std::size_t at; (at = expected.find("FILE")) != std::string::npos;) expected.replace(at, 4, File);
    EXPECT_EQ(Reports.str(), expected);
}

// Blank and comment lines count towards the line number, and a well-formed line with an unknown
// name is not reported. A quote stops after 60 bytes: "Glow=" and 55 of the 70 nines. Control
// bytes appear as \xNN, and so does the backslash, so that real ones cannot be mistaken for
// escapes. "Glow=x\n" has 7 bytes, so 64 * 1024 - 7 more make exactly 64 KiB, the largest size
// still read.
INSTANTIATE_TEST_SUITE_P(
    Lines, FileStoreReport,
    ::testing::Values(
        TReportCase{"ReadableFileSaysNothing", "# mine\n\n Glow = 3 \r\nColor=#00FF00\nExtra=1\n", ""},
        TReportCase{"BadValuesAndGarbledLines",
                    "Glow=12x\n\nColor=0x00B0FF\r\n# fine\nnonsense\n=5\nFace Kind=1\nAfterglow=7",
                    "FILE:1: cannot read 'Glow=12x'; the line is ignored\n"
                    "FILE:3: cannot read 'Color=0x00B0FF'; the line is ignored\n"
                    "FILE:5: cannot read 'nonsense'; the line is ignored\n"
                    "FILE:6: cannot read '=5'; the line is ignored\n"
                    "FILE:7: cannot read 'Face Kind=1'; the line is ignored\n"},
        TReportCase{"LastLineWithoutNewline", "Glow=1\nGlow=", "FILE:2: cannot read 'Glow='; the line is ignored\n"},
        TReportCase{"ControlBytesAndLongLinesQuotedSafely",
                    Bytes("G\0\x1b\\=1\n") + "Glow=" + std::string(70, '9') + "\n",
                    "FILE:1: cannot read 'G\\x00\\x1b\\x5c=1'; the line is ignored\n"
                    "FILE:2: cannot read 'Glow=" + std::string(55, '9') + "'...; the line is ignored\n"},
        TReportCase{"OverSixtyFourKiB", "Glow=1\n" + std::string(64 * 1024, '#'),
                    "FILE: larger than 64 KiB, not read; the defaults are used\n"},
        TReportCase{"ExactlySixtyFourKiBIsRead", "Glow=x\n" + std::string(64 * 1024 - 7, '#'),
                    "FILE:1: cannot read 'Glow=x'; the line is ignored\n"}),
    [](const ::testing::TestParamInfo<TReportCase>& info) { return std::string(info.param.Name); });

// Glow=1 stands at the very start, so a store that read only the first 64 KiB would show it
// instead of the default.
TEST_F(TStoreDir, AFileOverSixtyFourKiBGivesTheDefaults) {
    Write("Glow=1\n" + std::string(64 * 1024, '#'));
    EXPECT_EQ(Load(), DefaultSettings());
}

TEST_F(TStoreDir, SavingReportsNothingAndKeepsUnsetValuesAsWritten) {
    Write("Color = #00B0FF \nGlow=1x\nExtra=0009\nGlow=4\n");
    std::ostringstream reports;
    TFileSettingsStore store(File, &reports);
    // No separate commit follows: the new contents must be in place once this statement ends.
    store.OpenForWrite()->Set("Glow", 40);
    // Both Glow lines, the unreadable one and the later 4, give way to a single new line at the
    // top. The others keep their spelling, so 0009 is not shortened to 9; only the blank at the
    // end of the Color line is dropped.
    EXPECT_EQ(Read(), "Glow=40\nColor = #00B0FF\nExtra=0009\n");
    EXPECT_EQ(reports.str(), "") << "a save must not report the old file's lines";
    EXPECT_EQ(Load().Color, 0xFFB000u);
}

// Sets or clears an environment variable for one scope.
TEST(FileStorePath, FollowsXdgConfigHomeThenHome) {
    {
        const TScopedEnv xdg("XDG_CONFIG_HOME", "/x/config"), home("HOME", "/home/u");
        EXPECT_EQ(TFileSettingsStore::DefaultPath(), "/x/config/lumenface/settings");
        EXPECT_EQ(TFileSettingsStore().Path(), "/x/config/lumenface/settings");
    }
    {
        // An empty variable counts as unset, so the path falls back to .config under HOME.
        const TScopedEnv xdg("XDG_CONFIG_HOME", ""), home("HOME", "/home/u");
        EXPECT_EQ(TFileSettingsStore::DefaultPath(), "/home/u/.config/lumenface/settings");
    }
    {
        // A relative XDG_CONFIG_HOME is ignored too; otherwise the file's place would depend on
        // the working directory.
        const TScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir"), home("HOME", "/home/u");
        EXPECT_EQ(TFileSettingsStore::DefaultPath(), "/home/u/.config/lumenface/settings");
    }
}

}  // namespace
}  // namespace lumenface
