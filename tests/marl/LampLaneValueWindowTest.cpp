/*
 * Tests the display widgets ValueWindow, Lamp, Lane and DevReadout in two ways: what they tell
 * accessibility clients, and what they paint. For the first, Recording wraps a widget and keeps
 * the events it announces, so a test can count them after each setter call. For the second, a
 * widget gets its bounds, optionally a kit, and its state, is rendered to an image, and chosen
 * pixels are compared with palette or art colours. Kits are built with working art, with art that
 * does not decode, or not at all, to tell art drawing from fallback drawing.
 */
#include "CaseNames.h"
#include "WidgetTestSupport.h"

using marl::Palette;
using widgettest::cellColours;

namespace
{
/** A widget that records the accessibility events it sends. */
template <typename Widget>
struct Recording : Widget
{
    using Widget::Widget;

    // Records the event first and then forwards it, so the widget still behaves as it does without
    // the wrapper.
    void announce (juce::AccessibilityEvent event) override
    {
        events.push_back (event);
        Widget::announce (event);
    }

    int valueChangedCount() const
    {
        // Events of other kinds are left out of this count; a test that has to rule them out looks
        // at the events vector itself.
        return (int) std::count (events.begin(), events.end(), juce::AccessibilityEvent::valueChanged);
    }

    std::vector<juce::AccessibilityEvent> events;
};

template <typename Widget>
void expectPlainStaticText (Widget& widget)
{
    // A failed ASSERT leaves only this helper and not the calling test, which is enough to keep
    // the null handler from being used below.
    auto handler = widget.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);
    for (auto action : { juce::AccessibilityActionType::press, juce::AccessibilityActionType::toggle,
                         juce::AccessibilityActionType::focus, juce::AccessibilityActionType::showMenu })
        EXPECT_FALSE (handler->getActions().contains (action));
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    EXPECT_EQ (handler->getTextInterface(), nullptr);
    EXPECT_EQ (handler->getTableInterface(), nullptr);
    EXPECT_EQ (handler->getCellInterface(), nullptr);
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (testart::near (image.getPixelAt (x, y), colour, tolerance))
                ++n;
    return n;
}

/** A kit whose "bezel" art is a picture that does not decode. */
void addBrokenArt (widgettest::Kit& art, const std::string& name)
{
    // The resource is present under the name the art is looked up by, so it is the decoding that
    // fails and not the search. It has to be added before the kit is built.
    const char junk[] = "not a picture at all";
    art.table.add (name + "1x_png", juce::MemoryBlock (junk, sizeof (junk)));
}
} // namespace

//==============================================================================
TEST (ValueWindow, DescriptionAndEventsFollowTheText)
{
    Recording<marl::ValueWindow> window ("Gain");
    EXPECT_EQ (window.getTitle(), "Gain");
    EXPECT_TRUE (widgettest::takesClicks (window));
    EXPECT_FALSE (widgettest::childrenTakeClicks (window));
    expectPlainStaticText (window);

    // With empty spoken text, the shown text takes its place after the title in the description.
    window.setText ("-3.5 dB", {});
    EXPECT_EQ (window.getText(), "-3.5 dB");
    EXPECT_EQ (window.getDescription(), "Gain: -3.5 dB");
    EXPECT_EQ (window.valueChangedCount(), 1);

    window.setText ("-3.5 dB", {});
    EXPECT_EQ (window.valueChangedCount(), 1) << "same text and description: no event";

    // The shown text stays the same here, so a comparison of that text alone would miss the
    // change.
    window.setText ("-3.5 dB", "minus three and a half decibels");
    EXPECT_EQ (window.getDescription(), "Gain: minus three and a half decibels");
    EXPECT_EQ (window.valueChangedCount(), 2) << "a new spoken text is a change";

    // Text and spoken text both change in this call, yet only one event is sent.
    window.setText ("0 dB", {});
    EXPECT_EQ (window.getDescription(), "Gain: 0 dB");
    EXPECT_EQ (window.valueChangedCount(), 3);
    // The total equals the valueChanged count, so no event of another kind was sent along the way.
    EXPECT_EQ (window.events.size(), 3u);
}

