// CorvaneLauncher: starts the benchmark runners and shows their results. Command-line arguments are not read.

#include "launcher/LauncherApp.h"

int main()
{
    return CorvaneLauncher::runLauncher();
}
