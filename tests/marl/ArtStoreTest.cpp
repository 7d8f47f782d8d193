/*
 * Follows embedded resources from their names to drawn pixels: a name is parsed into stem, density
 * and extension, pictures are gathered by stem in an ArtStore, and JSON documents are collected
 * beside them. A picture is decoded when a scale first asks for its density and then stays in its
 * variant, which the tests observe through variants[d].image. Variants point into the table's
 * bytes, so each ResourceTable has to outlive the use of its store. The later tests cover the
 * cache that shares stores, strip and placement drawing, and ArtKit, which looks its arts up in a
 * store.
 */
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "TestArt.h"

using marl::Art;
using marl::ArtStore;

//==============================================================================
namespace
{
// For a rejected name the stem, scale and extension are placeholders that the test does not
// compare.
struct NameCase
{
    const char* name;
    bool accepted;
    const char* stem;
    int scale;
    const char* extension;
};

void PrintTo (const NameCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
    if (c.accepted)
        *os << ": stem \"" << c.stem << "\", scale " << c.scale << ", extension \"" << c.extension << '"';
    else
        *os << ": rejected";
}
} // namespace

class ResourceNameParsing : public ::testing::TestWithParam<NameCase> {};

TEST_P (ResourceNameParsing, SplitsStemScaleAndExtension)
{
    const auto& c = GetParam();
    const auto parsed = marl::parseResourceName (c.name);

    // An assertion and not an expectation, because the lines below dereference parsed and must not
    // run when it is empty.
    ASSERT_EQ (parsed.has_value(), c.accepted) << c.name;

    if (c.accepted)
    {
        EXPECT_EQ (parsed->stem, c.stem) << c.name;
        EXPECT_EQ (parsed->scale, c.scale) << c.name;
        EXPECT_EQ (parsed->extension, c.extension) << c.name;
    }
}

// The extension is what follows the last underscore, in lower case: logo_2x_PNG splits into
// logo_2x and png, and then 2x comes off together with its underscore. Only 1x, 2x and 3x with a
// small x count as a density, so panel4x and panel2X stay whole at scale 1. A bare 2x remains the
// stem, as nothing would be left without it, while _2x_png is rejected.
INSTANTIATE_TEST_SUITE_P (Names, ResourceNameParsing, ::testing::Values (
    NameCase { "boot1x_png",        true,  "boot",        1, "png" },
    NameCase { "knobshadow3x_png",  true,  "knobshadow",  3, "png" },
    NameCase { "art_json",          true,  "art",         1, "json" },
    NameCase { "common_json",       true,  "common",      1, "json" },
    NameCase { "logo_2x_PNG",       true,  "logo",        2, "png" },
    NameCase { "2x_png",            true,  "2x",          1, "png" },
    NameCase { "ab2x_png",          true,  "ab",          2, "png" },
    NameCase { "panel4x_png",       true,  "panel4x",     1, "png" },
    NameCase { "panel0x_png",       true,  "panel0x",     1, "png" },
    NameCase { "panel2X_png",       true,  "panel2X",     1, "png" },
    NameCase { "my_art_json",       true,  "my_art",      1, "json" },
    NameCase { "_png",              false, "",            0, "" },
    NameCase { "noextension",       false, "",            0, "" },
    NameCase { "_2x_png",           false, "",            0, "" }),
    casenames::by ([] (const NameCase& c) { return std::string (c.accepted ? "Accepts_" : "Rejects_") + c.name; }));

//==============================================================================
namespace
{
struct VariantCase
{
    const char* description;
    std::vector<int> densities;   // which of 1x, 2x, 3x the art has
    float scale;
    // Serves as the index into the colours, as the factor of the expected width and as the index
    // into variants.
    int expectedDensity;
};

void PrintTo (const VariantCase& c, std::ostream* os)
{
    *os << c.description;
}
} // namespace

class VariantChoice : public ::testing::TestWithParam<VariantCase> {};

