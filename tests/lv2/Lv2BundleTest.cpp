// The built LV2 bundle read back the way hosts read it (lilv): what a host can list, show and set.

#include <gtest/gtest.h>

#include "Lv2Host.h"

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/time/time.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>

namespace
{
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    LilvNode* node;
};

class Lv2Bundle : public ::testing::Test
{
protected:
    lv2host::World world { CORVANE_LV2_FOLDER };
    const LilvPlugin* plugin = world.plugin();

    bool portHas (const LilvPort* port, const char* property) const
    {
        const Node node (world.uri (property));
        return lilv_port_has_property (plugin, port, node.node);
    }
};
} // namespace

TEST_F (Lv2Bundle, EachParameterIsAControlInputPortWithItsNamedValues)
{
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        const char* symbol;
        const char* name;
        float defaultValue, minimum, maximum;
        bool integerEnumeration;
        const char* unit; // empty: none
        std::vector<std::pair<std::string, float>> scalePoints;
    };

    const Case cases[] = {
        { "gear", "Gear", 0, 0, 6, true, "",
          { { "N", 0 }, { "1", 1 }, { "2", 2 }, { "3", 3 }, { "4", 4 }, { "5", 5 }, { "R", 6 } } },
        { "blend", "Blend", 50, 0, 100, false, LV2_UNITS__pc, {} },
        { "mode", "Insert or send", 0, 0, 1, true, "", { { "Insert", 0 }, { "Send", 1 } } },
    };

    const Node controlPort (world.uri (LV2_CORE__ControlPort));
    const Node inputPort (world.uri (LV2_CORE__InputPort));
    const Node unitPredicate (world.uri (LV2_UNITS__unit));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        const Node symbol (lilv_new_string (world.get(), c.symbol));
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol.node);
        ASSERT_NE (port, nullptr);

        EXPECT_TRUE (lilv_port_is_a (plugin, port, controlPort.node));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, inputPort.node));

        const Node name (lilv_port_get_name (plugin, port));
        EXPECT_STREQ (lilv_node_as_string (name.node), c.name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plugin, port, &def, &min, &max);
        const Node d (def), lo (min), hi (max);
        ASSERT_TRUE (def != nullptr && min != nullptr && max != nullptr);
        EXPECT_FLOAT_EQ (lilv_node_as_float (def), c.defaultValue);
        EXPECT_FLOAT_EQ (lilv_node_as_float (min), c.minimum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (max), c.maximum);

        EXPECT_EQ (portHas (port, LV2_CORE__integer), c.integerEnumeration);
        EXPECT_EQ (portHas (port, LV2_CORE__enumeration), c.integerEnumeration);

        auto* units = lilv_port_get_value (plugin, port, unitPredicate.node);
        EXPECT_EQ (units != nullptr ? std::string (lilv_node_as_uri (lilv_nodes_get_first (units))) : std::string(), c.unit);
        lilv_nodes_free (units);

        std::vector<std::pair<std::string, float>> points;
        auto* scalePoints = lilv_port_get_scale_points (plugin, port);
        LILV_FOREACH (scale_points, i, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, i);
            points.emplace_back (lilv_node_as_string (lilv_scale_point_get_label (point)),
                                 lilv_node_as_float (lilv_scale_point_get_value (point)));
        }
        lilv_scale_points_free (scalePoints);
        std::sort (points.begin(), points.end(), [] (auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ (points, c.scalePoints);
    }
}

TEST_F (Lv2Bundle, IsFiledAsADelayAndAsksOnlyForUridMapping)
{
    ASSERT_NE (plugin, nullptr);

    const auto* pluginClass = lilv_plugin_get_class (plugin);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__DelayPlugin);

    auto* required = lilv_plugin_get_required_features (plugin);
    std::vector<std::string> features;
    LILV_FOREACH (nodes, i, required)
        features.emplace_back (lilv_node_as_uri (lilv_nodes_get (required, i)));
    lilv_nodes_free (required);
    EXPECT_EQ (features, std::vector<std::string> { LV2_URID__map });

    // The tempo still comes in as time:Position on the atom input.
    const Node in (lilv_new_string (world.get(), "in"));
    const auto* atomIn = lilv_plugin_get_port_by_symbol (plugin, in.node);
    ASSERT_NE (atomIn, nullptr);
    const Node position (world.uri (LV2_TIME__Position));
    EXPECT_TRUE (lilv_port_supports_event (plugin, atomIn, position.node));
}

TEST_F (Lv2Bundle, ListsNoEmptyPresetAndNoBlankMaintainerAddress)
{
    ASSERT_NE (plugin, nullptr);

    const Node preset (world.uri (LV2_PRESETS__Preset));
    auto* presets = lilv_plugin_get_related (plugin, preset.node);
    EXPECT_EQ (lilv_nodes_size (presets), 0u);
    lilv_nodes_free (presets);

    const Node email (lilv_plugin_get_author_email (plugin));
    EXPECT_EQ (email.node, nullptr) << lilv_node_as_string (email.node);
    const Node author (lilv_plugin_get_author_name (plugin));
    ASSERT_NE (author.node, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author.node), "Mirrowen Audio");
}
