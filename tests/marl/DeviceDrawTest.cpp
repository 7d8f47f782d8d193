/*
 * Compares marl::device's own drawing of pictures, drawOpaque() and drawSmooth(), with what JUCE
 * draws for the same picture, place, scale and clip. Each comparison renders twice onto the same
 * patterned background, once through the device call and once through JUCE, and compare() finds
 * the largest channel difference. The device calls return true when they wrote the pixels
 * themselves and false when the drawing went through JUCE, and the tests check that answer as well
 * as the pixels. Pictures that land one to one must match exactly, resampled ones within 2 steps
 * of 255, and where the call reports JUCE's route the result must be identical.
 */
#include <gtest/gtest.h>

#include <marl/marl.h>

#include <functional>
#include <optional>

namespace
{
constexpr int canvasWidth = 96, canvasHeight = 72;

/** A background with detail in every channel, so that a wrong blend or a stray write shows. */
juce::Image background()
{
    // Not cleared on creation, because the loop writes every pixel. Alpha is 255 throughout, so
    // the canvas starts opaque.
    juce::Image image (juce::Image::ARGB, canvasWidth, canvasHeight, false);

    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 5 + y), (juce::uint8) (y * 7), (juce::uint8) (x * 3 + 2 * y), (juce::uint8) 255));

    return image;
}

/** An opaque picture in the given format, every pixel different. */
juce::Image opaquePicture (juce::Image::PixelFormat format, int w, int h)
{
    // Red falls by 3 per column and green rises by 5 per row. At the 40 x 30 used here neither
    // wraps (red 200 to 83, green 40 to 185), so a picture shifted by one pixel differs
    // everywhere.
    juce::Image image (format, w, h, false);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (200 - x * 3), (juce::uint8) (40 + y * 5), (juce::uint8) (x * y), (juce::uint8) 255));

    return image;
}

/** A round, soft-edged sprite with translucent parts; with a margin it fades to nothing before
    its edges, without one its pixels reach them. */
juce::Image sprite (int w, int h, bool margin)
{
    // Cleared to transparent, since with a margin the ellipse leaves the corners untouched and
    // they must have alpha 0.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat().reduced (margin ? 2.0f : 0.0f);

    if (margin)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0c040), bounds.getCentre(),
                                                 juce::Colour (0x40202080), bounds.getTopLeft(), true));
        g.fillEllipse (bounds);
    }
    else
    {
        // Runs from opaque at the top left to about half transparent at the bottom right, so the
        // picture's edges carry real colour at differing alpha.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff30d060), bounds.getTopLeft(),
                                                 juce::Colour (0x80a02040), bounds.getBottomRight(), false));
        g.fillAll();
    }

    // A translucent bar across the middle. For a 33 x 29 sprite with a margin, the bounds of 29 x
    // 25 shrink by 8.7 and 10 on each side to 11.6 x 5, so its ends fall between pixels and come
    // out soft.
    g.setColour (juce::Colour (0xc0ffffff));
    g.fillRect (bounds.reduced (bounds.getWidth() * 0.3f, bounds.getHeight() * 0.4f));
    return image;
}

// Three kinds of clip: untouched, a list of whole-pixel rectangles, and a curved shape with partly
// covered pixels. The tests expect direct writing with the first two and JUCE's route with the
// last.
enum class ClipShape { whole, withHole, edgeTable };

void applyClip (juce::Graphics& g, ClipShape clip)
{
    if (clip == ClipShape::withHole)
    {
        // changedOutsideClip() repeats these rectangles, so the two places have to be changed
        // together.
        g.reduceClipRegion (4, 3, 80, 60);
        g.excludeClipRegion ({ 30, 20, 17, 13 });
    }
    else if (clip == ClipShape::edgeTable)
    {
        juce::Path p;
        // The half-pixel origin and the curve give the clip fractional coverage along its edge,
        // which rectangles cannot express.
        p.addEllipse (5.5f, 4.5f, 70.0f, 50.0f);
        g.reduceClipRegion (p);
    }
}

// The finished canvas together with the draw function's answer: true if it wrote the pixels
// itself.
struct Rendered
{
    juce::Image image;
    bool direct = false;
};

using Draw = std::function<bool (juce::Graphics&, const juce::Image&, juce::Rectangle<float>)>;

