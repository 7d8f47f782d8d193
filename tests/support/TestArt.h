#pragma once

// Art tables built in memory for tests: pictures drawn with juce::Image and encoded as PNG,
// description documents as text, handed to the library through an ArtSource like the binary data.

#include <gtest/gtest.h>
#include <marl/marl.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace testart
{

/** Both invalid, or the same size and the same bytes in every pixel. */
inline ::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid())
        return a.isValid() == b.isValid() ? ::testing::AssertionSuccess()
                                          : ::testing::AssertionFailure() << "one picture is empty";

    if (a.getBounds() != b.getBounds() || a.getFormat() != juce::Image::ARGB || b.getFormat() != juce::Image::ARGB)
        return ::testing::AssertionFailure() << "size or format differs";

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) a.getWidth() * 4) != 0)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    return ::testing::AssertionFailure() << "first difference at " << x << ", " << y;

    return ::testing::AssertionSuccess();
}

inline juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (colour);
    return image;
}

/** A horizontal strip of equal cells, each filled with its own colour. */
inline juce::Image stripImage (int cellWidth, int height, const std::vector<juce::Colour>& cells, int extraColumns = 0)
{
    juce::Image image (juce::Image::ARGB, cellWidth * (int) cells.size() + extraColumns, height, true);
    juce::Graphics g (image);

    for (size_t i = 0; i < cells.size(); ++i)
    {
        g.setColour (cells[i]);
        g.fillRect ((int) i * cellWidth, 0, cellWidth, height);
    }

    if (extraColumns > 0)
    {
        g.setColour (juce::Colours::magenta);
        g.fillRect (cellWidth * (int) cells.size(), 0, extraColumns, height);
    }

    return image;
}

/** A resource table in memory. Each live table takes one of a few getter slots, because the
    source's getter is a plain function that only receives the resource name. */
class ResourceTable
{
public:
    ResourceTable()
    {
        for (size_t i = 0; i < slotCount; ++i)
        {
            if (slots()[i] == nullptr)
            {
                slots()[i] = this;
                slot = i;
                return;
            }
        }

        jassertfalse;
    }

    ~ResourceTable()
    {
        if (slot < slotCount)
            slots()[slot] = nullptr;
    }

    void add (const std::string& name, juce::MemoryBlock data)
    {
        entries.push_back ({ name, std::move (data) });
    }

    void addText (const std::string& name, const juce::String& text)
    {
        juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
        add (name, std::move (block));
    }

    void addImage (const std::string& name, const juce::Image& image)
    {
        add (name, encodePng (image));
    }

    /** A source over the entries as they stand now; its names array lives as long as the table. */
    marl::ArtSource source()
    {
        names.clear();

        for (auto& entry : entries)
            names.push_back (entry.name.c_str());

        return { names.data(), (int) names.size(), getters()[slot] };
    }

    const char* lookup (const char* name, int& size) const
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        {
            if (it->name == name)
            {
                size = (int) it->data.getSize();
                return static_cast<const char*> (it->data.getData());
            }
        }

        size = 0;
        return nullptr;
    }

    /** Looks up by position, so that two entries of the same name can be told apart. */
    const juce::MemoryBlock& dataAt (size_t index) const    { return entries[index].data; }

private:
    struct Entry
    {
        std::string name;
        juce::MemoryBlock data;
    };

    static constexpr size_t slotCount = 8;

    static std::array<ResourceTable*, slotCount>& slots()
    {
        static std::array<ResourceTable*, slotCount> tables {};
        return tables;
    }

    template <size_t Slot>
    static const char* getter (const char* name, int& size)
    {
        if (auto* table = slots()[Slot])
            return table->lookup (name, size);

        size = 0;
        return nullptr;
    }

    static const std::array<marl::ArtSource::ResourceGetter, slotCount>& getters()
    {
        static const std::array<marl::ArtSource::ResourceGetter, slotCount> list {
            &getter<0>, &getter<1>, &getter<2>, &getter<3>, &getter<4>, &getter<5>, &getter<6>, &getter<7>
        };
        return list;
    }

    std::deque<Entry> entries;
    std::vector<const char*> names;
    size_t slot = slotCount;
};

/** The colour of one pixel of an image. */
inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

} // namespace testart
