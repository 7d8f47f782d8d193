#pragma once

/*  Pictures drawn straight into the pixels behind a Graphics context.

    JUCE's software renderer draws every picture through a general pixel loop: an opaque picture
    that lands one picture px on one device px is blended pixel by pixel, and a scaled picture is
    resampled through its span interpolator and a scratch line. For the face, which draws a panel
    of several million pixels and a knob that moves every frame, those loops are most of a frame.

    These functions write the same pictures directly when the context is the software renderer in a
    state that allows it: a clip made of whole rectangles, a transform that only scales and
    translates, full opacity and a 32-bit ARGB target. In any other state they call
    Graphics::drawImage, so the result never depends on which path was taken beyond the rounding
    documented on each. Both return true when they wrote the pixels themselves.
*/

namespace marl::device
{

/** Draws a picture that has no transparent pixel (an RGB image, or an ARGB image whose every
    pixel has alpha 255) into area, stretched to fit. Where JUCE itself would copy the picture
    untransformed (a scale within 0.002 of one device px per picture px, placed on whole device
    px), the rows are copied directly; the pixels are identical to JUCE's. An ARGB picture that
    does not land one to one is resampled by drawSmooth when resampleDirectly is true, by JUCE
    otherwise. */
bool drawOpaque (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area,
                 bool resampleDirectly = true);

/** Draws an ARGB picture into area, stretched to fit, resampled bilinearly from the pixel
    centres with its edges clamped, and blended over what is there. Each channel is within 2 of
    what JUCE draws at medium or high resampling quality. Other formats, low quality and any
    other context go to Graphics::drawImage. */
bool drawSmooth (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area);

/** As drawSmooth, for an ARGB picture drawn under any transform (Graphics::drawImageTransformed):
    the pixels it covers and their coverage come from the same edge table as JUCE's. */
bool drawSmooth (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform);

} // namespace marl::device
