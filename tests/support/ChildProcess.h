#pragma once

// Programs a test starts and watches: an argument vector (no shell), extra environment entries that
// replace the inherited ones of their names, standard output (and error) on a descriptor or in a file.

#include "platform/Process.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

// The process id, or -1 when the program could not be started. A program without a "/" is looked
// up on PATH. A negative descriptor leaves that stream as the test's own.
inline pid_t startChild(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment,
                        int output, int errors = -1)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // One entry a name: a C program takes the first of two, a shell the last.
    std::vector<std::string> environment(extraEnvironment);
    const auto givenAlready = [&](const char* entry) {
        const std::string_view name(entry, std::strcspn(entry, "="));
        for (const std::string& extra : extraEnvironment)
            if (extra.size() > name.size() && extra.compare(0, name.size(), name) == 0 && extra[name.size()] == '=')
                return true;
        return false;
    };
    for (char** entry = environ; *entry; ++entry)
        if (!givenAlready(*entry))
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (errors >= 0)
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Whether the started process has not ended yet. Only looks: the process is reaped by waitForChild.
inline bool childRunning(pid_t pid)
{
    siginfo_t info{}; // si_pid stays 0 while it runs
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Waits for the process to end, calling whileRunning (when given) every 100 ms until then: its exit
// code, or 128 + the signal that ended it.
inline int waitForChild(pid_t pid, const std::function<void()>& whileRunning = {})
{
    if (whileRunning)
        while (childRunning(pid))
        {
            whileRunning();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    return platform::waitProcess(pid);
}

// Runs the program to its end with its standard output and error in the file (created or emptied);
// -1 when it could not be started.
inline int runChild(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                    const std::vector<std::string>& extraEnvironment = {},
                    const std::function<void()>& whileRunning = {})
{
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return -1;
    const pid_t pid = startChild(arguments, extraEnvironment, file, file);
    close(file);
    return pid < 0 ? -1 : waitForChild(pid, whileRunning);
}

} // namespace testsupport