// Draws one picture onto a fresh background under a given clip and density. Both sides of a
// comparison go through here, so they differ in nothing but the draw function.
Rendered render (const Draw& draw, const juce::Image& picture, juce::Rectangle<float> area, float density,
                 ClipShape clip, std::function<void (juce::Graphics&)> prepare = {})
{
    Rendered out { background().createCopy() };
    juce::Graphics g (out.image);
    // The clip comes before the scale, so it covers the same pixels at every density. The quality
    // is set before prepare runs, so that prepare can lower it.
    applyClip (g, clip);   // in device px
    g.addTransform (juce::AffineTransform::scale (density));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // An empty function means no extra state, and calling an empty std::function would throw.
    if (prepare)
        prepare (g);

    out.direct = draw (g, picture, area);
    return out;
}

/** drawSmooth into an area, as a Draw. */
bool drawSmoothInto (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area)
{
    return marl::device::drawSmooth (g, picture, area);
}

// The reference side of a comparison. stretchToFit fills the area whatever the picture's
// proportions, and the answer is always false since JUCE did the drawing.
Rendered throughJuce (const juce::Image& picture, juce::Rectangle<float> area, float density, ClipShape clip,
                      std::function<void (juce::Graphics&)> prepare = {})
{
    return render ([] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> a)
                   {
                       g.drawImage (p, a, juce::RectanglePlacement::stretchToFit);
                       return false;
                   },
                   picture, area, density, clip, prepare);
}

// The largest difference in any one channel, and the first pixel, row by row, that reached it.
struct Difference { int largest = 0; juce::Point<int> where; };

// Both images must have the same size and four bytes per pixel, because the bounds come from the
// first one and four channels are read from each. The canvases made by render() fulfil this. The
// bytes compared are the stored, premultiplied ones.
Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            for (int c = 0; c < 4; ++c)
            {
                const int diff = std::abs ((int) da.getPixelPointer (x, y)[c] - (int) db.getPixelPointer (x, y)[c]);

                // Strictly greater, so a later pixel with an equal difference does not replace the
                // position already noted.
                if (diff > d.largest)
                    d = { diff, { x, y } };
            }

    return d;
}

/** Pixels that the clip keeps out must still be the background's, exactly. */
int changedOutsideClip (const juce::Image& image, ClipShape clip)
{
    // The whole canvas has no outside, and the curved clip has partly covered pixels that may
    // rightly change, so just the clip made of rectangles is checked.
    if (clip != ClipShape::withHole)
        return 0;

    const auto original = background();
    int changed = 0;

    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
        {
            // Contained pixels run from x 4 to 83 and y 3 to 62, less the hole from x 30 to 46 and
            // y 20 to 32, as the far edges of a juce::Rectangle are exclusive.
            const bool inside = juce::Rectangle<int> (4, 3, 80, 60).contains (x, y)
                             && ! juce::Rectangle<int> (30, 20, 17, 13).contains (x, y);

            if (! inside && image.getPixelAt (x, y) != original.getPixelAt (x, y))
                ++changed;
        }

    return changed;
}

const char* clipName (ClipShape c)
{
    return c == ClipShape::whole ? "whole" : (c == ClipShape::withHole ? "with a hole" : "edge table");
}
}

TEST (DeviceDraw, OpaquePicturesLandExactlyAsJuceDrawsThem)
{
    struct Case
    {
        const char* name;
        float density;
        juce::Rectangle<float> area;
        bool direct;
    };

    // The flag says whether the 40 x 30 picture lands one to one on device pixels. At density 1.5
    // the area { 2, 4, 80/3, 20 } becomes 3, 6, 40, 30, which it does. An offset of 0.05 px still
    // counts as whole, one of 0.4 px does not. At { -10, -5 } the visible part is 30 x 25 px, so
    // the copy has to start inside the picture.
    const Case cases[] = {
        { "one to one",                  1.0f, { 3, 4, 40, 30 },       true },
        { "at density 2",                2.0f, { 3, 4, 20, 15 },       true },
        { "on a half px at density 2",   2.0f, { 3.5f, 4, 20, 15 },    true },
        { "a twentieth of a px off",     1.0f, { 3.05f, 4, 40, 30 },   true },
        { "partly off the canvas",       1.0f, { -10, -5, 40, 30 },    true },
        { "at density 1.5 on whole px",  1.5f, { 2, 4, 80.0f / 3.0f, 20 }, true },
        { "four tenths of a px off",     1.0f, { 3.4f, 4, 40, 30 },    false },
        { "stretched",                   1.0f, { 3, 4, 50, 30 },       false },
    };

    for (const auto& c : cases)
        for (auto clip : { ClipShape::whole, ClipShape::withHole, ClipShape::edgeTable })
            for (auto format : { juce::Image::RGB, juce::Image::ARGB })
        {
            // Names the failing combination, as one test body runs through every case, clip and
            // format.
            SCOPED_TRACE (juce::String (c.name) + ", clip " + clipName (clip) + (format == juce::Image::RGB ? ", RGB" : ", opaque ARGB"));
            const auto picture = opaquePicture (format, 40, 30);
            const auto direct = render ([&] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> a)
                                        { return marl::device::drawOpaque (g, p, a); },
                                        picture, c.area, c.density, clip);
            const auto juce = throughJuce (picture, c.area, c.density, clip);

            // An ARGB picture that does not land one to one is resampled, within 2 of JUCE's
            // resampling; an RGB one is left to JUCE.
            const bool resampled = format == juce::Image::ARGB && ! c.direct;
            // An edge-table clip rules out direct writing for each case and format. Otherwise a
            // picture that lands one to one is written directly in both formats, and one that does
            // not is written directly if it is ARGB.
            EXPECT_EQ (direct.direct, (c.direct || resampled) && clip != ClipShape::edgeTable);
            const auto d = compare (direct.image, juce.image);
            // Zero is asked of the RGB pictures even where they are stretched, because JUCE then
            // draws both sides.
            EXPECT_LE (d.largest, resampled ? 2 : 0) << "at " << d.where.x << ", " << d.where.y;
            EXPECT_EQ (changedOutsideClip (direct.image, clip), 0);
        }
}

