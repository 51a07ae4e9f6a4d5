#pragma once

// An Xvfb of its own for a program a test starts, so that the program's window never covers the
// windows that other tests (running at the same time on the shared test display) read back.
// environment() gives the DISPLAY and XDG_RUNTIME_DIR entries that replace the inherited ones.

#include "platform/Process.h"
#include "support/TemporaryFolder.h"

#include <fstream>
#include <string>
#include <vector>

namespace testsupport
{

class PrivateDisplay
{
  public:
    PrivateDisplay()
    {
        if (platform::runProcess({fixture(), "start", folder.path().string()}) != 0)
            return;
        std::ifstream env(folder.path() / "env");
        for (std::string line; std::getline(env, line);)
            if (!line.empty())
                entries.push_back(line);
    }
    ~PrivateDisplay() { platform::runProcess({fixture(), "stop", folder.path().string()}); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Empty when no Xvfb could be started.
    const std::vector<std::string>& environment() const { return entries; }

  private:
    static std::string fixture() { return std::string(CORVANE_SOURCE_DIR) + "/scripts/xvfb-fixture"; }

    TemporaryFolder folder;
    std::vector<std::string> entries;
};

} // namespace testsupport
