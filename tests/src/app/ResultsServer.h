#pragma once

#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Runs the stand-in results service (data/results_server.py) on 127.0.0.1 for one test.
class ResultsServer
{
  public:
    explicit ResultsServer(const std::vector<std::string>& answers)
    {
        int pipeEnds[2];
        // If the pipe cannot be made, pid stays -1 and port stays 0, so getPort() reports 0 and
        // the destructor signals nothing.
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args = {"python3", std::string(CORVANE_TEST_DATA_DIR) + "/results_server.py",
                                         logPath().string()};
        args.insert(args.end(), answers.begin(), answers.end());
        pid = testsupport::startChild(args, {}, pipeEnds[1]);
        // Closing the parent's write end lets fgets see end of file if the child exits without
        // writing, rather than waiting for ever.
        close(pipeEnds[1]);
        // The server's first line is its port.
        FILE* out = fdopen(pipeEnds[0], "r");
        char line[64] = {};
        if (out && std::fgets(line, sizeof line, out))
            port = std::atoi(line);
        // fclose also closes the descriptor; close() is needed only when fdopen failed.
        if (out)
            std::fclose(out);
        else
            close(pipeEnds[0]);
    }

    ~ResultsServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            platform::waitProcess(pid);
        }
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
    int getPort() const { return port; }

    // The requests received so far, one JSON text each.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        // The log is read afresh on each call, so the result is a snapshot of the requests handled
        // so far.
        std::istringstream in(readTextFile(logPath()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

  private:
    std::filesystem::path logPath() const { return folder.path() / "requests.log"; }

    TemporaryFolder folder;
    pid_t pid = -1;
    int port = 0;
};

// Points uploads at an address for the life of the object.
class ResultsAddress
{
  public:
    // The value is overwritten, and the destructor unsets it rather than restoring an earlier one.
    explicit ResultsAddress(const std::string& address) { setenv("CORVANE_RESULTS_URL", address.c_str(), 1); }
    ~ResultsAddress() { unsetenv("CORVANE_RESULTS_URL"); }
};
