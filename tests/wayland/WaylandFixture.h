// What the Wayland host's tests share: a headless sway with two outputs per
// test, the host started there and waited on until the outputs show the
// face, black or new frames, and a virtual pointer the test drives.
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
#include "ScopedEnv.h"
#include "SwaySession.h"

namespace lumenface::wayland {

inline constexpr auto Generous = 60s;  // an upper bound on a busy machine, never a wait
inline const TRect WholeOutput{0, 0, OutputWidth, OutputHeight};

class WaylandHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(LUMENFACE_HOST_PATH)) << LUMENFACE_HOST_PATH << " was not built";
        Sway = std::make_unique<TSwaySession>(2);
        ASSERT_EQ(Sway->Problem(), "");
        Config.emplace("XDG_CONFIG_HOME", (Sway->Dir / "config-home").c_str());
    }
    void TearDown() override {
        Hosts.clear();
        Others.clear();
        Config.reset();
        Sway.reset();
    }

    e2e::TProcess& Start(std::vector<std::string> args) {
        args.insert(args.begin(), LUMENFACE_HOST_PATH);
        Hosts.push_back(std::make_unique<e2e::TProcess>(args));
        EXPECT_TRUE(Hosts.back()->Started());
        return *Hosts.back();
    }
    e2e::TProcess& StartSaver(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--fullscreen", "--face", "analog", "--color", linuxhost::FaceColorOption};
        args.insert(args.end(), more.begin(), more.end());
        return Start(args);
    }
    // Waits until the output (or the area) shows the face over the clock
    // rectangle; the last problem seen, empty once it does.
    template <typename TWhere>
    std::string WaitForFace(e2e::TProcess& host, const TWhere& where, const TRect& clock) {
        std::string problem = "nothing captured";
        e2e::WaitUntil(
            [&] {
                const std::optional<TPicture> shot = Sway->Shot(where);
                if (!shot) problem = "the screen cannot be read";
                else if (shot->Width < clock.Right || shot->Height < clock.Bottom) problem = "the picture is too small";
                else problem = linuxhost::FaceProblem(*shot, clock);
                return problem.empty() || !host.Running();
            },
            Generous, 50ms);
        if (!host.Running()) problem += " (the host ended: " + host.Output() + ")";
        return problem;
    }
    bool WaitForBlack(e2e::TProcess& host, const std::string& output) {
        return e2e::WaitUntil(
                   [&] {
                       const auto shot = Sway->Shot(output);
                       return (shot && AllBlack(*shot)) || !host.Running();
                   },
                   Generous, 50ms) &&
               host.Running();
    }
    // Waits until the output has shown two new frames: the second hand moves
    // once a second; input sent before has been handled by then.
    bool WaitForNewFrames(e2e::TProcess& host, const std::string& output) {
        std::optional<TPicture> last = Sway->Shot(output);
        int changes = 0;
        const bool drawn = e2e::WaitUntil(
            [&] {
                std::optional<TPicture> now = Sway->Shot(output);
                if (now && last && !(*now == *last)) ++changes;
                last = std::move(now);
                return changes >= 2 || !host.Running();
            },
            Generous, 50ms);
        return drawn && host.Running();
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

    std::unique_ptr<TSwaySession> Sway;
    std::optional<TScopedEnv> Config;
    std::vector<std::unique_ptr<e2e::TProcess>> Hosts;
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
