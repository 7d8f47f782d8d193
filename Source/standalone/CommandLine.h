#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::standalone
{

/** What `corvane` does with its arguments before any window opens: --help and --version print
    and end the program, anything unknown is refused. Returns the exit code when the program is
    to end here, nothing when it is to go on and open its window. */
std::optional<int> handleCommandLine (const std::vector<std::string>& arguments,
                                      std::ostream& out, std::ostream& err);

/** The text `corvane --help` prints: the options and the keys. */
std::string helpText();

} // namespace corvane::standalone
