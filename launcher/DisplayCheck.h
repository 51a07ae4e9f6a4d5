#pragma once

#include <string>

namespace CorvaneLauncher
{

// Why no X display can be opened for the launcher's window, or empty when one can. SFML ends the
// process with abort() where it finds no display, so the launcher asks first.
std::string missingDisplayReason();

} // namespace CorvaneLauncher
