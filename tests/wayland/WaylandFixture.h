// What the Wayland host's tests on sway share: a sway with two outputs per
// test (headless unless the fixture asks for the X11 backend), the host
// started there and waited on until the outputs show the face, black or new
// frames, and a virtual pointer the test drives.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostChecks.h"
#include "HostRuns.h"
#include "ScopedEnv.h"
#include "ScreenWaits.h"
#include "SwaySession.h"

namespace lumenface::wayland {

inline const TRect WholeOutput{0, 0, OutputWidth, OutputHeight};

class WaylandHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
        Sway = std::make_unique<TSwaySession>(2, Backend);
        ASSERT_EQ(Sway->Problem(), "");
        Config.emplace("XDG_CONFIG_HOME", (Sway->Dir / "config-home").c_str());
    }
    void TearDown() override {
        Hosts.Clear();
        Others.clear();
        Config.reset();
        Sway.reset();
    }

    e2e::TProcess& Start(const std::vector<std::string>& args) { return Hosts.Start(args); }
    e2e::TProcess& StartSaver(const std::vector<std::string>& more = {}) { return Hosts.StartSaver(more); }
    // What the output (or the area) shows, for the waits on the screen.
    template <typename TWhere>
    TShooter Shooter(const TWhere& where) {
        return [this, where] { return Sway->Shot(where); };
    }
    template <typename TWhere>
    std::string WaitForFace(e2e::TProcess& host, const TWhere& where, const TRect& clock) {
        return wayland::WaitForFace(Shooter(where), host, clock);
    }
    bool WaitForBlack(e2e::TProcess& host, const std::string& output) {
        return wayland::WaitForBlack(Shooter(output), host);
    }
    bool WaitForNewFrames(e2e::TProcess& host, const std::string& output) {
        return wayland::WaitForNewFrames(Shooter(output), host);
    }
    // A window of our own (the host's window mode), focused, before the saver.
    void OpenFocusedWindow() {
        e2e::TProcess& window = Start({"--face", "text"});
        EXPECT_TRUE(e2e::WaitUntil(
            [&] {
                const auto view = FindView(*Sway, "lumenface");
                return (view && view->Focused) || !window.Running();
            },
            Generous, 50ms))
            << "the window never had the focus: " << window.Output();
    }

    TSwayBackend Backend = TSwayBackend::Headless;  // a fixture's own, set before SetUp
    std::unique_ptr<TSwaySession> Sway;
    std::optional<TScopedEnv> Config;
    THostRuns Hosts;
    std::vector<std::unique_ptr<e2e::TProcess>> Others;
};

// A virtual pointer of the test's own (lumenface-test-pointer), driven
// through a FIFO; each command waits until the compositor has handled it.
class TPointer {
public:
    explicit TPointer(const std::filesystem::path& dir) : Fifo(dir / "pointer") {
        ::mkfifo(Fifo.c_str(), 0600);
        Client.emplace(std::vector<std::string>{LUMENFACE_TEST_POINTER, Fifo.string()});
        e2e::WaitUntil([&] { return Client->Output().find("ready") != std::string::npos || !Client->Running(); },
                  Generous, 20ms);
    }
    ~TPointer() { Send("quit", false); }
    bool Send(const std::string& command, bool wait = true) {
        if (!Client->Running()) return false;
        std::ofstream(Fifo) << command << "\n";
        ++Count;
        const std::string done = "done " + std::to_string(Count) + "\n";
        if (!wait) return true;
        e2e::WaitUntil([&] { return Client->Output().find(done) != std::string::npos || !Client->Running(); }, Generous,
                  10ms);
        return Client->Output().find(done) != std::string::npos;
    }
    std::string Output() { return Client->Output(); }

private:
    std::filesystem::path Fifo;
    std::optional<e2e::TProcess> Client;
    int Count = 0;
};

}  // namespace lumenface::wayland
