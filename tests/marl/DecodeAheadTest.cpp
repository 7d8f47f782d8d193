#include <gtest/gtest.h>

#include "TestArt.h"


// Pictures decoded ahead of their first drawing, on the store's own thread or by whoever needs
// them first, must be the same pictures as those decoded on demand; only the density asked for is
// decoded, and a wrong guess is dropped.

namespace
{
juce::MemoryBlock picture (int w, int h, juce::uint8 shade)
{
    juce::Image image (juce::Image::RGB, w, h, false);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7 + shade), (juce::uint8) (y * 5), shade));

    return testart::encodePng (image);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}
}

TEST (DecodeQueue, EveryJobGivesThePictureWhoeverDecodesIt)
{
    // Enough pictures that the queue's thread and the finishing thread both take some, finished
    // in an order unlike the queue's (largest first).
    std::vector<juce::MemoryBlock> files;

    for (int i = 0; i < 24; ++i)
        files.push_back (picture (40 + 13 * i, 30 + (i % 5) * 9, (juce::uint8) (i * 10)));

    marl::DecodeQueue queue;
    std::vector<std::shared_ptr<marl::DecodeQueue::Job>> jobs;

    for (auto& file : files)
        jobs.push_back (queue.add (file.getData(), file.getSize()));

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const size_t k = (i * 7) % jobs.size();
        const auto decoded = jobs[k]->finish();
        EXPECT_TRUE (samePixels (decoded, marl::decodePicture (files[k].getData(), files[k].getSize()))) << "picture " << k;
    }

    EXPECT_EQ (queue.waitingCount(), 0);
}

TEST (DecodeQueue, ACancelledJobGivesNothingAndAFinishedOneCannotBeCancelled)
{
    marl::DecodeQueue queue;
    const auto big = picture (900, 700, 1), small = picture (20, 20, 2);

    // The queue's thread takes the largest first, so the small one usually waits long enough to be
    // cancelled; either way a job that was cancelled gives an empty picture.
    auto first = queue.add (big.getData(), big.getSize());
    auto second = queue.add (small.getData(), small.getSize());
    const bool cancelled = second->cancel();
    EXPECT_EQ (second->finish().isValid(), ! cancelled);

    EXPECT_TRUE (first->finish().isValid());
    EXPECT_FALSE (first->cancel());
}

TEST (DecodeQueue, ClosingWithJobsWaitingReturnsAtOnce)
{
    const auto file = picture (600, 400, 3);
    std::vector<std::shared_ptr<marl::DecodeQueue::Job>> jobs;
    {
        marl::DecodeQueue queue;

        for (int i = 0; i < 40; ++i)
            jobs.push_back (queue.add (file.getData(), file.getSize()));
    }

    // At most the job running when the queue closed was decoded; the rest were cancelled.
    int decoded = 0;

    for (auto& job : jobs)
        decoded += job->finish().isValid() ? 1 : 0;

    EXPECT_LE (decoded, 1);
}

TEST (DecodeAhead, OnlyTheDensityAskedForIsDecodedAndGivesTheSamePicture)
{
    testart::ResourceTable table;

    for (int d = 1; d <= 3; ++d)
    {
        table.add ("panel" + std::to_string (d) + "x_png", picture (60 * d, 40 * d, 9));
        table.add ("knob" + std::to_string (d) + "x_png", picture (20 * d, 20 * d, 90));
    }

    table.add ("logo1x_png", picture (16, 16, 30));  // only a 1x: serves every density

    auto store = marl::ArtStore::fromSource (table.source());
    store->decodeAhead (3.0f);

    for (auto* name : { "panel", "knob" })
    {
        auto* art = store->find (name);
        ASSERT_NE (art, nullptr);
        EXPECT_NE (art->variants[3].pending, nullptr) << name;
        EXPECT_EQ (art->variants[1].pending, nullptr) << name;
        EXPECT_EQ (art->variants[2].pending, nullptr) << name;

        const auto& drawn = art->imageForScale (3.0f);
        EXPECT_EQ (art->variants[3].pending, nullptr) << name;
        EXPECT_TRUE (samePixels (drawn, marl::decodePicture (art->variants[3].bytes, (size_t) art->variants[3].byteCount))) << name;
        EXPECT_FALSE (art->variants[1].image.isValid()) << name;
        EXPECT_FALSE (art->variants[2].image.isValid()) << name;
    }

    EXPECT_TRUE (store->find ("logo")->imageForScale (3.0f).isValid());
}

TEST (DecodeAhead, AFirstDrawingAtAnotherDensityDropsTheGuess)
{
    testart::ResourceTable table;
    table.add ("panel1x_png", picture (60, 40, 5));
    table.add ("panel2x_png", picture (120, 80, 5));
    auto store = marl::ArtStore::fromSource (table.source());
    auto* panel = store->find ("panel");

    store->decodeAhead (2.0f);
    ASSERT_NE (panel->variants[2].pending, nullptr);

    EXPECT_TRUE (panel->imageForScale (1.0f).isValid());
    EXPECT_EQ (panel->variants[2].pending, nullptr);
    EXPECT_FALSE (panel->variants[2].image.isValid());

    // Asked for later after all, it is decoded then.
    EXPECT_TRUE (panel->imageForScale (2.0f).isValid());
}

TEST (DecodeAhead, DecodingAgainAfterAFailureAndNothingTwice)
{
    testart::ResourceTable table;
    table.add ("bad1x_png", juce::MemoryBlock ("\x89PNG\r\n\x1a\n broken", 16));
    table.add ("dot1x_png", picture (8, 8, 4));
    auto store = marl::ArtStore::fromSource (table.source());

    store->decodeAhead (1.0f);
    EXPECT_FALSE (store->find ("bad")->imageForScale (1.0f).isValid());
    EXPECT_EQ (store->find ("bad")->variants[1].pending, nullptr);

    const auto& dot = store->find ("dot")->imageForScale (1.0f);
    ASSERT_TRUE (dot.isValid());

    // A decoded picture is not queued again.
    store->decodeAhead (1.0f);
    EXPECT_EQ (store->find ("dot")->variants[1].pending, nullptr);
    EXPECT_EQ (&store->find ("dot")->imageForScale (1.0f), &dot);
}