TEST (ValueWindow, FallbackFrameAndTextColours)
{
    marl::ValueWindow window ("Gain");
    window.setBounds (0, 0, 100, 40);
    const auto inside = Palette::background.darker (0.4f);
    const juce::Rectangle<int> textBox { 6, 8, 88, 24 };   // 0.06 w, 19 % down, 0.88 w by 0.62 h

    {
        const auto image = widgettest::render (window);
        EXPECT_TRUE (testart::near (image.getPixelAt (50, 20), inside));
        EXPECT_TRUE (testart::near (image.getPixelAt (0, 20), Palette::line)) << "outline on the left edge";
        EXPECT_TRUE (testart::near (image.getPixelAt (50, 39), Palette::line)) << "outline on the bottom edge";
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 128) << "rounded corner";
        EXPECT_EQ (countNear (image, textBox, Palette::text), 0) << "no text yet";
    }

    // One window serves both rounds, so the second also shows that setDimmed takes effect on text
    // that is already there.
    for (bool dimmed : { false, true })
    {
        window.setText ("888", {});
        window.setDimmed (dimmed);
        const auto image = widgettest::render (window);

        // The brightest pixel of the text box is a fully covered one: the text colour itself.
        juce::Colour brightest = inside;
        // Glyph edges are blended with the background and their shape depends on the font, so the
        // test searches for the brightest pixel and does not probe a fixed place. The search
        // starts from the background colour, so a box without text would fail the comparison.
        for (int y = textBox.getY(); y < textBox.getBottom(); ++y)
            for (int x = textBox.getX(); x < textBox.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = image.getPixelAt (x, y);

        EXPECT_TRUE (testart::near (brightest, dimmed ? Palette::textDim : Palette::text, 6))
            << "dimmed = " << dimmed << ": " << brightest.toDisplayString (true);
    }

    window.setText ({}, {});
    const auto image = widgettest::render (window);
    // The tolerance of 2 is tighter than the default, so even a faint trace of the earlier "888"
    // would lower the count below 88 x 24 = 2112.
    EXPECT_EQ (countNear (image, textBox, inside, 2), textBox.getWidth() * textBox.getHeight()) << "only the background";
}

TEST (ValueWindow, BezelArtPanelArtAndUndecodableBezel)
{
    const juce::Colour bezel { 0xff40c0a0 };
    const auto inside = Palette::background.darker (0.4f);

    struct Case { const char* name; bool bezelArt, brokenBezel, panelArt; juce::Colour centre; };
    // The expected order of choice: a bezel that decodes is drawn, with or without a panel.
    // Without one, panel art means that the window paints no frame and its centre stays
    // transparent, and only with neither does the fallback frame appear. A bezel that does not
    // decode counts as absent, so it gives the fallback on its own and nothing beside a panel.
    for (auto c : { Case { "bezel", true, false, false, bezel },
                    Case { "bezel and panel", true, false, true, bezel },
                    Case { "panel only", false, false, true, juce::Colours::transparentBlack },
                    Case { "broken bezel", false, true, false, inside },
                    Case { "broken bezel with panel", false, true, true, juce::Colours::transparentBlack } })
    {
        // Declared before the window, so the kit that the window was given outlives it.
        widgettest::Kit art;
        if (c.bezelArt)    art.addArt ("bezel", testart::solidImage (8, 8, bezel));
        if (c.brokenBezel) addBrokenArt (art, "bezel");
        if (c.panelArt)    art.addArt ("panel", testart::solidImage (8, 8, juce::Colours::white));

        marl::ValueWindow window ("Gain");
        window.setKit (art.build());
        window.setBounds (0, 0, 60, 20);
        const auto image = widgettest::render (window);
        EXPECT_TRUE (testart::near (image.getPixelAt (30, 10), c.centre)) << c.name;
        if (c.bezelArt)
        {
            // The 8 x 8 picture is stretched over all of the 60 x 20 window, whereas the fallback
            // frame leaves its rounded corners open.
            EXPECT_TRUE (testart::near (image.getPixelAt (0, 0), bezel)) << c.name << ": the bezel covers the corners";
        }
    }
}

//==============================================================================
TEST (Lamp, DescriptionAndEventsFollowTheStateText)
{
    Recording<marl::Lamp> lamp ("Power");
    EXPECT_EQ (lamp.getTitle(), "Power");
    EXPECT_EQ (lamp.getDescription(), "Power: off");
    EXPECT_FALSE (widgettest::takesClicks (lamp));
    EXPECT_FALSE (widgettest::childrenTakeClicks (lamp));
    expectPlainStaticText (lamp);

    // The description still reads "off", so this event comes from the change of state alone.
    lamp.setState (1, {});
    EXPECT_EQ (lamp.getState(), 1);
    EXPECT_EQ (lamp.getDescription(), "Power: off") << "a lit lamp without text still reads off";
    EXPECT_EQ (lamp.valueChangedCount(), 1);

    lamp.setState (1, {});
    EXPECT_EQ (lamp.valueChangedCount(), 1) << "no change, no event";

    // The reverse of the first step: the state stays at 1 and only the text changes.
    lamp.setState (1, "on");
    EXPECT_EQ (lamp.getDescription(), "Power: on");
    EXPECT_EQ (lamp.valueChangedCount(), 2);

    lamp.setState (2, "on");
    EXPECT_EQ (lamp.getState(), 2);
    EXPECT_EQ (lamp.valueChangedCount(), 3) << "a new state with the same text is a change";
}

