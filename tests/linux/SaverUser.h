// The user XScreenSaver's programs run as in the tests, with a home of its
// own and the hack from a `cmake --install` of this build. The daemon and
// its settings program refuse to run hacks as root: a test run as root runs
// them as nobody, otherwise as the user running the test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumenface::linuxhost {

class TSaverUser {
public:
    // Makes the temporary directory; Install() fills it.
    TSaverUser();
    ~TSaverUser();
    TSaverUser(const TSaverUser&) = delete;
    TSaverUser& operator=(const TSaverUser&) = delete;

    // Installs this build under Prefix() and makes the home; fails the
    // current test when either fails.
    void Install();

    std::filesystem::path Prefix() const { return Dir / "prefix"; }
    std::filesystem::path Home() const { return Dir / "home"; }
    // The hack as the daemon finds it, and its settings description.
    std::filesystem::path Hack() const { return Prefix() / "libexec/xscreensaver/lumenface"; }
    std::filesystem::path HackXml() const { return Prefix() / "share/xscreensaver/config/lumenface.xml"; }
    const std::string& InstallOutput() const { return Installed; }

    // Writes a file under the home and hands the home to the user.
    void WriteFile(const std::filesystem::path& relative, const std::string& text) const;
    // Hands everything under the home to the user (as root; otherwise it is
    // the user's already).
    void GiveHome() const;

    // The command run as the user, with HOME, XDG_CONFIG_HOME (under the
    // home) and DISPLAY set, and the installed hacks' folder first on PATH,
    // where a packaged install has /usr/libexec/xscreensaver.
    std::vector<std::string> As(const std::vector<std::string>& command) const;
    // The same, seeing the system's hack descriptions and this build's in
    // /usr/share/xscreensaver/config, the one folder the settings program
    // reads them from: a private mount namespace binds a folder of both
    // there, so the system's own folder stays as it is.
    std::vector<std::string> AsWithHackXml(const std::vector<std::string>& command) const;

private:
    std::filesystem::path Dir;
    std::string Installed;
};

}  // namespace lumenface::linuxhost
