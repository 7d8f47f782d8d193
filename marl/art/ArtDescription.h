#pragma once

namespace marl
{

/** The parsed description documents in load order (the family's "common" file first, the product's
    "art" file after it). Lookups try the last loaded document first, path by path, and return the
    caller's default whenever the documents give nothing usable. */
struct ArtDescription
{
    std::vector<juce::var> documents;

    /** The value at a dotted path ("layout.logo"), or a void var. Arrays are never entered. */
    juce::var lookup (const juce::String& path) const;

    /** layout.NAME as (x, y, width, height) when it is an array of at least four elements. */
    juce::Rectangle<float> layout (const juce::String& name, juce::Rectangle<float> fallback) const;

    /** frames.ART as an integer, where anything below 2 reads as 1. */
    int frames (const juce::String& art, int fallback) const;

    /** glyphs.order as text. */
    juce::String glyphsOrder (const juce::String& fallback) const;

    /** knob.startDegrees and knob.endDegrees in radians; the end is never below the start. */
    std::pair<float, float> knobDegrees (std::pair<float, float> fallback) const;

    /** The frame-count rule applied to a looked-up value: void gives the fallback, below 2 gives 1. */
    static int frameCountFrom (const juce::var& value, int fallback);
};

} // namespace marl
