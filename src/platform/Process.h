#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform
{

// Starts a program with an argument vector (no shell). arguments[0] is the program: a path when it
// holds a "/", otherwise it is looked up on PATH. An empty workingDirectory keeps the caller's.
// Returns the process id, or nothing with a description in error.
std::optional<pid_t> startProcess(const std::vector<std::string>& arguments,
                                  const std::string& workingDirectory = {}, std::string* error = nullptr);

// Waits for a started process to end: its exit code, 128 + the signal number when a signal ended it,
// or -1 when it cannot be waited for.
int waitProcess(pid_t process);

// startProcess then waitProcess; -1 when the program could not be started.
int runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory = {},
               std::string* error = nullptr);

} // namespace platform