namespace
{
// A state and the disc colour that the fallback drawing should give it.
struct LampCase { int state; juce::Colour colour; };

// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as LampCase.
void PrintTo (const LampCase& c, std::ostream* os)
{
    *os << "state " << c.state << ", colour " << c.colour.toDisplayString (true);
}

class LampFallback : public ::testing::TestWithParam<LampCase> {};

// A 40 x 20 lamp: disc 15.2 across at (12.4, 2.4); glow 20.8 across at (9.6, -0.4); ring 1.2 thick.
TEST_P (LampFallback, DiscGlowAndRingFollowTheGeometry)
{
    // The sizes follow the height of 20: disc 0.76 x 20 = 15.2, glow 1.04 x 20 = 20.8, ring 0.06 x
    // 20 = 1.2. Centred in 40, the disc spans x = 12.4 to 27.6 and the glow x = 9.6 to 30.4.
    // Columns 10 and 29 therefore lie in the glow only, and columns 8 and 31 lie outside both.
    const auto c = GetParam();
    marl::Lamp lamp ("Power");
    lamp.setBounds (0, 0, 40, 20);
    lamp.setState (c.state, {});
    const auto image = widgettest::render (lamp);
    const bool lit = c.state != 0;

    EXPECT_TRUE (testart::near (image.getPixelAt (20, 10), c.colour)) << "disc centre";
    EXPECT_TRUE (testart::near (image.getPixelAt (14, 10), c.colour)) << "inside the disc's left edge";

    // Beyond the disc but inside the glow: the colour at a quarter opacity, or nothing when off.
    for (auto p : { juce::Point<int> (10, 10), juce::Point<int> (20, 0), juce::Point<int> (29, 10) })
    {
        const auto px = image.getPixelAt (p.x, p.y);
        if (lit)
        {
            // A quarter of 255 is about 64; the margin of 3 allows for rounding in the blend.
            EXPECT_NEAR (px.getAlpha(), 64, 3) << p.toString();
            // Colour recovered from a pixel stored at a quarter of full opacity has lost precision
            // to rounding, hence the wider tolerance of 8 once the alpha is put back to 255.
            EXPECT_TRUE (testart::near (px.withAlpha ((juce::uint8) 255), c.colour, 8)) << p.toString();
        }
        else
        {
            EXPECT_EQ (px.getAlpha(), 0) << p.toString();
        }
    }

    EXPECT_EQ (image.getPixelAt (8, 10).getAlpha(), 0) << "beyond the glow";
    EXPECT_EQ (image.getPixelAt (31, 10).getAlpha(), 0) << "beyond the glow";

    // The ring darkens the disc's rim.
    const auto rim = image.getPixelAt (20, 2);
    // Row 2 holds the top of the disc, which begins at y = 2.4, so this pixel is mostly ring. The
    // comparison is relative because the ring is laid over a different colour in each case.
    EXPECT_LT (rim.getPerceivedBrightness(), c.colour.getPerceivedBrightness() - 0.05f);
}

// 0, 1 and 2 have colours of their own. Any other number tried here, including -1 and 7, gets the
// same accent colour as 3.
INSTANTIATE_TEST_SUITE_P (States, LampFallback, ::testing::Values (
    LampCase { 0, Palette::line },
    LampCase { 1, Palette::amber },
    LampCase { 2, Palette::green },
    LampCase { 3, Palette::accent },
    LampCase { -1, Palette::accent },
    LampCase { 7, Palette::accent }),
    casenames::by ([] (const LampCase& c) { return casenames::text ("state ", c.state); }));

TEST (Lamp, ArtFramesClampToTheStrip)
{
    struct Case { int framesEntry; int cells; int state; int frame; };
    // States outside the strip show its last frame, and that includes -1, which does not go to
    // frame 0. With three cells, 7 and -1 both give frame 2; with two cells, state 2 gives frame
    // 1.
    for (auto c : { Case { 0, 3, 0, 0 }, Case { 0, 3, 1, 1 }, Case { 0, 3, 2, 2 }, Case { 0, 3, 7, 2 },
                    Case { 0, 3, -1, 2 }, Case { 4, 4, 7, 3 }, Case { 4, 4, -1, 3 }, Case { 2, 2, 2, 1 } })
    {
        const auto colours = cellColours (c.cells);
        widgettest::Kit art;
        art.addArt ("lamp", testart::stripImage (10, 10, colours));
        // An entry of 0 means that no description is written, so those cases rely on the frame
        // count used by default, which fits a strip of three.
        if (c.framesEntry > 0)
            art.addDescription ("{\"frames\": {\"lamp\": " + juce::String (c.framesEntry) + "}}");

        marl::Lamp lamp ("Power");
        lamp.setKit (art.build());
        lamp.setBounds (0, 0, 40, 20);
        lamp.setState (c.state, {});
        const auto image = widgettest::render (lamp);
        // The corner is part of the stretched frame but lies outside the fallback's disc and glow,
        // so a match here can only come from the art.
        EXPECT_TRUE (testart::near (image.getPixelAt (1, 1), colours[(size_t) c.frame]))
            << "state " << c.state << " of " << c.cells;
    }
}

TEST (Lamp, UndecodableArtTakesTheFallback)
{
    widgettest::Kit art;
    addBrokenArt (art, "lamp");
    marl::Lamp lamp ("Power");
    lamp.setKit (art.build());
    lamp.setBounds (0, 0, 40, 20);
    // State 2 has a colour of its own in the fallback, so green at the centre shows that the state
    // still reaches the drawing when the picture fails.
    lamp.setState (2, {});
    EXPECT_TRUE (testart::near (widgettest::render (lamp).getPixelAt (20, 10), Palette::green));
}

//==============================================================================
TEST (Lane, DescriptionFollowsSpokenTextOnlyAndNoEventIsSent)
{
    Recording<marl::Lane> lane ("Level");
    EXPECT_EQ (lane.getTitle(), "Level");
    EXPECT_TRUE (widgettest::takesClicks (lane));
    EXPECT_FALSE (widgettest::childrenTakeClicks (lane));
    expectPlainStaticText (lane);

    lane.setValue (0.5f, {});
    EXPECT_FLOAT_EQ (lane.getValue(), 0.5f);
    EXPECT_EQ (lane.getDescription(), "") << "no spoken text, no description";

    // The move is 0.0005, below the threshold. The next call makes the same move with a new spoken
    // text, and then the value is taken over too.
    lane.setValue (0.5005f, {});
    EXPECT_FLOAT_EQ (lane.getValue(), 0.5f) << "a move under 0.002 without text is ignored";

    lane.setValue (0.5005f, "half");
    EXPECT_FLOAT_EQ (lane.getValue(), 0.5005f);
    EXPECT_EQ (lane.getDescription(), "Level: half");

    // Values are limited to 0 to 1, so 3 becomes 1 and -1 becomes 0.
    lane.setValue (3.0f, {});
    EXPECT_FLOAT_EQ (lane.getValue(), 1.0f);
    lane.setValue (-1.0f, {});
    EXPECT_FLOAT_EQ (lane.getValue(), 0.0f);

    // Unlike the lamp and the value window, a lane stays silent even when its description changes.
    EXPECT_TRUE (lane.events.empty());
}

class LaneGeometry : public ::testing::Test
{
protected:
    // 122 x 50: inset 11, inner box (11, 11, 100, 28), centre x 61.
    marl::Lane lane { "Level" };
    // Set explicitly, so that bar pixels can be told apart from the frame and the background.
    const juce::Colour bar { 0xff20e0ff };

