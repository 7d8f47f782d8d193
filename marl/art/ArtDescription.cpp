/*
 * Reads layout areas, frame counts, glyph order and knob angles out of parsed JSON documents. The
 * readers go through lookup, which walks a dotted path in one document after another, last loaded
 * first, until a value that is not void turns up.
 */
namespace marl
{

static juce::var lookupIn (const juce::var& document, const juce::StringArray& names)
{
    juce::var current = document;

    for (const auto& name : names)
    {
        auto* object = current.getDynamicObject();

        // Arrays and plain values have no dynamic object, so a path that goes on past one finds
        // nothing; so does a path with an empty name, as in "layout..logo".
        if (object == nullptr || name.isEmpty())
            return {};

        const juce::Identifier id (name);

        if (! object->hasProperty (id))
            return {};

        current = object->getProperty (id);
    }

    return current;
}

juce::var ArtDescription::lookup (const juce::String& path) const
{
    const auto names = juce::StringArray::fromTokens (path, ".", {});

    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
    {
        auto value = lookupIn (*it, names);

        if (! value.isVoid())
            return value;
    }

    return {};
}

juce::Rectangle<float> ArtDescription::layout (const juce::String& name, juce::Rectangle<float> fallback) const
{
    const auto value = lookup ("layout." + name);

    if (! value.isArray() || value.size() < 4)
        return fallback;

    return { (float) value[0], (float) value[1], (float) value[2], (float) value[3] };
}

int ArtDescription::frameCountFrom (const juce::var& value, int fallback)
{
    if (value.isVoid())
        return fallback;

    const int count = (int) value;
    return count < 2 ? 1 : count;
}

int ArtDescription::frames (const juce::String& art, int fallback) const
{
    return frameCountFrom (lookup ("frames." + art), fallback);
}

juce::String ArtDescription::glyphsOrder (const juce::String& fallback) const
{
    const auto value = lookup ("glyphs.order");
    return value.isVoid() ? fallback : value.toString();
}

std::pair<float, float> ArtDescription::knobDegrees (std::pair<float, float> fallback) const
{
    const auto startValue = lookup ("knob.startDegrees");
    const auto endValue = lookup ("knob.endDegrees");

    // One angle without the other gives the whole fallback pair, never a mix.
    if (startValue.isVoid() || endValue.isVoid())
        return fallback;

    constexpr float radiansPerDegree = 0.017453292f;
    const float start = (float) startValue * radiansPerDegree;
    // An end below the start is raised to it: a start of 225 and an end of 135 degrees both give
    // about 3.927, a sweep of zero.
    const float end = std::max ((float) endValue * radiansPerDegree, start);
    return { start, end };
}

} // namespace marl
