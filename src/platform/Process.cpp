/*
 * Starts child programs through posix_spawn with an argument vector and the parent's environment,
 * and collects how they ended with waitpid. startProcess builds a null-terminated argv whose
 * pointers point into the caller's strings and into a local copy of the program name, so those
 * strings must outlive the spawn call. runProcess chains the two.
 */
#include "platform/Process.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>

extern char** environ;

namespace platform
{

namespace
{

// Owns the spawn file actions; valid records whether init succeeded, and the actions are destroyed
// only then, on every return path of startProcess.
class SpawnActions
{
  public:
    SpawnActions() { valid = posix_spawn_file_actions_init(&actions) == 0; }
    ~SpawnActions()
    {
        if (valid)
            posix_spawn_file_actions_destroy(&actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool valid = false;
    posix_spawn_file_actions_t actions;
};

// A null error pointer means the caller wants no description.
void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

std::optional<pid_t> startProcess(const std::vector<std::string>& arguments,
                                  const std::string& workingDirectory, std::string* error)
{
    if (arguments.empty() || arguments[0].empty())
    {
        setError(error, "no program given");
        return std::nullopt;
    }

    std::string program = arguments[0];
    const bool isPath = program.find('/') != std::string::npos;
    if (isPath && !workingDirectory.empty())
    {
        // The child changes its directory before it starts the program: keep a relative path
        // meaning what it means to the caller.
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(program, ignored);
        if (!absolute.empty())
            program = absolute.string();
    }

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // program.data() is non-const, so the possibly absolute copy needs no cast; the spawn calls
    // take char *const[], hence the casts below.
    argv.push_back(program.data());
    for (size_t i = 1; i < arguments.size(); ++i)
        argv.push_back(const_cast<char*>(arguments[i].c_str()));
    argv.push_back(nullptr);

    SpawnActions spawnActions;
    if (!spawnActions.valid)
    {
        setError(error, "cannot prepare the process start");
        return std::nullopt;
    }
    if (!workingDirectory.empty())
    {
        // Returns an error number instead of setting errno, hence strerror(status).
        const int status =
            posix_spawn_file_actions_addchdir_np(&spawnActions.actions, workingDirectory.c_str());
        if (status != 0)
        {
            setError(error, std::string("cannot set the working directory: ") + std::strerror(status));
            return std::nullopt;
        }
    }

    pid_t process = 0;
    const int status =
        isPath
            ? posix_spawn(&process, program.c_str(), &spawnActions.actions, nullptr, argv.data(), environ)
            : posix_spawnp(&process, program.c_str(), &spawnActions.actions, nullptr, argv.data(), environ);
    if (status != 0)
    {
        setError(error, "cannot start \"" + arguments[0] + "\": " + std::strerror(status));
        return std::nullopt;
    }
    return process;
}

int waitProcess(pid_t process)
{
    int status = 0;
    pid_t result;
    // Retried when a signal interrupts the wait, so a handler running does not lose the child's
    // status.
    do
        result = waitpid(process, &status, 0);
    while (result == -1 && errno == EINTR);
    // Any other result, such as ECHILD for a process that is not our child or was already reaped,
    // gives -1.
    if (result != process)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Example: a child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

int runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
               std::string* error)
{
    const std::optional<pid_t> process = startProcess(arguments, workingDirectory, error);
    return process ? waitProcess(*process) : -1;
}

} // namespace platform
