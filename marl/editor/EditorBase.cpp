/*
 * Draws a design of fixed size into a window of any size and keeps art, logo and product widgets
 * in step with it. The face rectangle and its scale are worked out anew from the window size when
 * asked for; resized stores the scale in the art kit, where painting reads it. With a panel
 * picture the editor paints backdrop, panel and lettering, without one a title bar. A derived
 * editor builds its widgets first and then calls setUpWindowSize, whose first size leads through
 * resized to layoutContent.
 */
namespace marl
{

// The cache is declared before the kit, whose store comes from it; swapping the two members would
// use the cache before it exists.
EditorBase::EditorBase (juce::AudioProcessor& p, const ArtSource& source, int designW, int designH)
    : juce::AudioProcessorEditor (p),
      artCache (ArtStoreCache::instance()),
      wineRepaints (WineRepaints::whileUnderWine()),
      artKit (artCache->storeFor (source)),
      logoBadge (ProductInfo::makerName),
      designWidth (designW),
      designHeight (designH)
{
    // The badge and the look-and-feel keep plain pointers to this editor's own kit, which is
    // declared before both and so outlives them.
    logoBadge.kit = &artKit;
    lookAndFeel.kit = &artKit;
    setLookAndFeel (&lookAndFeel);

    logoBadge.setTitle (ProductInfo::makerName);
    logoBadge.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoBadge.onClick = [this] { showAboutPanel(); };
    addChildComponent (logoBadge);

    setOpaque (true);

    // The pictures the first paint will draw start decoding now, on the store's own thread, while
    // the product builds the rest of the editor and the host makes its window.
    if (artKit.store != nullptr)
    {
        const auto displays = displaysInQuestion();
        artKit.store->decodeAhead (EditorGeometry::firstArtScale (designWidth, designHeight, displays.userAreas, displays.density));
    }
}

EditorBase::~EditorBase()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
void EditorBase::setUpWindowSize()
{
    // The setSize below reaches the virtual layoutContent by way of resized, so the derived
    // widgets must exist by now. The design size is the minimum, which agrees with
    // firstWindowScale staying at 1.0 or above.
    setResizable (true, true);
    setResizeLimits (designWidth, designHeight, 6000, 6000);

    const auto size = EditorGeometry::firstWindowSize (designWidth, designHeight, displaysInQuestion().userAreas);
    setSize (size.x, size.y);
}

// Lists the primary display and the one under the pointer, which may be the same one twice; that
// does no harm, as only the smallest width and height count. With no display the list stays empty
// and the density 1.0.
EditorBase::DisplaysInQuestion EditorBase::displaysInQuestion()
{
    DisplaysInQuestion result;
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (displays.displays.isEmpty())
        return result;

    const auto* primary = displays.getPrimaryDisplay();

    if (primary != nullptr)
        result.userAreas.push_back (primary->userArea);

    const auto* underPointer = displays.getDisplayForPoint (juce::Desktop::getMousePosition());

    if (underPointer != nullptr)
        result.userAreas.push_back (underPointer->userArea);

    if (const auto* likely = underPointer != nullptr ? underPointer : primary)
        result.density = (float) likely->scale;

    return result;
}

juce::Rectangle<int> EditorBase::faceBounds() const
{
    return EditorGeometry::faceRectangle (getWidth(), getHeight(), designWidth, designHeight);
}

float EditorBase::faceScale() const
{
    return EditorGeometry::faceScale (faceBounds(), designWidth);
}

juce::Rectangle<int> EditorBase::layoutBounds (const juce::String& name, juce::Rectangle<float> fallback) const
{
    return EditorGeometry::scaleIntoFace (faceBounds(), faceScale(), artKit.description.layout (name, fallback));
}

bool EditorBase::hasUsableLayout (const juce::String& name) const
{
    const auto value = artKit.description.lookup ("layout." + name);
    return value.isArray() && value.size() >= 4;
}

juce::Rectangle<int> EditorBase::contentBounds() const
{
    // The fallback leaves 12 design pixels at the left, right and bottom and 30 at the top: an 800
    // by 500 design gives 776 by 458.
    if (artKit.panel != nullptr || hasUsableLayout ("content"))
        return layoutBounds ("content", { 12.0f, 30.0f, (float) (designWidth - 24), (float) (designHeight - 42) });

    return EditorGeometry::titleBarContent (faceBounds(), faceScale());
}

juce::Rectangle<int> EditorBase::logoBounds() const
{
    // Unlike the content, the logo follows the description only when there is a panel picture;
    // otherwise it stays in the title bar, where paintTitleBar ends its line at the badge.
    if (artKit.panel != nullptr && hasUsableLayout ("logo"))
        return layoutBounds ("logo", {});

    return EditorGeometry::titleBarLogo (faceBounds(), faceScale(), designWidth);
}

//==============================================================================
void EditorBase::resized()
{
    // Set before anything else, so that layoutContent and later paints find the scale of the new
    // size.
    artKit.scale = faceScale();

    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds());

    if (artKit.find ("logo") != nullptr)
    {
        logoBadge.setVisible (true);
        logoBadge.setBounds (logoBounds());
    }
    else
    {
        logoBadge.setVisible (false);
    }

    layoutContent (contentBounds());
}

void EditorBase::layoutContent (juce::Rectangle<int>) {}

