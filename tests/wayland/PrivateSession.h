// What the tests' compositor sessions share: a private folder holding the
// session's runtime folder and home (both the unprivileged user's when the
// tests run as root, as sway refuses root and KWin is not meant for it),
// commands run as that user with a clean environment, the session's
// variables set in the test while it lives, and PNG pictures read back.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "ScopedEnv.h"
#include "XTestDisplay.h"

namespace lumenface::wayland {

using linuxhost::TPicture;

// The outputs the sessions make, and their colour where nothing covers them.
inline constexpr std::uint32_t Background = 0x800000;
inline constexpr int OutputWidth = 1280;
inline constexpr int OutputHeight = 720;

class TPrivateSession {
public:
    // Makes the folders under a new temporary one named from the prefix;
    // Problem() says when they could not be made.
    explicit TPrivateSession(const std::string& prefix);
    ~TPrivateSession();
    TPrivateSession(const TPrivateSession&) = delete;
    TPrivateSession& operator=(const TPrivateSession&) = delete;

    // Empty once the session runs; else what went wrong.
    const std::string& Problem() const { return Failure; }

    std::filesystem::path Dir;

protected:
    // The command as the session's user, with HOME, XDG_RUNTIME_DIR and the
    // variables given ("NAME=value"), and no display of the test's own.
    std::vector<std::string> AsSessionUser(const std::vector<std::string>& variables,
                                           const std::vector<std::string>& command) const;
    // Starts the command as the session's user (as AsSessionUser) and waits
    // until its socket is there and `ready` holds, when given; false when it
    // ends first or does not start.
    bool Launch(std::optional<e2e::TProcess>& process, const std::vector<std::string>& variables,
                const std::vector<std::string>& command, const std::filesystem::path& socket,
                const std::function<bool()>& ready = {}) const;
    // From now on the test's clients reach the compositor's display.
    void Enter(const std::string& waylandDisplay);
    const std::filesystem::path& Runtime() const { return RuntimeDir; }

    std::string Failure;

private:
    std::filesystem::path RuntimeDir, Home;
    std::optional<TScopedEnv> RuntimeVar, DisplayVar, X11Var;
};

// The PNG file's pixels (RRGGBB), nothing when it cannot be read.
std::optional<TPicture> ReadPng(const std::filesystem::path& path);
// Whether every pixel of the picture is black.
bool AllBlack(const TPicture& picture);
// How many of the picture's 2 x 2 blocks hold pixels that differ: none in
// a picture drawn at half the resolution and enlarged.
int UnevenBlocks(const TPicture& picture);

}  // namespace lumenface::wayland
