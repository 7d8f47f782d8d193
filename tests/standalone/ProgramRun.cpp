#include "ProgramRun.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace programrun
{
namespace
{
    std::vector<std::string> environmentWith (const Changes& changes)
    {
        std::vector<std::string> result;

        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable (*entry);
            const auto name = variable.substr (0, variable.find ('='));

            if (changes.count (name) == 0)
                result.push_back (variable);
        }

        for (const auto& [name, value] : changes)
            if (value.has_value())
                result.push_back (name + "=" + *value);

        return result;
    }

    std::vector<char*> pointersTo (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;

        for (auto& s : strings)
            pointers.push_back (s.data());

        pointers.push_back (nullptr);
        return pointers;
    }

    /** fork and exec; in the child, stdout and stderr go to the given descriptors (or stay). */
    int spawn (const std::string& program, const std::vector<std::string>& arguments,
               const Changes& changes, int outFd, int errFd, int keepOpenFd)
    {
        std::vector<std::string> argv { program };
        argv.insert (argv.end(), arguments.begin(), arguments.end());
        auto env = environmentWith (changes);
        auto argvPointers = pointersTo (argv);
        auto envPointers = pointersTo (env);

        const int pid = fork();

        if (pid != 0)
            return pid;

        setpgid (0, 0);

        if (outFd >= 0) dup2 (outFd, 1);
        if (errFd >= 0) dup2 (errFd, 2);

        const int devNull = open ("/dev/null", O_RDWR);
        dup2 (devNull, 0);

        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepOpenFd)
                close (fd);

        execve (program.c_str(), argvPointers.data(), envPointers.data());
        _exit (127);
    }

    double now()
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }
}

Result run (const std::string& program, const std::vector<std::string>& arguments,
            const Changes& environment, double timeLimitSeconds)
{
    Result result;
    int outPipe[2], errPipe[2];

    if (pipe (outPipe) != 0 || pipe (errPipe) != 0)
        return result;

    const double started = now();
    const int pid = spawn (program, arguments, environment, outPipe[1], errPipe[1], -1);
    close (outPipe[1]);
    close (errPipe[1]);

    pollfd fds[2] { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    std::string* sinks[2] { &result.out, &result.err };
    int open = 2;

    while (open > 0)
    {
        const double left = started + timeLimitSeconds - now();

        if (left <= 0.0)
            break;

        if (poll (fds, 2, (int) (left * 1000.0) + 1) <= 0)
            continue;

        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;

            char buffer[4096];
            const auto n = read (fds[i].fd, buffer, sizeof (buffer));

            if (n > 0)
            {
                sinks[i]->append (buffer, (size_t) n);
            }
            else
            {
                close (fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    bool ended = false;

    while (now() < started + timeLimitSeconds)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            ended = true;
            break;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    if (! ended)
    {
        kill (-pid, SIGKILL);
        waitpid (pid, &status, 0);
    }
    else if (WIFEXITED (status))
    {
        result.exitCode = WEXITSTATUS (status);
    }
    else if (WIFSIGNALED (status))
    {
        result.signal = WTERMSIG (status);
    }

    for (auto& fd : fds)
        if (fd.fd >= 0)
            close (fd.fd);

    result.seconds = now() - started;
    return result;
}

Background::Background (const std::string& program, const std::vector<std::string>& arguments,
                        const Changes& environment, int keepOpenFd)
{
    char pattern[] = "/tmp/corvane-output-XXXXXX";
    int output = mkstemp (pattern);

    if (output >= 0)
        outputPath = pattern;
    else
        output = open ("/dev/null", O_WRONLY);

    startTime = now();
    pid = spawn (program, arguments, environment, output, output, keepOpenFd);
    close (output);
}

Background::~Background()
{
    if (pid > 0 && ! status.has_value())
    {
        kill (-pid, SIGTERM);

        if (! waitForExit (3.0).has_value() && ! status.has_value())
        {
            kill (-pid, SIGKILL);
            int s = 0;
            waitpid (pid, &s, 0);
        }
    }

    if (! outputPath.empty())
        unlink (outputPath.c_str());
}

bool Background::running()
{
    if (pid <= 0 || status.has_value())
        return false;

    int s = 0;

    if (waitpid (pid, &s, WNOHANG) == pid)
    {
        status = s;
        return false;
    }

    return true;
}

std::optional<int> Background::waitForExit (double seconds)
{
    const double until = now() + seconds;

    while (running() && now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    if (status.has_value() && WIFEXITED (*status))
        return WEXITSTATUS (*status);

    return std::nullopt;
}

std::string Background::describe()
{
    std::ostringstream text;

    if (pid <= 0)
        text << "not started";
    else if (running())
        text << "running";
    else if (WIFEXITED (*status))
        text << "exited with " << WEXITSTATUS (*status);
    else if (WIFSIGNALED (*status))
        text << "killed by signal " << WTERMSIG (*status) << " (" << strsignal (WTERMSIG (*status)) << ")";

    std::ostringstream printed;

    if (! outputPath.empty())
        printed << std::ifstream (outputPath).rdbuf();

    text << ", " << now() - startTime << " s after it was started; "
         << (printed.str().empty() ? "it printed nothing" : "it printed:\n" + printed.str());
    return text.str();
}

} // namespace programrun
