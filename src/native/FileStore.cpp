#include "FileStore.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SettingsFileFormat.h"

namespace lumenface {
namespace {

// A settings file is a handful of short lines; anything far larger is not one.
constexpr off_t MaxFileSize = 64 * 1024;
// The longest part of an unreadable line that a report quotes.
constexpr std::size_t MaxQuoted = 60;

// A line as a report shows it: bytes outside printable ASCII as \xNN, cut
// after MaxQuoted bytes.
std::string Quoted(std::string_view line) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out = "'";
    for (const char c : line.substr(0, MaxQuoted)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        }
    }
    return out + (line.size() > MaxQuoted ? "'..." : "'");
}

enum class TRead { Done, Unreadable, TooLarge };

// The whole file; Unreadable when it is missing, not a regular file or cannot
// be read. Opened without blocking, so that a FIFO or a device in its place
// is turned down by its type instead of waiting for a writer.
TRead ReadFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return TRead::Unreadable;
    struct stat info {};
    TRead result = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? TRead::Done : TRead::Unreadable;
    if (result == TRead::Done && info.st_size > MaxFileSize) result = TRead::TooLarge;
    text.clear();
    char buffer[4096];
    while (result == TRead::Done) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = TRead::Unreadable;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > static_cast<std::size_t>(MaxFileSize)) result = TRead::TooLarge;
    }
    ::close(fd);
    return result;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p, private to the user.
bool MakeDirectories(const std::string& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = DirectoryOf(dir);
    if (parent != dir && !MakeDirectories(parent)) return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

class TFileReader : public TSettingsReader {
public:
    explicit TFileReader(const TSettingsLines& lines) {
        for (const TSettingsLine& line : lines) Values.emplace(line.Name, line.Value);
    }
    bool Query(const char* name, std::uint32_t& value) override {
        const auto it = Values.find(name);
        if (it == Values.end()) return false;
        value = it->second;
        return true;
    }

private:
    std::unordered_map<std::string, std::uint32_t> Values;
};

// A temporary file created beside the settings file: closed and removed
// when destroyed, unless Keep was called once it took the file's place.
class TTempFile {
public:
    explicit TTempFile(const std::string& target) : Path(target + ".XXXXXX") {
        Fd = ::mkostemp(Path.data(), O_CLOEXEC);
        Owned = Fd >= 0;
    }
    ~TTempFile() {
        if (Fd >= 0) ::close(Fd);
        if (Owned) ::unlink(Path.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    bool Created() const { return Owned; }
    // Closes it, reporting whether everything written reached it.
    bool Close() {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0;
    }
    void Keep() { Owned = false; }

    std::string Path;
    int Fd = -1;

private:
    bool Owned = false;
};

class TFileWriter : public TSettingsWriter {
public:
    TFileWriter(std::string path, std::unique_ptr<TTempFile> temp)
        : Path(std::move(path)), Temp(std::move(temp)) {}

    // A save that fails, or throws, leaves the old file and removes the
    // temporary one (through Temp).
    ~TFileWriter() override {
        try {
            if (Commit()) Temp->Keep();
        } catch (...) {
        }
    }

    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    void Set(const char* name, std::uint32_t value) override {
        if (!ValidSettingName(name)) return;
        for (auto& entry : Entries)
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        Entries.emplace_back(name, value);
    }

private:
    // The values set, in their order, then the other values the file held,
    // each in the line that gave it; synced to disk before it replaces the
    // old file.
    bool Commit() {
        std::string old;
        TSettingsLines kept;
        if (ReadFile(Path, old) == TRead::Done) kept = ParseSettingsFile(old);
        std::string text;
        for (const auto& [name, value] : Entries) text += SettingsFileLine(name, value) + "\n";
        for (const TSettingsLine& line : kept) {
            bool set = false;
            for (const auto& entry : Entries) set = set || entry.first == line.Name;
            if (!set) text += line.Text + "\n";
        }
        if (!WriteAll(Temp->Fd, text) || ::fsync(Temp->Fd) != 0) return false;
        if (!Temp->Close()) return false;
        if (::rename(Temp->Path.c_str(), Path.c_str()) != 0) return false;
        // The rename itself reaches the disk with the directory.
        const int dir = ::open(DirectoryOf(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }

    std::string Path;
    std::unique_ptr<TTempFile> Temp;
    std::vector<std::pair<std::string, std::uint32_t>> Entries;
};

}  // namespace

TFileSettingsStore::TFileSettingsStore() : FilePath(DefaultPath()) {}

TFileSettingsStore::TFileSettingsStore(std::string path, std::ostream* diagnostics)
    : FilePath(std::move(path)), Diagnostics(diagnostics) {}

std::string TFileSettingsStore::DefaultPath() {
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    return base + "/lumenface/settings";
}

std::unique_ptr<TSettingsReader> TFileSettingsStore::OpenForRead() {
    std::string text;
    if (FilePath.empty()) return nullptr;
    const TRead read = ReadFile(FilePath, text);
    if (read == TRead::TooLarge && Diagnostics)
        *Diagnostics << FilePath << ": larger than 64 KiB, not read; the defaults are used\n";
    if (read != TRead::Done) return nullptr;
    TUnreadableLine report;
    if (Diagnostics)
        report = [this](int number, std::string_view line) {
            *Diagnostics << FilePath << ":" << number << ": cannot read " << Quoted(line)
                         << "; the line is ignored\n";
        };
    return std::make_unique<TFileReader>(ParseSettingsFile(text, report));
}

std::unique_ptr<TSettingsWriter> TFileSettingsStore::OpenForWrite() {
    if (FilePath.empty() || FilePath.back() == '/') return nullptr;
    if (!MakeDirectories(DirectoryOf(FilePath))) return nullptr;
    auto temp = std::make_unique<TTempFile>(FilePath);
    if (!temp->Created()) return nullptr;
    return std::make_unique<TFileWriter>(FilePath, std::move(temp));
}

}  // namespace lumenface
