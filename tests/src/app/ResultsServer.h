#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs the stand-in results service (data/results_server.py) on 127.0.0.1 for one test.
class ResultsServer
{
  public:
    explicit ResultsServer(const std::vector<std::string>& answers)
    {
        logPath = std::filesystem::temp_directory_path() /
                  ("results_server_" + std::to_string(getpid()) + "_" + std::to_string(counter()++) + ".log");
        std::filesystem::remove(logPath);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        std::vector<std::string> args = {"python3", std::string(CORVANE_TEST_DATA_DIR) + "/results_server.py",
                                         logPath.string()};
        args.insert(args.end(), answers.begin(), answers.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        if (posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        FILE* out = fdopen(pipeEnds[0], "r");
        char line[64] = {};
        if (out && std::fgets(line, sizeof line, out))
            port = std::atoi(line);
        if (out)
            std::fclose(out);
    }

    ~ResultsServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove(logPath);
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
    int getPort() const { return port; }

    // The requests received so far, one JSON text each.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

  private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }

    pid_t pid = -1;
    int port = 0;
    std::filesystem::path logPath;
};

// Points uploads at an address for the life of the object.
class ResultsAddress
{
  public:
    explicit ResultsAddress(const std::string& address) { setenv("CORVANE_RESULTS_URL", address.c_str(), 1); }
    ~ResultsAddress() { unsetenv("CORVANE_RESULTS_URL"); }
};
