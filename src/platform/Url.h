#pragma once

#include <string>

namespace platform
{

// Opens an http:// or https:// address in the desktop's browser (xdg-open). Other addresses are
// refused: they may come from outside (a server's answer) and could name local files or programs.
// Returns whether the opener was started; the caller does not wait for the browser.
bool openUrl(const std::string& url);

} // namespace platform