// Each density is a solid picture of its own colour and size, so both the decoded pixels and
// the dimensions show which variant was chosen.
TEST_P (VariantChoice, PicksWantedDensityElseDenserElseCoarser)
{
    const auto& c = GetParam();
    // Entry 0 is a filler, so that a density of 1 to 3 can be used directly as the index.
    const juce::Colour colours[] = { {}, juce::Colours::red, juce::Colours::green, juce::Colours::blue };

    testart::ResourceTable table;
    // Density 2, for example, becomes dot2x_png, 8 by 4 pixels and green.
    for (int d : c.densities)
        table.addImage ("dot" + std::to_string (d) + "x_png", testart::solidImage (4 * d, 2 * d, colours[d]));

    auto store = ArtStore::fromSource (table.source());
    auto* art = store->find ("dot");
    ASSERT_NE (art, nullptr);

    const auto& image = art->imageForScale (c.scale);
    ASSERT_TRUE (image.isValid()) << c.description;
    EXPECT_EQ (image.getWidth(), 4 * c.expectedDensity) << c.description;
    EXPECT_TRUE (testart::near (image.getPixelAt (0, 0), colours[c.expectedDensity])) << c.description;

    // Runs over all three densities, also those the art lacks, whose image must be invalid as
    // well. Decoding more than the chosen one would fail here even if the returned picture were
    // right.
    for (int d = 1; d <= 3; ++d)
        EXPECT_EQ (art->variants[(size_t) d].image.isValid(), d == c.expectedDensity)
            << c.description << ": only the chosen density is decoded, not " << d << "x";
}

// The wanted density is the scale rounded up with a little slack, held within 1 to 3: 2.0009 still
// counts as 2, while 2.002 asks for 3. If that density is missing, a denser one is preferred, so
// 1x and 3x at scale 2 give 3x. A coarser one serves only when nothing denser exists, so 1x and 2x
// at scale 3 give 2x.
INSTANTIATE_TEST_SUITE_P (Scales, VariantChoice, ::testing::Values (
    VariantCase { "scale 1 picks 1x",                 { 1, 2, 3 }, 1.0f,    1 },
    VariantCase { "scale 1.001 still picks 1x",       { 1, 2, 3 }, 1.001f,  1 },
    VariantCase { "scale 0.5 picks 1x",               { 1, 2, 3 }, 0.5f,    1 },
    VariantCase { "scale 2.0 picks 2x",               { 1, 2, 3 }, 2.0f,    2 },
    VariantCase { "scale 2.0009 picks 2x",            { 1, 2, 3 }, 2.0009f, 2 },
    VariantCase { "scale 2.002 picks 3x",             { 1, 2, 3 }, 2.002f,  3 },
    VariantCase { "scale 4 picks 3x",                 { 1, 2, 3 }, 4.0f,    3 },
    VariantCase { "only 1x serves scale 1",           { 1 },       1.0f,    1 },
    VariantCase { "only 1x serves scale 3",           { 1 },       3.0f,    1 },
    VariantCase { "only 2x and 3x: scale 1 gets 2x",  { 2, 3 },    1.0f,    2 },
    VariantCase { "1x and 3x at scale 2 gets 3x",     { 1, 3 },    2.0f,    3 },
    VariantCase { "1x and 2x at scale 3 gets 2x",     { 1, 2 },    3.0f,    2 }),
    casenames::by ([] (const VariantCase& c) { return c.description; }));

