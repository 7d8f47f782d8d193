namespace marl
{

EditorBase::AboutPanel::AboutPanel()
    : title ({}, ProductInfo::productName),
      version ({}, juce::String ("Version ") + ProductInfo::productVersion),
      maker ({}, juce::String ("Free, from ") + ProductInfo::makerName + "."),
      link (juce::URL (ProductInfo::makerWebAddress).getDomain()),
      close ("Close")
{
    setOpaque (true);
    setLookAndFeel (&lookAndFeel);

    title.setFont (boldFont (26.0f));
    title.setColour (juce::Label::textColourId, Palette::text);
    version.setFont (plainFont (13.0f));
    version.setColour (juce::Label::textColourId, Palette::textDim);
    maker.setFont (plainFont (14.0f));
    maker.setColour (juce::Label::textColourId, Palette::textDim);

    for (auto* label : { &title, &version, &maker })
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    link.setTitle ("Open " + link.getButtonText());
    link.onClick = [] { juce::URL (ProductInfo::makerWebAddress).launchInDefaultBrowser(); };
    close.onClick = [this] { setVisible (false); };
    addAndMakeVisible (link);
    addAndMakeVisible (close);
}

EditorBase::AboutPanel::~AboutPanel()
{
    setLookAndFeel (nullptr);
}

bool EditorBase::AboutPanel::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    setVisible (false);
    return true;
}

void EditorBase::AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    g.setColour (Palette::accentDeep);
    g.fillRect (0, 0, getWidth(), std::min (3, getHeight()));
}

void EditorBase::AboutPanel::resized()
{
    const auto rows = EditorGeometry::aboutPanelRows (getWidth(), getHeight());
    title.setBounds (rows[0]);
    version.setBounds (rows[1]);
    maker.setBounds (rows[2]);
    link.setBounds (rows[3]);
    close.setBounds (rows[4]);
}

} // namespace marl
