#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hwinfo
{

// The kernel's text files below one root folder: "/" on a live system, a copied tree in tests.
// Every read is forgiving: a missing or unreadable file reads as nothing.
class SystemFiles
{
public:
    explicit SystemFiles(std::string root);

    std::string path(std::string_view relative) const;
    bool exists(std::string_view relative) const;

    // The whole file, or nothing when it cannot be read.
    std::optional<std::string> read(std::string_view relative) const;
    // The file's text with surrounding blanks and line ends removed; "" when it cannot be read.
    std::string text(std::string_view relative) const;
    // Entry names of a folder in natural order (cpu2 before cpu10); empty when it is missing.
    std::vector<std::string> list(std::string_view relative) const;
    // The last component of a symbolic link's target ("e1000e" for .../driver); "" when no link.
    std::string linkName(std::string_view relative) const;
    // The path with every link resolved, as seen from the root ("/sys/devices/..."), for telling
    // which bus a device hangs on.
    std::string resolved(std::string_view relative) const;

private:
    std::string root;
};

std::string trim(std::string_view text);

} // namespace hwinfo
