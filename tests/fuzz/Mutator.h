#pragma once

#include "HostileText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

/** Inputs for the state fuzz targets: seeded, so that a run can be repeated from its seed. */
namespace fuzz
{
using Blob = std::vector<char>;

inline Blob toBlob (const std::string& text) { return { text.begin(), text.end() }; }

class Mutator
{
public:
    Mutator (uint64_t seed, std::vector<Blob> seedInputs) : random (seed), seeds (std::move (seedInputs))
    {
        if (seeds.empty())
            seeds.push_back ({});
    }

    /** The next input: random bytes, or a seed (a well-formed input or a hostile shape) truncated,
        with bits flipped, with a range of it copied elsewhere, or with a hostile piece spliced in. */
    Blob next()
    {
        switch (below (8))
        {
            case 0:  return randomBytes (below (600));
            case 1:  return truncated (pickSeed());
            case 2:  return flipped (pickSeed());
            case 3:  return copiedRange (pickSeed());
            case 4:  return spliced (pickSeed());
            case 5:  return flipped (truncated (pickSeed()));
            case 6:  return pickSeed();
            default: return spliced (flipped (pickSeed()));
        }
    }

    size_t below (size_t n) { return n == 0 ? 0 : (size_t) (random() % n); }

private:
    std::mt19937_64 random;
    std::vector<Blob> seeds;

    const Blob& pickSeed() { return seeds[below (seeds.size())]; }

    Blob randomBytes (size_t size)
    {
        Blob blob (size);
        for (auto& b : blob)
            b = (char) (random() & 0xff);
        return blob;
    }

    Blob truncated (const Blob& blob) { return { blob.begin(), blob.begin() + (std::ptrdiff_t) below (blob.size() + 1) }; }

    Blob flipped (Blob blob)
    {
        if (blob.empty())
            return blob;

        for (auto n = 1 + below (8); n > 0; --n)
            blob[below (blob.size())] ^= (char) (1 << below (8));
        return blob;
    }

    Blob copiedRange (Blob blob)
    {
        if (blob.empty())
            return blob;

        const auto from = below (blob.size());
        const auto length = std::min (below (64) + 1, blob.size() - from);
        const Blob piece (blob.begin() + (std::ptrdiff_t) from, blob.begin() + (std::ptrdiff_t) (from + length));
        blob.insert (blob.begin() + (std::ptrdiff_t) below (blob.size() + 1), piece.begin(), piece.end());
        return blob;
    }

    // A piece that breaks readers: deep nesting, a cut character, a size or entity that lies.
    Blob spliced (Blob blob)
    {
        static const char* const pieces[] = { "\xf0", "\xe2\x82", "\xc3", "\xff", "&", "&#0;", "&#x110000;", "&<a><a>;",
                                              "<!DOCTYPE a [<!ENTITY a \"&a;\">]>", "<![CDATA[", "<!--", "<?",
                                              "-1.", "2147483647.", "4294967296.", "\"", "'", "</", "/>", ">", "<" };
        std::string piece = pieces[below (std::size (pieces))];

        if (below (4) == 0)
            piece = hostile::repeated (below (2) == 0 ? "<a>" : "<a b='1'>", (int) (1 + below (200000)));

        blob.insert (blob.begin() + (std::ptrdiff_t) below (blob.size() + 1), piece.begin(), piece.end());
        return blob;
    }
};

/** How many inputs and which seed a run takes from its command line: `--runs N --seed S`
    (`--from I` repeats a run from its input I on). */
struct RunOptions
{
    long long runs = 1000;
    long long from = 0;  // the first input taken: those before it are made but not taken
    uint64_t seed = 1;
    std::string target;
    std::string input; // one input to take, from a file, instead of the seeded run
};

inline RunOptions parseOptions (int argc, char** argv)
{
    RunOptions options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--runs")
            options.runs = std::stoll (value);
        else if (key == "--seed")
            options.seed = std::stoull (value);
        else if (key == "--target")
            options.target = value;
        else if (key == "--input")
            options.input = value;
        else if (key == "--from")
            options.from = std::stoll (value);
    }
    return options;
}
} // namespace fuzz
