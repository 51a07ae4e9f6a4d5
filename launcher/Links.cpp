/*
 * Opens a link through the platform, skipping an empty address.
 */
#include "launcher/Links.h"

#include "platform/Url.h"

namespace CorvaneLauncher
{

void openLink(const std::string& url)
{
    if (!url.empty())
        platform::openUrl(url);
}

} // namespace CorvaneLauncher
