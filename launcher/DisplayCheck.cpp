// Apart from the rest of the launcher: Xlib's macros (None, Bool, Status) clash with SFML's names.
#include "launcher/DisplayCheck.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace CorvaneLauncher
{

std::string missingDisplayReason()
{
    if (Display* display = XOpenDisplay(nullptr))
    {
        XCloseDisplay(display);
        return {};
    }
    // Built by appending: GCC 12 warns (-Wrestrict) on a literal + string chain.
    const char* name = std::getenv("DISPLAY");
    std::string reason = "Could not open ";
    if (name && *name)
        reason.append("the display \"").append(name).append("\"");
    else
        reason.append("a display (DISPLAY is not set)");
    return reason.append(": the launcher needs an X display for its window (start it on a desktop or under "
                         "xvfb-run).");
}

} // namespace CorvaneLauncher
