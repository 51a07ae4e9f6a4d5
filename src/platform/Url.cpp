/*
 * Opens web addresses by spawning xdg-open, after checking the scheme case-insensitively and
 * refusing any control character or space, then reaps the opener on a detached thread.
 */
#include "platform/Url.h"

#include "platform/Process.h"

#include <algorithm>
#include <cctype>
#include <thread>

namespace platform
{

namespace
{

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The size check comes first so std::equal never reads past a text shorter than the prefix.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool isWebAddress(const std::string& url)
{
    const bool hasControl =
        std::any_of(url.begin(), url.end(),
                    [](char ch) { return std::iscntrl(static_cast<unsigned char>(ch)) || ch == ' '; });
    return !hasControl && (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"));
}

} // namespace

bool openUrl(const std::string& url)
{
    if (!isWebAddress(url))
        return false;
    const std::optional<pid_t> opener = startProcess({"xdg-open", url});
    if (!opener)
        return false;
    // xdg-open may stay until the browser ends: reap it in the background, never block the caller.
    std::thread([process = *opener] { waitProcess(process); }).detach();
    return true;
}

} // namespace platform