TEST (DeviceDraw, JuceDrawsAnOpaqueArgbPictureExactlyAsTheSameRgbPicture)
{
    // Opaque pictures are kept as ARGB: wherever they still go through JUCE, what it draws must
    // not depend on that.
    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> prepare;
        juce::Rectangle<float> area;
    };

    // These run as prepare, after render() has chosen high quality, and so replace that choice.
    const auto low = [] (juce::Graphics& g) { g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); };
    const auto medium = [] (juce::Graphics& g) { g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality); };
    // The mirrored case maps x to 90 - x, so the area from 3 to 43 lands between 47 and 87 and
    // stays on the canvas. Without that shift it would lie left of it and the comparison would
    // prove nothing.
    const Case cases[] = {
        { "one to one",                 {},  { 3, 4, 40, 30 } },
        { "sub-pixel placed",           {},  { 3.4f, 4.7f, 40, 30 } },
        { "stretched",                  {},  { 3.2f, 4, 57.3f, 21.5f } },
        { "shrunk, medium quality",     medium, { 5.5f, 2, 23.1f, 19 } },
        { "stretched, low quality",     low, { 3.2f, 4, 57.3f, 21.5f } },
        { "half opacity",               [] (juce::Graphics& g) { g.setOpacity (0.5f); }, { 3.4f, 4, 50, 30 } },
        { "rotated",                    [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f, 40, 30)); }, { 10, 12, 45, 33 } },
        { "mirrored",                   [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (90.0f, 0.0f)); }, { 3, 4, 40, 30 } },
        { "in a transparency layer",    [] (juce::Graphics& g) { g.beginTransparencyLayer (0.7f); }, { 3.3f, 4, 44, 30 } },
    };

    const auto rgb = opaquePicture (juce::Image::RGB, 40, 30);
    // Converted from the RGB picture rather than built again, so both hold the same colours and
    // differ in format alone.
    const auto argb = rgb.convertedToFormat (juce::Image::ARGB);

    for (const auto& c : cases)
        for (auto clip : { ClipShape::whole, ClipShape::withHole, ClipShape::edgeTable })
        {
            SCOPED_TRACE (juce::String (c.name) + ", clip " + clipName (clip));
            // The case's name decides whether the layer is closed, so a case that begins a layer
            // needs "layer" in its name.
            const bool layer = juce::String (c.name).contains ("layer");
            auto draw = [layer] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> a)
            {
                g.drawImage (p, a, juce::RectanglePlacement::stretchToFit);
                // prepare opened the layer and its content reaches the canvas when it is ended, so
                // this has to happen after the picture is drawn.
                if (layer) g.endTransparencyLayer();
                return false;
            };

            const auto fromRgb = render (draw, rgb, c.area, 1.0f, clip, c.prepare);
            const auto fromArgb = render (draw, argb, c.area, 1.0f, clip, c.prepare);
            const auto d = compare (fromRgb.image, fromArgb.image);
            // No tolerance here: JUCE draws both sides, and an opaque alpha channel must not alter
            // a single value.
            EXPECT_EQ (d.largest, 0) << "at " << d.where.x << ", " << d.where.y;
        }
}

