/*
 * Writes a log line to standard error for errors and to standard output otherwise, flushing each
 * line.
 */
#include "launcher/LauncherLog.h"

#include <iostream>

namespace CorvaneLauncher
{

void logMessage(const std::string& text, bool isError)
{
    if (isError)
        std::cerr << "LOG ERROR MESSAGE: " << text << std::endl;
    else
        std::cout << "LOG MESSAGE: " << text << std::endl;
}

} // namespace CorvaneLauncher
