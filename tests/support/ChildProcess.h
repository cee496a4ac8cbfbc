#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Programs run as child processes by the tests that check what users run:
// the renderer, the standalone program, the installed tools.
namespace vyr::test
{
struct ChildResult
{
    int status = -1; // the raw wait status
    juce::String out, err;

    bool exitedWith (int code) const;
    int exitCode() const;
};

// Everything execve needs, built before a fork: the child then only calls
// what is safe there. `environment` adds to or replaces variables of this
// process's environment.
struct ExecArguments
{
    ExecArguments (const juce::File& program, const juce::StringArray& args,
                   const std::map<std::string, std::string>& environment = {});

    std::vector<std::string> argStorage, envStorage;
    std::vector<char*> argv, envp;
};

// Runs a program to completion with stdout and stderr captured. `environment`
// adds to or replaces variables of this process's environment.
ChildResult runProgram (const juce::File& program, const juce::StringArray& args,
                        const std::map<std::string, std::string>& environment = {});

// A program left running in the background, its output going to a file. It
// is killed when this goes out of scope while it still runs, so a failed
// test leaves nothing behind.
class BackgroundProgram
{
public:
    BackgroundProgram (const juce::File& program, const juce::StringArray& args,
                       const std::map<std::string, std::string>& environment, const juce::File& log);
    ~BackgroundProgram();

    bool started() const { return pid > 0; }
    int processId() const { return pid; }
    bool isRunning();
    // Sends the signal and waits up to the limit; the exit status, or nothing if it did not end.
    std::optional<int> stop (int signal, int seconds);

private:
    int pid = -1;
    std::optional<int> status;
};

} // namespace vyr::test