TEST (DeviceDraw, SpritesStayWithinTwoOfJucesResampling)
{
    // A sprite is drawn stretched into an area, or under a transform of any kind. Without a margin
    // the picture's own edge is drawn: its coverage and its clamped samples.
    struct Case
    {
        const char* name;
        bool margin;
        float density;
        // If set, the sprite is stretched into this area and the transform is ignored. If empty,
        // the sprite is drawn under the transform.
        std::optional<juce::Rectangle<float>> area;
        juce::AffineTransform transform = {};
    };

    // Moves the middle of the 33 x 29 sprite to the origin, so the scaling and turning that follow
    // act about its middle and the last translation says where that middle ends up. Mirrored and
    // moved to x 40, for example, the sprite's left edge lands at 56.5 and its right edge at 23.5.
    const auto centre = juce::AffineTransform::translation (-16.5f, -14.5f);
    // The density 2 case doubles to 10.3, 8.6, 34.4 and 30.2 device px, so it is enlarged a little
    // as well as placed off the pixel grid.
    const Case cases[] = {
        { "one to one",                    true,  1.0f, juce::Rectangle<float> { 10, 8, 33, 29 } },
        { "sub-pixel placed",              true,  1.0f, juce::Rectangle<float> { 10.3f, 8.6f, 33, 29 } },
        { "shrunk",                        true,  1.0f, juce::Rectangle<float> { 10.3f, 8.6f, 24.1f, 21.2f } },
        { "enlarged",                      true,  1.0f, juce::Rectangle<float> { 7.7f, 3.2f, 61.5f, 52.3f } },
        { "at density 2",                  true,  2.0f, juce::Rectangle<float> { 5.15f, 4.3f, 17.2f, 15.1f } },
        { "partly off the canvas",         true,  1.0f, juce::Rectangle<float> { -9.5f, -4.25f, 45.3f, 40 } },
        { "edges reaching the picture",    false, 1.0f, juce::Rectangle<float> { 10.3f, 8.6f, 30.7f, 27.2f } },
        { "turned a little",               true,  1.0f, {}, centre.rotated (0.3f).translated (40.3f, 30.7f) },
        { "turned and stretched",          true,  1.0f, {}, centre.scaled (0.7f, 2.1f).rotated (-1.2f).translated (45.0f, 33.2f) },
        { "turned past a right angle",     true,  2.0f, {}, centre.rotated (2.0f).translated (20.6f, 17.1f) },
        { "mirrored",                      true,  1.0f, {}, centre.scaled (-1.0f, 1.0f).translated (40.0f, 30.0f) },
        { "upright, sub-pixel placed",     true,  1.0f, {}, centre.translated (40.37f, 30.61f) },
        { "turned, edges reaching",        false, 1.0f, {}, centre.scaled (1.3f, 1.8f).rotated (0.45f).translated (44.2f, 35.9f) },
        { "turned, partly off the canvas", false, 1.0f, {}, centre.scaled (1.5f).rotated (-0.7f).translated (8.5f, 60.25f) },
    };

    for (const auto& c : cases)
        for (auto clip : { ClipShape::whole, ClipShape::withHole })
        {
            SCOPED_TRACE (juce::String (c.name) + ", clip " + clipName (clip));
            const auto picture = sprite (33, 29, c.margin);
            // For a transform case this is an empty rectangle, which render() passes on and
            // neither draw function uses.
            const auto area = c.area.value_or (juce::Rectangle<float>());
            const auto t = c.transform;
            const bool inArea = c.area.has_value();

            const auto direct = render ([&] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> a)
                                        { return inArea ? marl::device::drawSmooth (g, p, a) : marl::device::drawSmooth (g, p, t); },
                                        picture, area, c.density, clip);
            const auto juce = render ([&] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> a)
                                      {
                                          if (inArea)
                                              g.drawImage (p, a, juce::RectanglePlacement::stretchToFit);
                                          else
                                              g.drawImageTransformed (p, t);
                                          return false;
                                      },
                                      picture, area, c.density, clip);

            // Without this check a call that handed everything to JUCE would pass with a
            // difference of 0.
            EXPECT_TRUE (direct.direct);
            const auto d = compare (direct.image, juce.image);
            EXPECT_LE (d.largest, 2) << "at " << d.where.x << ", " << d.where.y;
            EXPECT_EQ (changedOutsideClip (direct.image, clip), 0);
        }
}

