#include "SharedScreenSize.h"

namespace ts
{

std::unique_ptr<ScreenSize> screenSize;

} // namespace ts