    void SetUp() override
    {
        lane.setBounds (0, 0, 122, 50);
        lane.setBarColour (bar);
    }

    /** The columns of the inner box's middle row that carry the bar colour. */
    juce::Range<int> barColumns()
    {
        // Only the first and the last matching column are kept, so a gap inside the bar would go
        // unnoticed. The end is exclusive: a bar over columns 11 to 35 gives the range 11 to 36,
        // and no bar gives the empty default range.
        const auto image = widgettest::render (lane);
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (testart::near (image.getPixelAt (x, 25), bar))
            {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
};
} // namespace

TEST_F (LaneGeometry, BarGrowsFromTheLeftOrFromTheCentre)
{
    struct Case { bool bipolar; float value; juce::Range<int> columns; };
    // The inner box is 100 wide from x = 11, so 0.25 reaches 11 + 25 = 36. In bipolar mode the bar
    // runs between the centre at 61 and the value's position: 0.25 covers 36 to 61, 0.75 covers 61
    // to 86, and 0.5 has no width.
    for (auto c : { Case { false, 0.25f, { 11, 36 } }, Case { false, 1.0f, { 11, 111 } }, Case { false, 0.0f, {} },
                    Case { true, 0.25f, { 36, 61 } }, Case { true, 0.75f, { 61, 86 } }, Case { true, 0.5f, {} },
                    Case { true, 0.0f, { 11, 61 } } })
    {
        lane.setBipolar (c.bipolar);
        lane.setValue (c.value, "x");
        EXPECT_EQ (barColumns(), c.columns) << "bipolar " << c.bipolar << " value " << c.value;
    }

    // The lane is still in the last case, bipolar at 0, whose bar covers columns 11 to 60, so x =
    // 30 lies in it. The rows show that the bar fills y = 11 to 38, the inner box's full height.
    const auto image = widgettest::render (lane);
    EXPECT_TRUE (testart::near (image.getPixelAt (30, 11), bar)) << "bar top is the inner box's";
    EXPECT_FALSE (testart::near (image.getPixelAt (30, 10), bar));
    EXPECT_TRUE (testart::near (image.getPixelAt (30, 38), bar));
    EXPECT_FALSE (testart::near (image.getPixelAt (30, 39), bar));
    EXPECT_TRUE (testart::near (image.getPixelAt (5, 25), Palette::background.darker (0.4f))) << "fallback frame";
}

TEST_F (LaneGeometry, MarkersSpanTheFullHeightAndIgnoreIndicesOutsideZeroToThree)
{
    const auto red = juce::Colour (0xffff0000);
    // Rendered before any marker is set, as the reference for the calls with rejected indices.
    const auto before = widgettest::render (lane);

    lane.setMarker (4, 0.5f, red, "four");
    lane.setMarker (-1, 0.5f, red, "minus one");
    for (int i = 0; i < marl::Lane::numMarkers; ++i)
        EXPECT_FALSE (lane.getMarker (i).visible);
    const auto after = widgettest::render (lane);
    // A marker crosses the full height, so comparing one row over the full width would reveal it
    // wherever it stood.
    for (int x = 0; x < 122; ++x)
        EXPECT_EQ (before.getPixelAt (x, 25), after.getPixelAt (x, 25)) << x;

    lane.setMarker (0, 0.5f, red, "half");
    // The position 7 is limited to 1, which puts this marker at the right edge of the inner box, x
    // = 111, so it covers columns 110 and 111.
    lane.setMarker (3, 7.0f, juce::Colours::lime, "end");
    EXPECT_FLOAT_EQ (lane.getMarker (3).position, 1.0f);
    EXPECT_EQ (lane.getMarker (0).label, "half");

    const auto image = widgettest::render (lane);
    // Rows 0 and 49 lie in the inset outside the inner box, where the bar does not reach but a
    // marker does.
    for (int y : { 0, 25, 49 })
    {
        EXPECT_TRUE (testart::near (image.getPixelAt (60, y), red)) << y;     // 61 - 1 to 61 + 1
        EXPECT_TRUE (testart::near (image.getPixelAt (61, y), red)) << y;
        EXPECT_FALSE (testart::near (image.getPixelAt (59, y), red)) << y;
        EXPECT_FALSE (testart::near (image.getPixelAt (62, y), red)) << y;
        EXPECT_TRUE (testart::near (image.getPixelAt (110, y), juce::Colours::lime)) << y;
    }

    // Clearing resets the colour and the label as well as the visible flag, so nothing of an old
    // marker is left in its slot.
    lane.clearMarkers();
    for (int i = 0; i < marl::Lane::numMarkers; ++i)
    {
        EXPECT_FALSE (lane.getMarker (i).visible);
        EXPECT_EQ (lane.getMarker (i).colour, juce::Colour());
        EXPECT_TRUE (lane.getMarker (i).label.isEmpty());
    }
    EXPECT_FALSE (testart::near (widgettest::render (lane).getPixelAt (60, 25), red));
}

//==============================================================================
TEST (DevReadout, IsHiddenInertAndOutOfAccessibility)
{
    marl::DevReadout readout;
    EXPECT_FALSE (readout.isVisible());
    EXPECT_FALSE (readout.isAccessible());
    EXPECT_FALSE (widgettest::takesClicks (readout));
    EXPECT_FALSE (widgettest::childrenTakeClicks (readout));

    readout.setBounds (0, 0, 50, 20);
    // Made visible first, so that the empty picture comes from its painting and not from its being
    // hidden.
    readout.setVisible (true);
    const auto image = widgettest::render (readout);
    // With a tolerance of 0, all 1000 pixels have to match exactly.
    EXPECT_EQ (countNear (image, image.getBounds(), juce::Colours::transparentBlack, 0), 50 * 20);
}