// Covers state held by the graphics context. Turning or mirroring the context sends these area
// calls through JUCE, whereas a turn or mirror given to drawSmooth() as its own transform is drawn
// directly in the sprite test.
TEST (DeviceDraw, StatesThatCannotBeWrittenDirectlyGoThroughJuce)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> prepare;
        ClipShape clip;
    };

    const Case cases[] = {
        { "half opacity",      [] (juce::Graphics& g) { g.setOpacity (0.5f); },                                    ClipShape::whole },
        { "rotated",           [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.1f)); }, ClipShape::whole },
        { "mirrored",          [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (90.0f, 0.0f)); }, ClipShape::whole },
        { "edge-table clip",   {},                                                                                 ClipShape::edgeTable },
        { "transparency layer at half", [] (juce::Graphics& g) { g.beginTransparencyLayer (0.5f); },              ClipShape::whole },
    };

    const auto opaque = opaquePicture (juce::Image::RGB, 40, 30);
    const auto soft = sprite (33, 29, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Found by the start of the case's name, so a layer case has to keep that beginning or its
        // layer would be left open.
        const bool layer = juce::String (c.name).startsWith ("transparency");

        auto a = render ([&] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> area)
                         {
                             const bool direct = marl::device::drawOpaque (g, p, area);
                             // Ended after the draw call and before render() returns, so the
                             // layer's content, at half opacity, is on the canvas when the images
                             // are compared.
                             if (layer) g.endTransparencyLayer();
                             return direct;
                         }, opaque, { 3, 4, 40, 30 }, 1.0f, c.clip, c.prepare);
        auto b = render ([&] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> area)
                         {
                             g.drawImage (p, area, juce::RectanglePlacement::stretchToFit);
                             if (layer) g.endTransparencyLayer();
                             return false;
                         }, opaque, { 3, 4, 40, 30 }, 1.0f, c.clip, c.prepare);

        // Inside a layer either route is accepted, so the answer is left unchecked there and the
        // pixels alone have to agree.
        if (! layer)
        {
            EXPECT_FALSE (a.direct);
        }

        // Holds for the layer case too: the opaque picture lands one to one at { 3, 4 }, so a
        // direct copy into the layer must give JUCE's exact pixels.
        EXPECT_EQ (compare (a.image, b.image).largest, 0);

        // The same states with a soft sprite shrunk from 33 x 29 to 24.1 x 21.2, which needs
        // resampling where the opaque picture needed none.
        const auto s = render ([&] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> area)
                               {
                                   const bool direct = marl::device::drawSmooth (g, p, area);
                                   if (layer) g.endTransparencyLayer();
                                   return direct;
                               }, soft, { 10.3f, 8.6f, 24.1f, 21.2f }, 1.0f, c.clip, c.prepare);
        const auto t = render ([&] (juce::Graphics& g, const juce::Image& p, juce::Rectangle<float> area)
                               {
                                   g.drawImage (p, area, juce::RectanglePlacement::stretchToFit);
                                   if (layer) g.endTransparencyLayer();
                                   return false;
                               }, soft, { 10.3f, 8.6f, 24.1f, 21.2f }, 1.0f, c.clip, c.prepare);

        if (! layer)
        {
            EXPECT_FALSE (s.direct);
        }

        // In a layer the sprite may be resampled directly and gets the usual tolerance of 2. In
        // the other cases JUCE draws both sides, so nothing may differ.
        EXPECT_LE (compare (s.image, t.image).largest, layer ? 2 : 0);
    }
}

TEST (DeviceDraw, LowQualityAndNonArgbSpritesGoThroughJuce)
{
    const auto soft = sprite (33, 29, true);
    const juce::Rectangle<float> area { 10.3f, 8.6f, 24.1f, 21.2f };

    auto low = [] (juce::Graphics& g) { g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); };
    // The same sprite and area are written directly at high quality in the sprite test, so the
    // lowered quality is what makes the difference here.
    const auto a = render (drawSmoothInto, soft, area, 1.0f, ClipShape::whole, low);
    const auto b = throughJuce (soft, area, 1.0f, ClipShape::whole, low);
    EXPECT_FALSE (a.direct);
    EXPECT_EQ (compare (a.image, b.image).largest, 0);

    // At high quality with an unclipped canvas, the picture's RGB format is the reason left for
    // drawSmooth() to go through JUCE.
    const auto rgb = opaquePicture (juce::Image::RGB, 40, 30);
    const auto c = render (drawSmoothInto, rgb, area, 1.0f, ClipShape::whole);
    const auto d = throughJuce (rgb, area, 1.0f, ClipShape::whole);
    EXPECT_FALSE (c.direct);
    EXPECT_EQ (compare (c.image, d.image).largest, 0);
}
