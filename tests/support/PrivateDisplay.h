#pragma once

// An Xvfb of its own for a program a test starts, so that the program's window never covers the
// windows that other tests (running at the same time on the shared test display) read back.
// environment() gives DISPLAY and XDG_RUNTIME_DIR entries to put before the inherited environment.

#include "platform/Process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport
{

class PrivateDisplay
{
  public:
    PrivateDisplay()
        : folder(std::filesystem::temp_directory_path() /
                 ("private_display_" + std::to_string(getpid()) + "_" + std::to_string(counter()++)))
    {
        if (platform::runProcess({fixture(), "start", folder.string()}) != 0)
            return;
        std::ifstream env(folder / "env");
        for (std::string line; std::getline(env, line);)
            if (!line.empty())
                entries.push_back(line);
    }
    ~PrivateDisplay()
    {
        platform::runProcess({fixture(), "stop", folder.string()});
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Empty when no Xvfb could be started.
    const std::vector<std::string>& environment() const { return entries; }

  private:
    static std::string fixture() { return std::string(CORVANE_SOURCE_DIR) + "/scripts/xvfb-fixture"; }
    static int& counter()
    {
        static int n = 0;
        return n;
    }

    std::filesystem::path folder;
    std::vector<std::string> entries;
};

} // namespace testsupport
