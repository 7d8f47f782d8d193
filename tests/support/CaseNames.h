#pragma once

// Readable names for the cases of parameterised tests, so that gtest and ctest say which case
// failed ("VariantChoice.Picks/Scale2p002Picks3x") rather than its index or a dump of its bytes.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace casenames
{
/** Any text as a gtest case name, which may hold only letters, digits and underscores.
    Letters, digits and underscores are kept; words run together, each begun with a capital
    ("picks 3x" -> "Picks3x") except a lone x between numbers ("1920 x 1040" -> "1920x1040");
    a minus sign before a number reads "Minus", a decimal point "p" ("-0.5" -> "Minus0p5");
    any other punctuation, or a space between two numbers, becomes one underscore
    ("1366 x 728: about 1.06" -> "1366x728_About1p06"). */
inline std::string fromText (std::string_view text)
{
    const auto at = [text] (size_t i) { return i < text.size() ? (unsigned char) text[i] : (unsigned char) 0; };
    const auto isWordChar = [] (unsigned char c) { return std::isalnum (c) || c == '_'; };
    const auto isDigit = [] (unsigned char c) { return std::isdigit (c) != 0; };

    std::string name;
    bool wordStart = true, gap = false;

    const auto append = [&] (std::string_view part)
    {
        if (gap && ! name.empty())
            name += '_';
        name += part;
        gap = wordStart = false;
    };

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = at (i);
        const auto before = i > 0 ? at (i - 1) : (unsigned char) 0;

        if (isWordChar (c))
        {
            size_t previous = i, next = i + 1;
            while (previous > 0 && at (previous - 1) == ' ')
                --previous;
            while (at (next) == ' ')
                ++next;
            const bool loneX = c == 'x' && ! isWordChar (before) && ! isWordChar (at (i + 1))
                               && previous > 0 && isDigit (at (previous - 1)) && isDigit (at (next));

            const char kept = wordStart && ! loneX ? (char) std::toupper (c) : (char) c;
            append (std::string_view (&kept, 1));
        }
        else if (c == '-' && isDigit (at (i + 1)) && ! isWordChar (before))
        {
            append ("Minus");
        }
        else if (c == '.' && isDigit (before) && isDigit (at (i + 1)))
        {
            append ("p");
        }
        else
        {
            wordStart = true;
            if (c != ' ' || (isDigit (before) && isDigit (at (i + 1))))
                gap = true;
        }
    }

    return name.empty() ? "Unnamed" : name;
}

/** The parts streamed one after another into one string: text ("X ", 0.5f) is "X 0.5". */
template <typename... Parts>
std::string text (const Parts&... parts)
{
    std::ostringstream stream;
    (stream << ... << parts);
    return stream.str();
}

/** The name, or the name with _2, _3 ... appended when an earlier case took it. */
inline std::string unique (std::string name, std::set<std::string>& taken)
{
    auto candidate = name;
    for (int n = 2; taken.count (candidate) > 0; ++n)
        candidate = name + "_" + std::to_string (n);
    taken.insert (candidate);
    return candidate;
}

/** A name generator for INSTANTIATE_TEST_SUITE_P: each case is named by describe (param), made
    a valid name by fromText() and unique within its suite. */
template <typename Describe>
class Generator
{
public:
    explicit Generator (Describe d) : describe (d) {}

    template <typename Param>
    std::string operator() (const ::testing::TestParamInfo<Param>& info) const
    {
        // gtest names a suite's cases in order, from index 0, once for each of its tests; the
        // names so far are those since the last index 0.
        static std::set<std::string> taken;
        if (info.index == 0)
            taken.clear();
        return unique (fromText (describe (info.param)), taken);
    }

private:
    Describe describe;
};

template <typename Describe>
Generator<Describe> by (Describe describe)
{
    return Generator<Describe> (describe);
}
} // namespace casenames