void EditorBase::paint (juce::Graphics& g)
{
    if (artKit.panel == nullptr)
    {
        g.fillAll (Palette::background);
        paintTitleBar (g);
        return;
    }

    // Physical pixels per design pixel: a face scale of 1.5 on a display of density 2 asks for art
    // at 3.0.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor() * artKit.scale;
    const auto face = faceBounds();
    const auto& panelImage = artKit.panel->imageForScale (scale);

    {
        // A picture without an alpha channel covers the face completely: the fill and the backdrop
        // only show around it (one pixel of the face's edge is kept for its anti-aliased border).
        juce::Graphics::ScopedSaveState state (g);

        if (marl::isOpaque (panelImage))
            g.excludeClipRegion (face.reduced (1));

        // Empty when the area to repaint lies inside an opaque panel, so the tiling is skipped.
        // The exclusion ends with this block, or it would also cut away the panel drawn below.
        if (! g.getClipBounds().isEmpty())
        {
            g.fillAll (Palette::background);
            paintBackdrop (g);
        }
    }

    if (face.getWidth() <= 0 || face.getHeight() <= 0)
        return;

    artKit.panel->draw (g, face.toFloat(), scale, juce::RectanglePlacement::stretchToFit);

    if (artKit.lettering != nullptr)
        artKit.lettering->draw (g, face.toFloat(), scale, juce::RectanglePlacement::stretchToFit);
}

void EditorBase::paintTitleBar (juce::Graphics& g)
{
    const auto face = faceBounds();
    const float s = faceScale();
    const int bar = std::max (0, std::min (face.getHeight(), EditorGeometry::roundToEven (30.0f * s)));
    const int pad = EditorGeometry::roundToEven (12.0f * s);

    int left = face.getX() + pad;
    int right = left + std::max (0, face.getWidth() - 2 * pad);

    g.setColour (Palette::text);
    g.setFont (boldFont (16.0f * s));
    g.drawText (ProductInfo::productName, juce::Rectangle<int> (left, face.getY(), right - left, bar),
                juce::Justification::centredLeft, true);

    if (logoBadge.isVisible())
    {
        // The version and the line end 6 design pixels before the badge; left is pulled back so
        // that the width cannot turn negative.
        right = logoBadge.getX() - EditorGeometry::roundToEven (6.0f * s);
        left = std::min (left, right);
    }

    g.setColour (Palette::textDim);
    g.setFont (plainFont (12.0f * s));
    g.drawText (juce::String ("v") + ProductInfo::productVersion, juce::Rectangle<int> (left, face.getY(), right - left, bar),
                juce::Justification::centredRight, true);

    g.setColour (Palette::line);
    g.drawHorizontalLine (face.getY() + bar, (float) left, (float) right);
}

void EditorBase::paintBackdrop (juce::Graphics& g)
{
    auto* backdrop = artKit.find ("backdrop");

    if (backdrop == nullptr)
        return;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor() * artKit.scale;
    const auto& image = backdrop->imageForScale (scale);

    if (! image.isValid())
        return;

    g.setTiledImageFill (image, 0, 0, 1.0f);
    g.fillAll();

    // The gradient runs from the window's centre to its corners and stays clear up to this start.
    // An 800 by 600 face in a 1200 by 600 window gives 500 / 671, about 0.75; from there it
    // darkens to 77 / 255, about 30 % black.
    const auto start = EditorGeometry::vignetteStart (faceBounds(), getWidth(), getHeight());

    if (! start.has_value())
        return;

    const auto centre = getLocalBounds().toFloat().getCentre();
    const float windowRadius = 0.5f * std::hypot ((float) getWidth(), (float) getHeight());
    juce::ColourGradient vignette (juce::Colours::transparentBlack, centre,
                                   juce::Colours::black.withAlpha ((juce::uint8) 0x4d),
                                   centre.translated (windowRadius, 0.0f), true);
    vignette.addColour (*start, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillAll();
}

//==============================================================================
void EditorBase::showAboutPanel()
{
    // Built on the first click and kept afterwards; it must be visible before it can take the
    // keyboard focus.
    if (aboutPanel == nullptr)
    {
        aboutPanel = std::make_unique<AboutPanel>();
        addChildComponent (*aboutPanel);
    }

    aboutPanel->setBounds (getLocalBounds());
    aboutPanel->setVisible (true);
    aboutPanel->toFront (true);
    aboutPanel->grabKeyboardFocus();
}

void EditorBase::LogoBadge::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto* logo = kit != nullptr ? kit->find ("logo") : nullptr;

    if (logo == nullptr)
        return;

    auto area = getLocalBounds().toFloat();

    if (down)
    {
        // Pressing shrinks the logo by 4 % of its width on each side, so 50 pixels become 46.
        const float inset = 0.04f * area.getWidth();
        area = { area.getX() + inset, area.getY() + inset,
                 std::max (0.0f, area.getWidth() - 2.0f * inset), std::max (0.0f, area.getHeight() - 2.0f * inset) };
    }

    if (! area.isEmpty())
        logo->draw (g, area, kit->physicalScale (g), juce::RectanglePlacement::stretchToFit);

    if (highlighted && ! down)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillEllipse (area);
    }

    if (hasKeyboardFocus (false))
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (Palette::accent);
        g.drawEllipse (bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                       std::max (0.0f, bounds.getWidth() - 2.0f), std::max (0.0f, bounds.getHeight() - 2.0f), 1.5f);
    }
}

//==============================================================================
int EditorBase::getControlParameterIndex (juce::Component& component)
{
    // Answers for AAX alone; in other formats the tags can still be read through
    // findTaggedParameterIndex.
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return -1;

    return findTaggedParameterIndex (component);
}

int EditorBase::findTaggedParameterIndex (juce::Component& component) const
{
    for (auto* c = &component; c != nullptr && c != this; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer (PropertyIds::controlParameterIndex()))
            return (int) *value;

    return -1;
}

} // namespace marl