TEST (ArtStore, DecodedVariantIsKeptAndReturnedAgain)
{
    testart::ResourceTable table;
    table.addImage ("dot1x_png", testart::solidImage (4, 4, juce::Colours::red));
    auto store = ArtStore::fromSource (table.source());
    auto* art = store->find ("dot");
    ASSERT_NE (art, nullptr);

    const auto& first = art->imageForScale (1.0f);
    const auto& second = art->imageForScale (1.0f);
    // Compares addresses, not pictures: both calls must return a reference to the one image kept
    // in the art.
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

TEST (ArtStore, PicturesPointIntoTheResourceBytes)
{
    testart::ResourceTable table;
    table.addImage ("dot1x_png", testart::solidImage (4, 4, juce::Colours::red));
    auto store = ArtStore::fromSource (table.source());
    auto* art = store->find ("dot");
    ASSERT_NE (art, nullptr);

    int size = 0;
    const char* data = table.lookup ("dot1x_png", size);
    // The variant holds the address of the resource itself, not a copy, so the bytes must stay in
    // place as long as the store may decode them. Variants are indexed by density, which makes
    // element 1 the 1x picture. The cast to void makes GoogleTest print an address and not a C
    // string.
    EXPECT_EQ (art->variants[1].bytes, static_cast<const void*> (data));
    EXPECT_EQ (art->variants[1].byteCount, size);
    EXPECT_EQ (art->maxScale, 1);
}

TEST (ArtStore, LaterResourceOfSameStemAndScaleWins)
{
    testart::ResourceTable table;
    table.addImage ("dot2x_png", testart::solidImage (8, 8, juce::Colours::red));
    // Both names parse to stem dot at scale 2, because the underscore before the density is
    // dropped, so they compete for the same variant.
    table.addImage ("dot_2x_png", testart::solidImage (8, 8, juce::Colours::blue));
    auto store = ArtStore::fromSource (table.source());
    auto* art = store->find ("dot");
    ASSERT_NE (art, nullptr);

    EXPECT_TRUE (testart::near (art->imageForScale (2.0f).getPixelAt (3, 3), juce::Colours::blue));
}

TEST (ArtStore, UndecodableBytesGiveEmptyImageAndDrawNothing)
{
    testart::ResourceTable table;
    // Three bytes are fewer than a PNG signature has; the next entry is long enough for one but
    // does not match it. The sizes leave out the terminating zero.
    table.add ("bad1x_png", juce::MemoryBlock ("abc", 3));
    table.add ("noise1x_png", juce::MemoryBlock ("not a picture at all", 20));
    auto store = ArtStore::fromSource (table.source());

    for (auto* name : { "bad", "noise" })
    {
        auto* art = store->find (name);
        // The art is found even so, because looking it up decodes nothing. Bad bytes show only
        // when a picture is asked for.
        ASSERT_NE (art, nullptr) << name;
        EXPECT_FALSE (art->imageForScale (1.0f).isValid()) << name;

        juce::Image canvas (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (canvas);
        EXPECT_FALSE (art->draw (g, { 0, 0, 10, 10 }, 1.0f)) << name;
        // A single frame spanning the whole picture, so the refusal comes from the missing image
        // and not from the frame arguments.
        EXPECT_FALSE (art->drawFrame (g, { 0, 0, 10, 10 }, 1.0f, 0, 1)) << name;
    }
}

TEST (ArtStore, FindIsCaseSensitiveAndMissingGivesNull)
{
    testart::ResourceTable table;
    table.addImage ("Dot1x_png", testart::solidImage (2, 2, juce::Colours::red));
    auto store = ArtStore::fromSource (table.source());

    // Parsing puts the extension in lower case but leaves the stem as written, so Dot and dot are
    // different arts.
    EXPECT_NE (store->find ("Dot"), nullptr);
    EXPECT_EQ (store->find ("dot"), nullptr);
    EXPECT_EQ (store->find ("panel"), nullptr);
}

TEST (ArtStore, EmptyOrBrokenSourcesGiveEmptyStores)
{
    EXPECT_TRUE (ArtStore::fromSource ({})->arts.empty());

    testart::ResourceTable table;
    table.addImage ("dot1x_png", testart::solidImage (2, 2, juce::Colours::red));
    auto source = table.source();

    // Each copy of the working source loses just one part, so the getter and the count are checked
    // independently.
    auto noGetter = source;
    noGetter.getResource = nullptr;
    EXPECT_TRUE (ArtStore::fromSource (noGetter)->arts.empty());

    auto noCount = source;
    noCount.count = 0;
    EXPECT_TRUE (ArtStore::fromSource (noCount)->arts.empty());
}

//==============================================================================
TEST (ArtStoreDocuments, CommonAlwaysComesBeforeArtWhateverTheTableOrder)
{
    testart::ResourceTable table;
    // The table lists art first and common last, the reverse of the order expected. The charset
    // document parses well but is not taken into the list.
    table.addText ("art_json", R"({ "who": "art" })");
    table.addText ("charset_json", R"({ "who": "charset" })");
    table.addText ("common_json", R"({ "who": "common" })");
    auto store = ArtStore::fromSource (table.source());

    const auto& docs = store->documents.documents;
    ASSERT_EQ (docs.size(), 2u);
    // The position carries the precedence, since ArtDescription lets later documents override
    // earlier ones.
    EXPECT_EQ (docs[0]["who"].toString(), "common");
    EXPECT_EQ (docs[1]["who"].toString(), "art");
}

TEST (ArtStoreDocuments, BrokenOrNonObjectDocumentsAreLeftOut)
{
    testart::ResourceTable table;
    // Valid JSON, but an array has no named properties to look up. The art_json text below breaks
    // off in the middle and does not parse at all.
    table.addText ("common_json", R"([ 1, 2, 3 ])");
    table.addText ("art_json", R"({ "who": )");
    // Its name parses to stem art at scale 2, so it still counts as the art document, and the
    // broken one before it does not block it.
    table.addText ("art2x_json", R"({ "who": "art at 2x" })");
    auto store = ArtStore::fromSource (table.source());

    const auto& docs = store->documents.documents;
    // Stops the test if the list is empty, since docs[0] is read next.
    ASSERT_EQ (docs.size(), 1u);
    EXPECT_EQ (docs[0]["who"].toString(), "art at 2x");
}

//==============================================================================
TEST (ArtStoreCache, OpenEditorsShareOneStoreAndANewCacheBuildsANewOne)
{
    testart::ResourceTable table;
    table.addImage ("dot1x_png", testart::solidImage (2, 2, juce::Colours::red));
    const auto source = table.source();

    // A weak pointer watches the cache without keeping it alive. A shared one here would make the
    // expiry check below fail.
    std::weak_ptr<marl::ArtStoreCache> firstCache;
    {
        auto a = marl::ArtStoreCache::instance();
        auto b = marl::ArtStoreCache::instance();
        EXPECT_EQ (a, b);

        auto* storeA = a->storeFor (source);
        auto* storeB = b->storeFor (source);
        EXPECT_EQ (storeA, storeB);

        // A decode through one holder is seen by the other.
        storeA->find ("dot")->imageForScale (1.0f);
        // Looks only at the image already present and asks for no scale, so a valid image must
        // come from the decode made through storeA.
        EXPECT_TRUE (storeB->find ("dot")->variants[1].image.isValid());

        firstCache = a;
    }

    // Both holders ended with the block above. This also needs every other holder in the process
    // to be gone, so a test that kept the cache alive would break it.
    EXPECT_TRUE (firstCache.expired()) << "the cache dies with its last holder";

    auto c = marl::ArtStoreCache::instance();
    auto* storeC = c->storeFor (source);
    ASSERT_NE (storeC->find ("dot"), nullptr);
    // The new store might sit at the address of the old one, so comparing pointers would tell
    // nothing. The undecoded variant is the sign of a fresh store.
    EXPECT_FALSE (storeC->find ("dot")->variants[1].image.isValid()) << "a new store decodes afresh";
}

TEST (ArtStoreCache, DifferentSourcesNeverMix)
{
    testart::ResourceTable first, second;
    first.addImage ("one1x_png", testart::solidImage (2, 2, juce::Colours::red));
    second.addImage ("two1x_png", testart::solidImage (2, 2, juce::Colours::red));

    // The stores are reached through plain pointers and the cache dies with its last holder, so
    // this one is kept for the whole test.
    auto cache = marl::ArtStoreCache::instance();
    auto* a = cache->storeFor (first.source());
    auto* b = cache->storeFor (second.source());

    EXPECT_NE (a, b);
    EXPECT_NE (a->find ("one"), nullptr);
    EXPECT_EQ (a->find ("two"), nullptr);
    EXPECT_NE (b->find ("two"), nullptr);
}

//==============================================================================
class StripFrames : public ::testing::Test
{
protected:
    // The order fixes the frame numbers: red is frame 0, green 1 and blue 2.
    const std::vector<juce::Colour> cells { juce::Colours::red, juce::Colours::green, juce::Colours::blue };

    // Draws one frame over a fresh transparent canvas and returns the centre pixel. If drawFrame
    // refuses, the result is a transparent colour that is near none of the cells.
    juce::Colour drawnFrame (Art& art, int frame, int frameCount)
    {
        juce::Image canvas (juce::Image::ARGB, 12, 12, true);
        juce::Graphics g (canvas);
        const bool drew = art.drawFrame (g, { 0, 0, 12, 12 }, 1.0f, frame, frameCount);
        return drew ? canvas.getPixelAt (6, 6) : juce::Colour();
    }
};

TEST_F (StripFrames, FrameIndexIsClampedIntoTheStrip)
{
    testart::ResourceTable table;
    table.addImage ("strip1x_png", testart::stripImage (10, 10, cells));
    auto store = ArtStore::fromSource (table.source());
    auto& art = *store->find ("strip");

    EXPECT_TRUE (testart::near (drawnFrame (art, 0, 3), juce::Colours::red));
    EXPECT_TRUE (testart::near (drawnFrame (art, 1, 3), juce::Colours::green));
    EXPECT_TRUE (testart::near (drawnFrame (art, 2, 3), juce::Colours::blue));
    // Out of range indices go to the nearest end: 7 shows frame 2, and -1 shows frame 0 without
    // wrapping round to the last.
    EXPECT_TRUE (testart::near (drawnFrame (art, 7, 3), juce::Colours::blue));
    EXPECT_TRUE (testart::near (drawnFrame (art, -1, 3), juce::Colours::red));
}

TEST_F (StripFrames, RemainderColumnsAreNeverShown)
{
    // Three 3-pixel cells plus one magenta column: a 10-pixel strip cut into 3 frames.
    testart::ResourceTable table;
    // The last argument adds the spare column, giving 3 * 3 + 1 = 10 pixels. Whole division makes
    // cells 10 / 3 = 3 wide, so frame 2 takes columns 6 to 8 and column 9 belongs to no frame.
    table.addImage ("strip1x_png", testart::stripImage (3, 4, cells, 1));
    auto store = ArtStore::fromSource (table.source());
    auto& art = *store->find ("strip");

    juce::Image canvas (juce::Image::ARGB, 30, 4, true);
    {
        juce::Graphics g (canvas);
        // Frame 2 lies between the green cell and the spare column, so a cut that is too wide on
        // either side brings in a wrong colour.
        ASSERT_TRUE (art.drawFrame (g, { 0, 0, 30, 4 }, 1.0f, 2, 3));
    }

    // Checks the full width, because a neighbouring column blended in by the tenfold stretch would
    // show at the first or last pixels.
    for (int x = 0; x < 30; ++x)
        EXPECT_TRUE (testart::near (canvas.getPixelAt (x, 2), juce::Colours::blue, 8)) << "x " << x;
}

TEST_F (StripFrames, NothingDrawnForEmptyAreaOrNoFramesOrNarrowStrip)
{
    testart::ResourceTable table;
    table.addImage ("strip1x_png", testart::stripImage (1, 4, cells));
    auto store = ArtStore::fromSource (table.source());
    auto& art = *store->find ("strip");

    juce::Image canvas (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (canvas);
    EXPECT_FALSE (art.drawFrame (g, { 0, 0, 0, 10 }, 1.0f, 0, 3));
    EXPECT_FALSE (art.drawFrame (g, { 0, 0, 10, -1 }, 1.0f, 0, 3));
    EXPECT_FALSE (art.drawFrame (g, { 0, 0, 10, 10 }, 1.0f, 0, 0));
    EXPECT_FALSE (art.drawFrame (g, { 0, 0, 10, 10 }, 1.0f, 0, 4)) << "3 pixels in 4 frames: cells 0 wide";
    // The counterpart to the refusals above: the same strip and area do draw with three frames,
    // whose cells are 3 / 3 = 1 pixel wide.
    EXPECT_TRUE (art.drawFrame (g, { 0, 0, 10, 10 }, 1.0f, 0, 3));
    EXPECT_FALSE (art.draw (g, { 0, 0, 0, 0 }, 1.0f));
}

TEST (ArtDraw, PlacementKeepsAspectWhenAsked)
{
    testart::ResourceTable table;
    table.addImage ("wide1x_png", testart::solidImage (20, 10, juce::Colours::red));
    auto store = ArtStore::fromSource (table.source());
    auto& art = *store->find ("wide");

    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (canvas);
        // The 20 by 10 picture already fits the width of the square, so it keeps its size and is
        // centred in rows 5 to 14. Rows 2 and 17 stay transparent, where stretching would have
        // filled them.
        ASSERT_TRUE (art.draw (g, { 0, 0, 20, 20 }, 1.0f, juce::RectanglePlacement::centred));
    }

    EXPECT_EQ (canvas.getPixelAt (10, 2).getAlpha(), 0) << "above the centred picture";
    EXPECT_TRUE (testart::near (canvas.getPixelAt (10, 10), juce::Colours::red));
    EXPECT_EQ (canvas.getPixelAt (10, 17).getAlpha(), 0) << "below the centred picture";
}

//==============================================================================
TEST (ArtKit, FindsTheWellKnownArtsAndCopiesTheDescription)
{
    testart::ResourceTable table;
    for (auto* name : { "knob", "toggle", "button", "lamp", "bezel", "glyphs", "panel", "lettering", "selector" })
        table.addImage (std::string (name) + "1x_png", testart::solidImage (2, 2, juce::Colours::red));
    table.addText ("common_json", R"({ "frames": { "lamp": 3 } })");
    auto store = ArtStore::fromSource (table.source());

    // The kit keeps the plain store pointer, so the store must outlive it.
    const marl::ArtKit kit (store.get());
    const Art* expected[] = { store->find ("knob"), store->find ("toggle"), store->find ("button"),
                              store->find ("lamp"), store->find ("bezel"), store->find ("glyphs"),
                              store->find ("panel"), store->find ("lettering"), store->find ("selector") };
    // Has to list the arts in the same order as expected, because the two arrays are compared
    // index by index.
    const Art* actual[] = { kit.knob, kit.toggle, kit.button, kit.lamp, kit.bezel, kit.glyphs,
                            kit.panel, kit.lettering, kit.selector };

    for (size_t i = 0; i < 9; ++i)
    {
        // Checked apart from the equality, since two null pointers would compare equal and hide an
        // art that was not found.
        EXPECT_NE (actual[i], nullptr) << i;
        EXPECT_EQ (actual[i], expected[i]) << i;
    }

    EXPECT_EQ (kit.store, store.get());
    EXPECT_FLOAT_EQ (kit.scale, 1.0f);
    EXPECT_EQ (kit.description.frames ("lamp", 0), 3);
    // Copying a juce::var that holds an object copies a reference to it. The kit has its own list
    // of documents, but a change made inside one of them would be seen through the store too.
    EXPECT_EQ (kit.description.documents[0].getDynamicObject(), store->documents.documents[0].getDynamicObject())
        << "the copy shares the parsed objects";
    EXPECT_EQ (kit.find ("missing"), nullptr);
    EXPECT_EQ (marl::ArtKit().find ("knob"), nullptr) << "a kit without a store finds nothing";
}

TEST (ArtKit, PhysicalScaleMultipliesFaceScaleByTheContextsPixelScale)
{
    testart::ResourceTable table;
    for (int d = 1; d <= 3; ++d)
        table.addImage ("dot" + std::to_string (d) + "x_png", testart::solidImage (2 * d, 2 * d, juce::Colours::red));
    auto store = ArtStore::fromSource (table.source());
    marl::ArtKit kit (store.get());
    kit.scale = 1.5f;

    juce::Image canvas (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (canvas);
    // With no transform the context counts as 1, so only the kit's own scale of 1.5 remains.
    EXPECT_FLOAT_EQ (kit.physicalScale (g), 1.5f);

    g.addTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_FLOAT_EQ (kit.physicalScale (g), 3.0f);

    // 1.5 * 2 = 3, so the 3x picture must be used. The caller passes the physical scale because
    // draw chooses the density from its argument; passing kit.scale alone would ask for 2x.
    ASSERT_TRUE (kit.find ("dot")->draw (g, { 0, 0, 10, 10 }, kit.physicalScale (g)));
    EXPECT_FALSE (kit.find ("dot")->variants[1].image.isValid());
    EXPECT_FALSE (kit.find ("dot")->variants[2].image.isValid());
    EXPECT_TRUE (kit.find ("dot")->variants[3].image.isValid());
}
