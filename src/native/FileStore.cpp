#include "FileStore.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumenface {
namespace {

using TEntries = std::vector<std::pair<std::string, std::uint32_t>>;

// A settings file is a handful of short lines; anything far larger is not one.
constexpr off_t MaxFileSize = 64 * 1024;

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool ValidName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Decimal 0..4294967295; a hand-written negative number down to -2147483648
// is taken as the signed value's 32 bits.
bool ParseValue(std::string_view text, std::uint32_t& value) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (negative ? v > 0x80000000u : v > 0xFFFFFFFFu) return false;
    value = static_cast<std::uint32_t>(negative ? (0 - v) : v);
    return true;
}

// The readable "Name=value" lines in file order; a later line for the same
// name wins. Blank lines and "#" comments are skipped, garbled lines ignored.
std::map<std::string, std::uint32_t> Parse(std::string_view text, TEntries* ordered = nullptr) {
    std::map<std::string, std::uint32_t> values;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, eq));
        std::uint32_t value = 0;
        if (!ValidName(name) || !ParseValue(Trim(line.substr(eq + 1)), value)) continue;
        const auto [it, inserted] = values.insert_or_assign(std::string(name), value);
        if (ordered && inserted) ordered->emplace_back(it->first, value);
    }
    if (ordered)
        for (auto& entry : *ordered) entry.second = values[entry.first];
    return values;
}

// The whole file, or false when it is missing, not a regular file, too large
// or cannot be read. Opened without blocking, so that a FIFO or a device in
// its place is turned down by its type instead of waiting for a writer.
bool ReadFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxFileSize;
    text.clear();
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > static_cast<std::size_t>(MaxFileSize)) ok = false;
    }
    ::close(fd);
    return ok;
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
    explicit TFileReader(std::map<std::string, std::uint32_t> values) : Values(std::move(values)) {}
    bool Query(const char* name, std::uint32_t& value) override {
        const auto it = Values.find(name);
        if (it == Values.end()) return false;
        value = it->second;
        return true;
    }

private:
    std::map<std::string, std::uint32_t> Values;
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
        if (!ValidName(name)) return;
        for (auto& entry : Entries)
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        Entries.emplace_back(name, value);
    }

private:
    // The values set, in their order, then the other values the file held;
    // synced to disk before it replaces the old file.
    bool Commit() {
        std::string old;
        TEntries kept;
        if (ReadFile(Path, old)) Parse(old, &kept);
        std::string text;
        const auto line = [&text](const std::string& name, std::uint32_t value) {
            text += name + "=" + std::to_string(value) + "\n";
        };
        for (const auto& [name, value] : Entries) line(name, value);
        for (const auto& [name, value] : kept) {
            bool set = false;
            for (const auto& entry : Entries) set = set || entry.first == name;
            if (!set) line(name, value);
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
    TEntries Entries;
};

}  // namespace

TFileSettingsStore::TFileSettingsStore() : FilePath(DefaultPath()) {}

TFileSettingsStore::TFileSettingsStore(std::string path) : FilePath(std::move(path)) {}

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
    if (FilePath.empty() || !ReadFile(FilePath, text)) return nullptr;
    return std::make_unique<TFileReader>(Parse(text));
}

std::unique_ptr<TSettingsWriter> TFileSettingsStore::OpenForWrite() {
    if (FilePath.empty() || FilePath.back() == '/') return nullptr;
    if (!MakeDirectories(DirectoryOf(FilePath))) return nullptr;
    auto temp = std::make_unique<TTempFile>(FilePath);
    if (!temp->Created()) return nullptr;
    return std::make_unique<TFileWriter>(FilePath, std::move(temp));
}

}  // namespace lumenface
