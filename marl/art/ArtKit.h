#pragma once

namespace marl
{

/** One editor's view of the art store: the well-known arts, a copy of the description, and the
    face scale that drawings multiply with the display density. */
struct ArtKit
{
    ArtKit() = default;
    explicit ArtKit (ArtStore* storeToUse);

    Art* knob = nullptr;
    Art* toggle = nullptr;
    Art* button = nullptr;
    Art* lamp = nullptr;
    Art* bezel = nullptr;
    Art* glyphs = nullptr;
    Art* panel = nullptr;
    Art* lettering = nullptr;
    Art* selector = nullptr;

    ArtDescription description;
    ArtStore* store = nullptr;
    /** Face width over design width; the editor base sets it on every resize. */
    float scale = 1.0f;

    /** The store's art of that name, or null. */
    Art* find (const juce::String& name) const;

    /** The context's physical pixel scale times the face scale: the scale for every art drawing. */
    float physicalScale (juce::Graphics& g) const;
};

} // namespace marl
