/*
 * Reads kernel files under a root folder that SystemFiles keeps, so the same code runs on the live
 * system ("/") or on a copied tree. Each member builds its path with path() and turns any failure
 * into an empty result instead of an exception: filesystem calls use their error_code overloads,
 * and reads return nullopt. list sorts names with naturalLess, and resolved keeps link targets
 * inside the root.
 */
#include "hwinfo/SystemFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace hwinfo
{

namespace
{

// Sysfs files are small; anything larger than this is not one of the files we look at.
constexpr std::streamsize readLimit = 4 << 20;

bool naturalLess(const std::string& a, const std::string& b)
{
    // Runs of digits compare as numbers: leading zeros are dropped, the shorter run is smaller,
    // and runs of equal length compare as text. So "cpu2" sorts before "cpu10". All other
    // characters compare one by one.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j])))
        {
            size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            std::string_view numberA = std::string_view(a).substr(i, endA - i);
            std::string_view numberB = std::string_view(b).substr(j, endB - j);
            while (numberA.size() > 1 && numberA[0] == '0')
                numberA.remove_prefix(1);
            while (numberB.size() > 1 && numberB[0] == '0')
                numberB.remove_prefix(1);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one name runs out, the one with fewer characters left is smaller, so "cpu" comes before
    // "cpu0". "cpu02" and "cpu2" run out together, so neither is less than the other.
    return a.size() - i < b.size() - j;
}

} // namespace

std::string trim(std::string_view text)
{
    // Zero bytes count as blanks, so zero-padded strings trim the same way as spaces.
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\0'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

SystemFiles::SystemFiles(std::string rootFolder) : root(std::move(rootFolder))
{
    // Trailing slashes are dropped, but "/" itself stays so that path() can recognise the live
    // root.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
}

std::string SystemFiles::path(std::string_view relative) const
{
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string temporaries.
    std::string joined = root == "/" ? std::string() : root;
    joined += '/';
    joined += relative;
    return joined;
}

bool SystemFiles::exists(std::string_view relative) const
{
    std::error_code error;
    return std::filesystem::exists(path(relative), error);
}

std::optional<std::string> SystemFiles::read(std::string_view relative) const
{
    std::ifstream file(path(relative), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    // The loop also runs for the last partial block, whose read reports failure but whose gcount
    // is still positive.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
    {
        content.append(buffer, static_cast<size_t>(file.gcount()));
        // A file over 4 MiB gives nothing rather than a cut-off text.
        if (static_cast<std::streamsize>(content.size()) > readLimit)
            return std::nullopt;
    }
    // A read the kernel refuses (a link speed of a cable-less port) sets badbit, not just eof.
    if (file.bad())
        return std::nullopt;
    return content;
}

std::string SystemFiles::text(std::string_view relative) const
{
    const std::optional<std::string> content = read(relative);
    return content ? trim(*content) : std::string();
}

std::vector<std::string> SystemFiles::list(std::string_view relative) const
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads end the loop on a missing or unreadable folder, keeping the names
    // gathered so far.
    for (std::filesystem::directory_iterator it(path(relative), error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

std::string SystemFiles::linkName(std::string_view relative) const
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path(relative), error);
    return error ? std::string() : target.filename().string();
}

std::string SystemFiles::resolved(std::string_view relative) const
{
    std::error_code error;
    const std::string target = std::filesystem::canonical(path(relative), error).string();
    if (error)
        return {};
    // The root is made canonical as well, so a root reached through a link still matches the
    // prefix of the target. With root "/tmp/tree" and target "/tmp/tree/sys/devices/x", the result
    // is "/sys/devices/x".
    const std::string base = std::filesystem::canonical(root, error).string();
    if (error || base == "/")
        return target;
    // Checking the character after the prefix keeps "/tmp/tree2/..." from matching the root
    // "/tmp/tree".
    if (target.size() <= base.size() || target.compare(0, base.size(), base) != 0 || target[base.size()] != '/')
        return {};  // a link out of the tree
    return target.substr(base.size());
}

} // namespace hwinfo
