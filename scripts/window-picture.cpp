// Starts a runner showing a paused frame and keeps the frame as a PNG: scripts/scene-screenshots
// builds it on the fly to keep the README's pictures of the benchmark scene. It waits, as the tests
// do (the same helper), until the window shows a drawn picture that has held still for two seconds,
// then ends the runner. The PNG is written by SFML (compressed, as the launcher's screenshots are)
// rather than by the tests' stored-block writer, to keep the pictures kept in the repository small.
// Usage: window-picture <window title> <log file> <out.png> <runner> [runner arguments...]
// Exit code 0 with the picture written; 1 when the runner ended or no such picture came in time.

#include "support/WindowPicture.h"

#include <SFML/Graphics/Image.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: window-picture <window title> <log file> <out.png> <runner> [arguments...]\n");
        return 2;
    }
    const std::string title = argv[1];
    const std::filesystem::path log = argv[2], png = argv[3];
    const std::vector<std::string> runner(argv + 4, argv + argc);
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = output < 0 ? -1 : testsupport::startChild(runner, {}, output, output);
    if (output >= 0)
        close(output);
    if (pid < 0)
    {
        std::fprintf(stderr, "window-picture: cannot start %s\n", runner[0].c_str());
        return 1;
    }
    const std::filesystem::path scratch = log.parent_path();
    testsupport::PictureWait wait;
    wait.steadyFor = std::chrono::seconds(2);
    wait.deadline = std::max(wait.deadline, std::chrono::seconds(300)); // a benchmark package loads slowly
    wait.running = [pid] { return testsupport::childRunning(pid); };
    const std::optional<testsupport::Screenshot> shot = testsupport::waitForPicture(
        [&] { return testsupport::captureWindow(testsupport::findWindow(title, {}, scratch), {}, scratch); }, wait);
    const bool ended = !testsupport::childRunning(pid);
    kill(pid, SIGKILL);
    testsupport::waitForChild(pid);
    if (!shot)
    {
        std::fprintf(stderr, "window-picture: %s\n",
                     ended ? "the runner ended before its frame was drawn"
                           : "the window showed no drawn picture that held still in time");
        return 1;
    }
    sf::Image image;
    image.create(shot->width, shot->height);
    for (unsigned y = 0; y < shot->height; ++y)
        for (unsigned x = 0; x < shot->width; ++x)
        {
            const testsupport::Rgb p = shot->at(x, y);
            image.setPixel(x, y, sf::Color(sf::Uint8(p.r), sf::Uint8(p.g), sf::Uint8(p.b)));
        }
    if (!image.saveToFile(png.string()))
    {
        std::fprintf(stderr, "window-picture: cannot write %s\n", png.c_str());
        return 1;
    }
    return 0;
}
