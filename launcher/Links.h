#pragma once

#include <string>

namespace CorvaneLauncher
{

// Opens the address in the user's browser without waiting for it. Only http:// and https://
// addresses are opened; an empty one does nothing.
void openLink(const std::string& url);

} // namespace CorvaneLauncher
