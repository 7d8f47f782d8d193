#include <gtest/gtest.h>

#include "TestArt.h"
#include "CorvaneProcessor.h"
#include "face/CorvaneEditor.h"

// The product on the art library: its editor is an editor base, and its own resource table and
// pictures are what the library reads and decodes (the library's tests use tables made in memory).

using Rect = juce::Rectangle<int>;

TEST (CorvaneEditor, IsTheProcessorsEditorOnTheEditorBase)
{
    CorvaneProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* base = dynamic_cast<marl::EditorBase*> (editor.get());
    ASSERT_NE (base, nullptr);
    EXPECT_GE (editor->getWidth(), 720);
    EXPECT_LE (editor->getWidth(), 1080);
    EXPECT_NEAR (editor->getWidth() * 480, editor->getHeight() * 720, 720) << "design aspect, rounded";
    EXPECT_TRUE (editor->getLocalBounds().contains (base->faceBounds()));

    editor->setSize (1200, 480);
    EXPECT_EQ (base->faceBounds(), Rect (240, 0, 720, 480));
}

TEST (CorvaneEditor, ResourceTableCarriesTheFamilyDefaults)
{
    const auto source = CorvaneEditor::artSource();
    EXPECT_GE (source.count, 2);
    auto store = marl::ArtStore::fromSource (source);
    ASSERT_FALSE (store->documents.documents.empty());
    EXPECT_EQ (store->documents.frames ("lamp", 0), 3);
    EXPECT_EQ (store->documents.glyphsOrder ({}), "0123456789.-+% ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST (PictureDecoder, ProductPicturesDecodeAsJuceDecodesThem)
{
    const auto source = CorvaneEditor::artSource();
    int pictures = 0;

    for (int i = 0; i < source.count; ++i)
    {
        const juce::String name (source.names[i]);

        if (! name.endsWith ("_png"))
            continue;

        SCOPED_TRACE (name);
        int size = 0;
        const char* data = source.getResource (source.names[i], size);
        const auto decoded = marl::decodePicture (data, (size_t) size);
        const auto reference = juce::ImageFileFormat::loadFrom (data, (size_t) size);

        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (marl::isOpaque (decoded), ! reference.hasAlphaChannel());
        EXPECT_TRUE (testart::samePixels (decoded, reference.convertedToFormat (juce::Image::ARGB)));
        ++pictures;
    }

    EXPECT_EQ (pictures, 30);
}
