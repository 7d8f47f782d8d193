/*
 * Copies a rectangle of the display into an image by way of a 32-bit memory bitmap, and repeats
 * that copy until a caller's test accepts the picture. Each attempt of the polling loop is one
 * full read, so a copy that fails is simply tried again while time remains. Nothing is kept
 * between reads: the GDI objects are made and released each time.
 */
#include "ScreenPixels.h"

#include <juce_events/juce_events.h>

#include "WindowsApi.h"

namespace screen
{
juce::Image read (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    HDC screenDC = GetDC (nullptr);
    HDC memoryDC = CreateCompatibleDC (screenDC);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screenDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    juce::Image image;

    if (bitmap != nullptr && bits != nullptr)
    {
        auto* previous = SelectObject (memoryDC, bitmap);

        if (BitBlt (memoryDC, 0, 0, area.getWidth(), area.getHeight(), screenDC, area.getX(), area.getY(), SRCCOPY))
        {
            // GDI may batch its calls, so the copy has to be finished before the bitmap's memory
            // is read directly.
            GdiFlush();
            image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
            juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
            const auto* rows = static_cast<const juce::uint8*> (bits);

            // A 32-bit DIB holds blue, green, red and an unused byte, as the image's ARGB pixels
            // do in memory: copy the rows and make every pixel opaque.
            for (int y = 0; y < area.getHeight(); ++y)
            {
                // Rows of 4-byte pixels need no padding: at a width of 100, row 2 starts at byte
                // 800.
                const auto* src = reinterpret_cast<const juce::uint32*> (rows + (size_t) y * (size_t) area.getWidth() * 4);
                auto* dst = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));

                for (int x = 0; x < area.getWidth(); ++x)
                    dst[x] = src[x] | 0xff000000u;
            }
        }

        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject (memoryDC, previous);
    }

    if (bitmap != nullptr)
        DeleteObject (bitmap);

    DeleteDC (memoryDC);
    ReleaseDC (nullptr, screenDC);
    return image;
}

juce::Image watch (juce::Rectangle<int> area, const std::function<bool (const juce::Image&)>& awaited, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        auto picture = read (area);
        const bool seen = picture.isValid() && awaited (picture);

        // The time is checked after the read, so a timeout of 0 still yields one picture; on
        // timeout the result may be refused or invalid.
        if (seen || juce::Time::getMillisecondCounter() >= deadline)
            return picture;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}
} // namespace screen
