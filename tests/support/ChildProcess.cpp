/*
 * Runs programs as child processes through fork and execve, with stdout and stderr sent to files.
 * ExecArguments builds argv and envp before the fork, so the child only redirects its descriptors
 * and execs; a failed exec exits with 127. runProgram blocks until the child ends, then reads both
 * files back. BackgroundProgram instead polls with WNOHANG and keeps the wait status once the
 * child is reaped.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

extern char** environ;

namespace vyr::test
{
bool ChildResult::exitedWith (int code) const
{
    return WIFEXITED (status) && WEXITSTATUS (status) == code;
}

int ChildResult::exitCode() const
{
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

ExecArguments::ExecArguments (const juce::File& program, const juce::StringArray& args,
                              const std::map<std::string, std::string>& environment)
{
    argStorage.push_back (program.getFullPathName().toStdString());
    for (const auto& a : args)
        argStorage.push_back (a.toStdString());

    // The parent's variables go in first and `environment` overrides them by name, so a key given
    // there replaces the inherited one; entries without '=' are dropped.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto equals = entry.find ('=');
        if (equals != std::string::npos)
            variables[entry.substr (0, equals)] = entry.substr (equals + 1);
    }
    for (const auto& [key, value] : environment)
        variables[key] = value;

    for (const auto& [key, value] : variables)
        envStorage.push_back (key + "=" + value);

    // The pointers point into the stored strings, which must not change afterwards; each list ends
    // in nullptr, as execve requires.
    for (auto& s : argStorage)
        argv.push_back (s.data());
    argv.push_back (nullptr);
    for (auto& s : envStorage)
        envp.push_back (s.data());
    envp.push_back (nullptr);
}

namespace
{
pid_t spawn (const ExecArguments& exec, const std::string& outPath, const std::string& errPath)
{
    const pid_t pid = fork();

    if (pid == 0)
    {
        // Its own process group, so a signal meant for it reaches nothing else.
        setpgid (0, 0);
        const int out = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // With the same path, both streams share one descriptor, so the output interleaves in one
        // file instead of two opens truncating each other.
        const int err = errPath == outPath ? out : open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (out, STDOUT_FILENO);
        dup2 (err, STDERR_FILENO);
        execve (exec.argv[0], exec.argv.data(), exec.envp.data());
        // _exit rather than exit, so the child runs none of the parent's exit handlers and flushes
        // none of its copied stdio buffers.
        _exit (127);
    }

    return pid;
}
} // namespace

ChildResult runProgram (const juce::File& program, const juce::StringArray& args,
                        const std::map<std::string, std::string>& environment)
{
    juce::TemporaryFile outFile, errFile;
    ChildResult result;
    const ExecArguments exec (program, args, environment);

    const pid_t pid = spawn (exec, outFile.getFile().getFullPathName().toStdString(),
                             errFile.getFile().getFullPathName().toStdString());

    if (pid < 0)
    {
        ADD_FAILURE() << "fork failed";
        return result;
    }

    waitpid (pid, &result.status, 0);
    result.out = outFile.getFile().loadFileAsString();
    result.err = errFile.getFile().loadFileAsString();
    return result;
}

BackgroundProgram::BackgroundProgram (const juce::File& program, const juce::StringArray& args,
                                      const std::map<std::string, std::string>& environment, const juce::File& log)
{
    const ExecArguments exec (program, args, environment);
    const auto logPath = log.getFullPathName().toStdString();
    pid = spawn (exec, logPath, logPath);
}

BackgroundProgram::~BackgroundProgram()
{
    if (isRunning())
        stop (SIGKILL, 10);
}

bool BackgroundProgram::isRunning()
{
    // Once reaped, the pid cannot be waited on again, so the stored status answers from then on.
    if (pid <= 0 || status.has_value())
        return false;

    int raw = 0;
    if (waitpid (pid, &raw, WNOHANG) == pid)
    {
        status = raw;
        return false;
    }
    return true;
}

std::optional<int> BackgroundProgram::stop (int signal, int seconds)
{
    if (isRunning())
    {
        kill (pid, signal);
        // For example, 10 seconds gives a deadline 10000 ms ahead, checked every 50 ms.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;

        while (isRunning() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (50);
    }

    // Empty if the child was still running at the deadline.
    return status;
}

} // namespace vyr::test
