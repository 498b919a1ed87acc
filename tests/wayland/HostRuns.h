// The runs of this build's lumenface in a test, ended (killed if still
// running) when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "HostChecks.h"

namespace lumenface::wayland {

class THostRuns {
public:
    e2e::TProcess& Start(std::vector<std::string> args) {
        args.insert(args.begin(), LUMENFACE_HOST_PATH);
        Runs.push_back(std::make_unique<e2e::TProcess>(args));
        EXPECT_TRUE(Runs.back()->Started());
        return *Runs.back();
    }
    // The saver with the analog face in the colour the face checks know.
    e2e::TProcess& StartSaver(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--fullscreen", "--face", "analog", "--color", linuxhost::FaceColorOption};
        args.insert(args.end(), more.begin(), more.end());
        return Start(args);
    }
    void Clear() { Runs.clear(); }

private:
    std::vector<std::unique_ptr<e2e::TProcess>> Runs;
};

}  // namespace lumenface::wayland
