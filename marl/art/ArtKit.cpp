/*
 * Looks up the well-known arts once at construction, so that drawing code holds plain pointers
 * into the store, which has to outlive the kit. A null store leaves them null and the description
 * empty.
 */
namespace marl
{

ArtKit::ArtKit (ArtStore* storeToUse)
    : store (storeToUse)
{
    if (store == nullptr)
        return;

    knob      = store->find ("knob");
    toggle    = store->find ("toggle");
    button    = store->find ("button");
    lamp      = store->find ("lamp");
    bezel     = store->find ("bezel");
    glyphs    = store->find ("glyphs");
    panel     = store->find ("panel");
    lettering = store->find ("lettering");
    selector  = store->find ("selector");

    description = store->documents;
}

Art* ArtKit::find (const juce::String& name) const
{
    return store != nullptr ? store->find (name) : nullptr;
}

float ArtKit::physicalScale (juce::Graphics& g) const
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() * scale;
}

} // namespace marl
