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

/** A program started in the background, killed (and waited for) when this goes. */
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

private:
    int pid = -1;
    std::optional<int> status;
};

} // namespace programrun
