#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

// Runs a test inside a fresh temporary folder (the report file lives in the working directory)
// and removes it afterwards.
class WorkingFolder
{
public:
    WorkingFolder() : previous(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hwinfo-test-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder()
    {
        std::filesystem::current_path(previous);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path previous;
    std::filesystem::path folder;
};
