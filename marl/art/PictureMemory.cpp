/*
 * Allocates the pixel memory that decoders write into. On Linux, newPicture gives large pictures a
 * MappedPixelData, which owns its mapping until the last image using it lets go, and falls back to
 * JUCE's own allocation when mmap fails. Pixels start at an aligned address inside the mapping, so
 * the mapping's own address and size are kept for releasing it.
 */
#include "PictureMemory.h"

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace marl
{

#if JUCE_LINUX
namespace
{
    constexpr size_t largePage = (size_t) 2 << 20;

    /** ARGB pixels in a mapping of their own, their whole large pages marked for the kernel. */
    class MappedPixelData : public juce::ImagePixelData
    {
    public:
        static juce::ImagePixelData::Ptr create (int w, int h)
        {
            // Whole large pages, aligned: the last one is only partly used.
            const size_t pages = ((size_t) w * 4 * (size_t) h + largePage - 1) / largePage;
            // The spare page leaves room for aligning the start: 1536 x 2048 pixels take 12 MB, or
            // 6 pages, so 7 are mapped.
            const size_t mappedBytes = (pages + 1) * largePage;
            void* mapping = mmap (nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

            if (mapping == MAP_FAILED)
                return {};

            // Rounds up to a multiple of 2 MB, moving the start by less than the spare page.
            const auto aligned = (reinterpret_cast<uintptr_t> (mapping) + largePage - 1) & ~(uintptr_t) (largePage - 1);
            auto* start = reinterpret_cast<juce::uint8*> (aligned);
            madvise (start, pages * largePage, MADV_HUGEPAGE);   // only a hint: may be refused

            return *new MappedPixelData (w, h, mapping, mappedBytes, start);
        }

        ~MappedPixelData() override
        {
            munmap (mapping, mappedBytes);
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
        {
            const auto offset = (size_t) x * 4 + (size_t) y * (size_t) lineStride;
            bitmap.data = pixels + offset;
            // Counts from the requested pixel to the picture's end, not just the requested area.
            bitmap.size = (size_t) height * (size_t) lineStride - offset;
            bitmap.pixelFormat = juce::Image::ARGB;
            bitmap.lineStride = lineStride;
            bitmap.pixelStride = 4;

            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

        juce::ImagePixelData::Ptr clone() override
        {
            auto copy = create (width, height);

            if (copy == nullptr)
                return {};

            // Equal widths give equal strides, so one memcpy covers every row.
            const juce::Image::BitmapData to (juce::Image (copy), juce::Image::BitmapData::writeOnly);
            std::memcpy (to.data, pixels, (size_t) height * (size_t) lineStride);
            return copy;
        }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

    private:
        MappedPixelData (int w, int h, void* m, size_t size, juce::uint8* start)
            : juce::ImagePixelData (juce::Image::ARGB, w, h), mapping (m), mappedBytes (size), pixels (start), lineStride (w * 4)
        {
        }

        void* const mapping;
        const size_t mappedBytes;
        juce::uint8* const pixels;
        const int lineStride;
    };
}
#endif

juce::Image newPicture (int width, int height)
{
   #if JUCE_LINUX
    // The sign checks come first because a negative size cast to size_t would become huge. The
    // limit is 1 MB: 512 x 512 pixels are mapped, 512 x 511 are not.
    if (width > 0 && height > 0 && (size_t) width * 4 * (size_t) height >= largePage / 2)
        if (auto data = MappedPixelData::create (width, height))
            return juce::Image (std::move (data));
   #endif

    return juce::Image (juce::Image::ARGB, width, height, false);
}

} // namespace marl
