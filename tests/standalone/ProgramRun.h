#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace programrun
{

/** What a program run to its end printed and returned. */
struct Result
{
    std::optional<int> exitCode;  // none: killed by a signal, or still running at the time limit
    int signal = 0;
    std::string out, err;
    double seconds = 0.0;
};

/** The environment of this process with some variables set (a value) or removed (none). */
using Changes = std::map<std::string, std::optional<std::string>>;

/** Runs `program` with `arguments` to its end, at most `timeLimitSeconds` (then it is killed). */
Result run (const std::string& program, const std::vector<std::string>& arguments,
            const Changes& environment, double timeLimitSeconds);

/** A program started in the background, killed (and waited for) when this goes. What it prints
    (standard output and error together) goes to a file of its own, which never fills up the way a
    pipe nobody reads would, and is there to show when a test fails. */
class Background
{
public:
    Background (const std::string& program, const std::vector<std::string>& arguments,
                const Changes& environment, int keepOpenFd = -1);
    ~Background();

    Background (const Background&) = delete;
    Background& operator= (const Background&) = delete;

    bool started() const { return pid > 0; }
    bool running();
    /** Waits up to `seconds` for the program to end by itself; its exit code, if it did. */
    std::optional<int> waitForExit (double seconds);

    /** "running", "exited with 3" or "killed by signal 11 (Segmentation fault)", with the seconds
        since it was started and what it printed so far. */
    std::string describe();

private:
    int pid = -1;
    std::optional<int> status;
    std::string outputPath;
    double startTime = 0.0;
};

} // namespace programrun
