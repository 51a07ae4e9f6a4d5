#pragma once

#include "support/TemporaryFolder.h"

#include <filesystem>

// Runs a test inside a fresh temporary folder (the report file lives in the working directory)
// and removes it afterwards.
class WorkingFolder
{
  public:
    WorkingFolder() : previous(std::filesystem::current_path()) { std::filesystem::current_path(folder.path()); }
    ~WorkingFolder() { std::filesystem::current_path(previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return folder.path(); }

  private:
    std::filesystem::path previous;
    TemporaryFolder folder;
};
