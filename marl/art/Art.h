#pragma once

namespace marl
{

/** One named picture at up to three pixel densities (1x, 2x, 3x).
    The encoded bytes stay where the resource table keeps them; each density is decoded the first
    time a drawing asks for it, or ahead of that on the store's decoding thread, and kept from then
    on. Pictures are held as premultiplied ARGB, the format the software renderer copies and
    resamples without converting; one whose file has no alpha channel is marked opaque. */
struct Art
{
    struct Variant
    {
        const void* bytes = nullptr;  // inside the resource data; not owned
        int byteCount = 0;
        juce::Image image;            // empty until decoded
        /** The decoding started ahead of the first drawing, until its picture is taken. */
        std::shared_ptr<DecodeQueue::Job> pending;
    };

    /** Indexed by scale 1..3; slot 0 is never filled. */
    std::array<Variant, 4> variants;
    /** The highest scale that received bytes; 0 when none did. */
    int maxScale = 0;

    /** The slot index chosen for a drawing scale: the wanted density, else the next denser one
        that has bytes, else the next coarser one; 0 when there is none. */
    int variantIndexForScale (float scale) const noexcept;

    /** Queues the variant for a drawing scale on the queue unless it is decoded or queued. */
    void decodeAhead (float scale, DecodeQueue& queue);

    /** The decoded variant for a drawing scale (decoding it now if needed), or an empty image. */
    const juce::Image& imageForScale (float scale);

    /** Draws the chosen variant whole into the area; false when nothing was drawn. An opaque
        picture stretched to fit goes to device::drawOpaque: copied with the same pixels as JUCE's
        where it lands one to one, else resampled within 2 of JUCE's. */
    bool draw (juce::Graphics& g, juce::Rectangle<float> area, float scale,
               juce::RectanglePlacement placement = juce::RectanglePlacement::stretchToFit);

    /** Draws the chosen variant stretched into the area through device::drawSmooth: for a picture
        that moves or changes size every frame, resampled straight into the context's pixels. */
    bool drawMoving (juce::Graphics& g, juce::Rectangle<float> area, float scale);

    /** The decoded variant for a drawing scale when there is one and the area is not empty. */
    const juce::Image* drawableFor (juce::Rectangle<float> area, float scale);

    /** Draws one frame of a horizontal strip of frameCount equal cells, stretched into the area. */
    bool drawFrame (juce::Graphics& g, juce::Rectangle<float> area, float scale, int frame, int frameCount);
};

} // namespace marl
