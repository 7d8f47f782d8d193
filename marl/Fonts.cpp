/*
 * Builds the default typeface at a height, plain or bold.
 */
namespace marl
{

juce::Font plainFont (float height)
{
    return juce::Font (height);
}

juce::Font boldFont (float height)
{
    return juce::Font (height).withTypefaceStyle ("Bold");
}

} // namespace marl
