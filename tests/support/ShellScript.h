#pragma once

// Stand-ins for programs a test's code starts: small shell scripts written where the code looks.

#include <filesystem>
#include <fstream>
#include <string>

// Writes body as an executable /bin/sh script at path.
inline void writeShellScript(const std::filesystem::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}
