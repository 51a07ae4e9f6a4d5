#pragma once

#include "support/TemporaryFolder.h"

#include <filesystem>

// A fresh temporary folder as the working folder for the life of the object, for code that reads or
// writes files beside itself (the "config" file, the hardware report, "results/"); then the previous
// working folder again, and the folder is removed.
class WorkingFolder
{
  public:
    WorkingFolder() : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.path());
    }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return folder.path(); }

  private:
    std::filesystem::path previous;
    TemporaryFolder folder;
};
