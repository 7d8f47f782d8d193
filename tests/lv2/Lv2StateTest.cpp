// The LV2 plug-in's state as a host gives it back: the string the plug-in stored, or one that a
// damaged or hostile session holds in its place. One that cannot be read changes nothing.

#include <gtest/gtest.h>

#include "Lv2Host.h"

#include <lv2/atom/atom.h>

#include <cstring>
#include <string>

TEST (Lv2State, StateStringsThatCannotBeReadChangeNothing)
{
    lv2host::World world (CORVANE_LV2_FOLDER);
    lv2host::UridMap urids;
    lv2host::Instance instance (world, urids, 48000.0, 512);
    ASSERT_TRUE (instance.valid());

    std::vector<float> left (512), right (512);
    instance.control ("gear") = 3.0f;
    instance.process (left, right, 512);
    const auto saved = instance.save();

    const auto key = urids.map ((std::string (lv2host::pluginUri) + ":StateString").c_str());
    ASSERT_EQ (saved.properties.count (key), 1u);
    const auto stored = saved.properties.at (key).value;

    // Sizes in front of the characters that are negative, wrap around, or promise more than the
    // characters hold; and strings without a size at all.
    const char* const strings[] = { "-1.AAAA", "-2147483648.AAAA", "4294967295.AAAA", "2147483648.AAAA",
                                    "99.AAAA", "+4.AAAAAA", "", ".", "4" };

    for (const auto* text : strings)
    {
        SCOPED_TRACE (text);
        auto damaged = saved;
        damaged.properties[key].value.assign (text, text + std::strlen (text) + 1);
        damaged.properties[key].type = urids.map (LV2_ATOM__String);
        instance.restore (damaged);
        EXPECT_EQ (instance.save().properties.at (key).value, stored);
    }

    // A readable string is taken: after the gear has moved on, the saved one brings it back.
    instance.control ("gear") = 5.0f;
    instance.process (left, right, 512);
    instance.restore (saved);
    EXPECT_EQ (instance.save().properties.at (key).value, stored);
}
