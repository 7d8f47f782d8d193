/*
 * Checks how marl::ArtDescription answers lookups from an ordered list of parsed JSON documents. A
 * later document wins path by path, an absent or null value lets the earlier one answer, and a
 * value that is present but unusable ends the search with the caller's fallback. The readers for
 * layouts, frame counts, glyph order and knob angles are tried on small inline texts built by
 * describe, and the last test reads the shared defaults from the source tree.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "TestArt.h"

namespace
{
// The order sets the precedence: common goes in first, so art overrides it. A null text adds no
// document at all.
marl::ArtDescription describe (const char* common, const char* art)
{
    marl::ArtDescription d;
    for (auto* text : { common, art })
        if (text != nullptr)
            d.documents.push_back (juce::JSON::parse (text));
    return d;
}

// No usable layout array in these tests holds these four numbers, so getting them back means the
// fallback was taken.
const juce::Rectangle<float> fallbackRect { 1.0f, 2.0f, 3.0f, 4.0f };
}

TEST (ArtDescription, WithNoDocumentsEveryLookupGivesItsFallback)
{
    const marl::ArtDescription d;
    EXPECT_TRUE (d.lookup ("frames.button").isVoid());
    EXPECT_EQ (d.layout ("logo", fallbackRect), fallbackRect);
    EXPECT_EQ (d.frames ("button", 7), 7);
    EXPECT_EQ (d.glyphsOrder ("abc"), "abc");
    // The fallback pair is already in radians and comes back as it is; only angles read from JSON
    // are converted from degrees.
    EXPECT_EQ (d.knobDegrees ({ 0.25f, 0.5f }), std::make_pair (0.25f, 0.5f));
}

TEST (ArtDescription, ProductFileOverridesPathByPath)
{
    const auto d = describe (R"({ "frames": { "button": 2, "lamp": 3 }, "layout": { "logo": [1, 1, 1, 1] } })",
                             R"({ "frames": { "button": 4 }, "layout": { "content": [0, 0, 10, 10] } })");

    EXPECT_EQ (d.frames ("button", 9), 4) << "art.json wins";
    EXPECT_EQ (d.frames ("lamp", 9), 3) << "taken from common though art.json has a frames object";
    EXPECT_EQ (d.layout ("logo", fallbackRect), juce::Rectangle<float> (1, 1, 1, 1));
    EXPECT_EQ (d.layout ("content", fallbackRect), juce::Rectangle<float> (0, 0, 10, 10));
}

TEST (ArtDescription, NullInProductFileFallsBackToCommon)
{
    // Null counts as absent at either depth: on the value itself for lamp, and on the whole
    // enclosing object for glyphs.
    const auto d = describe (R"({ "frames": { "lamp": 5 }, "glyphs": { "order": "0123" } })",
                             R"({ "frames": { "lamp": null }, "glyphs": null })");
    EXPECT_EQ (d.frames ("lamp", 9), 5);
    EXPECT_EQ (d.glyphsOrder ("x"), "0123");
}

TEST (ArtDescription, UnusableProductValueIsNotLookedUpInCommon)
{
    // The three-element logo is found first and then fails as a rectangle, so the result is the
    // fallback and not 10, 20, 30, 40.
    const auto d = describe (R"({ "layout": { "logo": [10, 20, 30, 40] } })",
                             R"({ "layout": { "logo": [1, 2, 3] } })");
    EXPECT_EQ (d.layout ("logo", fallbackRect), fallbackRect);
}

TEST (ArtDescription, PathsNeverEnterArraysOrScalars)
{
    // Here layout is an array and frames a number, so a step below either finds nothing, while
    // frames itself still gives its value.
    const auto d = describe (R"({ "layout": [ { "logo": [1, 2, 3, 4] } ], "frames": 3 })", nullptr);
    EXPECT_TRUE (d.lookup ("layout.0.logo").isVoid());
    EXPECT_TRUE (d.lookup ("frames.button").isVoid());
    EXPECT_TRUE (d.lookup ("layout..logo").isVoid());
    EXPECT_EQ (d.lookup ("frames").toString(), "3");
}

namespace
{
struct LayoutCase
{
    // Becomes the test's name, so it has to be unique in the table and hold only characters that
    // casenames::by can turn into a name.
    const char* name;
    const char* json;
    juce::Rectangle<float> expected;
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.json << " -> " << c.expected.toString();
}
} // namespace

class LayoutArrays : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (LayoutArrays, ReadsFirstFourElementsOrFallsBack)
{
    const auto d = describe (GetParam().json, nullptr);
    EXPECT_EQ (d.layout ("content", fallbackRect), GetParam().expected) << GetParam().json;
}

// Only the shape decides between reading and falling back: an array of at least four elements is
// read. Elements are converted, not refused, so "5" gives 5 and "x" gives 0.
INSTANTIATE_TEST_SUITE_P (Shapes, LayoutArrays, ::testing::Values (
    LayoutCase { "FourNumbers",              R"({ "layout": { "content": [0, 0, 720, 480] } })",         { 0, 0, 720, 480 } },
    LayoutCase { "FifthNumberIgnored",       R"({ "layout": { "content": [0, 0, 720, 480, 99] } })",     { 0, 0, 720, 480 } },
    LayoutCase { "Fractions",                R"({ "layout": { "content": [1.5, 2.25, 3.75, 4.5] } })",   { 1.5f, 2.25f, 3.75f, 4.5f } },
    LayoutCase { "TextReadAsNumbers",        R"({ "layout": { "content": ["5", "x", 7, 8] } })",         { 5, 0, 7, 8 } },
    LayoutCase { "ThreeNumbers_FallsBack",   R"({ "layout": { "content": [1, 2, 3] } })",                fallbackRect },
    LayoutCase { "EmptyArray_FallsBack",     R"({ "layout": { "content": [] } })",                       fallbackRect },
    LayoutCase { "String_FallsBack",         R"({ "layout": { "content": "0 0 720 480" } })",            fallbackRect },
    LayoutCase { "NoContentEntry_FallsBack", R"({ "layout": { "other": [0, 0, 1, 1] } })",               fallbackRect }),
    casenames::by ([] (const LayoutCase& c) { return c.name; }));

namespace
{
struct FramesCase
{
    const char* json;
    int expected;
};

void PrintTo (const FramesCase& c, std::ostream* os)
{
    *os << c.json << " -> " << c.expected;
}
} // namespace

class FrameCounts : public ::testing::TestWithParam<FramesCase> {};

TEST_P (FrameCounts, BelowTwoReadsAsOne)
{
    const auto d = describe (GetParam().json, nullptr);
    // The fallback 6 is expected only where button has no entry. An entry of 0 or -3 is raised to
    // 1 instead of giving way to the fallback.
    EXPECT_EQ (d.frames ("button", 6), GetParam().expected) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P (Values, FrameCounts, ::testing::Values (
    FramesCase { R"({ "frames": { "button": 0 } })",    1 },
    FramesCase { R"({ "frames": { "button": 1 } })",    1 },
    FramesCase { R"({ "frames": { "button": -3 } })",   1 },
    FramesCase { R"({ "frames": { "button": 4 } })",    4 },
    FramesCase { R"({ "frames": { "button": "5" } })",  5 },
    FramesCase { R"({ "frames": { "lamp": 3 } })",      6 }),
    casenames::by ([] (const FramesCase& c) { return casenames::text (c.json, " reads ", c.expected); }));

TEST (ArtDescription, KnobDegreesFromTwoFilesMakeOnePair)
{
    const auto d = describe (R"({ "knob": { "startDegrees": -150, "endDegrees": 120 } })",
                             R"({ "knob": { "startDegrees": -90 } })");
    const auto [start, end] = d.knobDegrees ({ 0.0f, 0.0f });
    // The start comes from the second document, -90 degrees or about -1.571, and the end from the
    // first, 120 degrees or about 2.094.
    EXPECT_FLOAT_EQ (start, -90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ (end, 120.0f * 0.017453292f);
}

TEST (ArtDescription, KnobEndBelowStartIsRaisedToStart)
{
    const auto d = describe (R"({ "knob": { "startDegrees": 150, "endDegrees": -150 } })", nullptr);
    const auto [start, end] = d.knobDegrees ({ 0.0f, 0.0f });
    EXPECT_FLOAT_EQ (start, 150.0f * 0.017453292f);
    // The two ends are not swapped: with start 150 and end -150, both come out as 150 degrees.
    EXPECT_FLOAT_EQ (end, start);
}

TEST (ArtDescription, KnobWithOneKeyMissingKeepsFallbackPair)
{
    // The null leaves no end in either document. The start of -150 is then dropped too, so a read
    // angle is never paired with a fallback one.
    const auto d = describe (R"({ "knob": { "startDegrees": -150 } })", R"({ "knob": { "endDegrees": null } })");
    EXPECT_EQ (d.knobDegrees ({ -1.0f, 1.0f }), std::make_pair (-1.0f, 1.0f));
}

TEST (ArtDescription, SharedDefaultsFileReadsAsTheFamilyDefaults)
{
    const auto file = juce::File (CORVANE_SOURCE_DIR).getChildFile ("common/art/common.json");
    marl::ArtDescription d;
    d.documents.push_back (juce::JSON::parse (file.loadFileAsString()));

    EXPECT_EQ (d.frames ("toggle", 0), 2);
    EXPECT_EQ (d.frames ("button", 0), 2);
    EXPECT_EQ (d.frames ("lamp", 0), 3);
    EXPECT_EQ (d.frames ("selector", 0), 3);
    EXPECT_EQ (d.glyphsOrder ({}), "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Ten digits, four signs, one space and 26 letters make 41, so a lost or doubled space would
    // show here.
    EXPECT_EQ (d.glyphsOrder ({}).length(), 41);
    const auto [start, end] = d.knobDegrees ({ 0.0f, 0.0f });
    // 150 degrees in radians, to either side of zero.
    EXPECT_NEAR (start, -2.6179938f, 1e-6f);
    EXPECT_NEAR (end, 2.6179938f, 1e-6f);
}
