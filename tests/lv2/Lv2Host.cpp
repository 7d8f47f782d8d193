#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace lv2host
{
LV2_URID UridMap::map (const char* uri)
{
    const auto found = ids.find (uri);
    if (found != ids.end())
        return found->second;

    uris.emplace_back (uri);
    return ids[uri] = (LV2_URID) uris.size();
}

const char* UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

World::World (const std::string& bundleFolder) : world (lilv_world_new())
{
    auto* path = lilv_new_string (world, bundleFolder.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);

    // The LV2 core vocabulary, where the plug-in classes are declared, from wherever it is installed
    // (loaded first: the plug-in classes are gathered when everything else is).
    for (const auto* core : { "/usr/lib/lv2/core.lv2/", "/usr/local/lib/lv2/core.lv2/" })
    {
        if (! std::filesystem::exists (core))
            continue;

        auto* bundle = lilv_new_file_uri (world, nullptr, core);
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        break;
    }

    lilv_world_load_all (world);
}

World::~World() { lilv_world_free (world); }

const LilvPlugin* World::plugin (const char* text) const
{
    auto* node = lilv_new_uri (world, text);
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

namespace
{
constexpr size_t atomCapacity = 16384;

bool portIs (const World& world, const LilvPlugin* plugin, const LilvPort* port, const char* classUri)
{
    auto* node = world.uri (classUri);
    const auto result = lilv_port_is_a (plugin, port, node);
    lilv_node_free (node);
    return result;
}
} // namespace

Instance::Instance (const World& world, UridMap& urids_, double sampleRate, int maxBlockLength)
    : plugin (world.plugin()), urids (urids_)
{
    if (plugin == nullptr)
        return;

    const auto ports = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimum (ports), maximum (ports), defaults (ports);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());

    for (uint32_t i = 0; i < ports; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        indexBySymbol[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;

        if (portIs (world, plugin, port, LV2_CORE__ControlPort))
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
        else if (portIs (world, plugin, port, LV2_CORE__AudioPort))
            (portIs (world, plugin, port, LV2_CORE__InputPort) ? audioInputs : audioOutputs).push_back (i);
    }

    std::vector<LV2_Feature> features { { LV2_URID__map, urids.feature() } };
    std::vector<LV2_Options_Option> options;

    if (maxBlockLength > 0)
    {
        optionValues = { maxBlockLength };
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                      urids.map (LV2_ATOM__Int), &optionValues[0] },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        features.push_back ({ LV2_OPTIONS__options, options.data() });
        features.push_back ({ LV2_BUF_SIZE__boundedBlockLength, nullptr });
    }

    std::vector<const LV2_Feature*> featureList;
    for (auto& f : features)
        featureList.push_back (&f);
    featureList.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, sampleRate, featureList.data());
    if (instance == nullptr)
        return;

    for (auto& [index, value] : controls)
        lilv_instance_connect_port (instance, index, &value);

    for (uint32_t i = 0; i < ports; ++i)
        if (const auto* port = lilv_plugin_get_port_by_index (plugin, i); portIs (world, plugin, port, LV2_ATOM__AtomPort))
        {
            atomIsInput.push_back (portIs (world, plugin, port, LV2_CORE__InputPort));
            atoms.emplace_back (atomCapacity / sizeof (uint64_t));
            lilv_instance_connect_port (instance, i, atoms.back().data());
        }

    lv2_atom_forge_init (&forge, urids.feature());
    timePosition = urids.map (LV2_TIME__Position);
    timeBeatsPerMinute = urids.map (LV2_TIME__beatsPerMinute);
    timeSpeed = urids.map (LV2_TIME__speed);
    atomChunk = urids.map (LV2_ATOM__Chunk);

    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

float& Instance::control (const char* symbol) { return controls.at (indexBySymbol.at (symbol)); }

uint32_t Instance::portIndex (const char* symbol) const { return indexBySymbol.at (symbol); }

void Instance::process (std::vector<float>& left, std::vector<float>& right, int blockLength)
{
    const auto total = std::min (left.size(), right.size());
    audio.assign (audioInputs.size() + audioOutputs.size(), std::vector<float> ((size_t) blockLength));

    for (size_t start = 0; start < total; start += (size_t) blockLength)
    {
        const auto n = std::min ((size_t) blockLength, total - start);
        std::vector<float>* sides[] { &left, &right };

        std::vector<const float*> inputs;
        std::vector<float*> outputs;
        for (size_t p = 0; p < audioInputs.size(); ++p)
        {
            std::copy_n (sides[std::min<size_t> (p, 1)]->begin() + (long) start, n, audio[p].begin());
            inputs.push_back (audio[p].data());
        }
        for (size_t p = 0; p < audioOutputs.size(); ++p)
            outputs.push_back (audio[audioInputs.size() + p].data());

        prepareRun (inputs, outputs, 0.0);
        run ((uint32_t) n);

        for (size_t p = 0; p < audioOutputs.size() && p < 2; ++p)
            std::copy_n (audio[audioInputs.size() + p].begin(), n, sides[p]->begin() + (long) start);
    }
}

void Instance::prepareRun (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, double bpm)
{
    // Every atom port starts the run empty but for the transport: inputs as a sequence, outputs
    // with their room.
    for (size_t p = 0; p < audioInputs.size() && p < inputs.size(); ++p)
        lilv_instance_connect_port (instance, audioInputs[p], const_cast<float*> (inputs[p]));
    for (size_t p = 0; p < audioOutputs.size() && p < outputs.size(); ++p)
        lilv_instance_connect_port (instance, audioOutputs[p], outputs[p]);

    for (size_t a = 0; a < atoms.size(); ++a)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[a].data());

        if (! atomIsInput[a])
        {
            sequence->atom = { (uint32_t) (atomCapacity - sizeof (LV2_Atom)), atomChunk };
            continue;
        }

        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (sequence), atomCapacity);
        LV2_Atom_Forge_Frame sequenceFrame;
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

        if (bpm > 0.0)
        {
            LV2_Atom_Forge_Frame position;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &position, 0, timePosition);
            lv2_atom_forge_key (&forge, timeBeatsPerMinute);
            lv2_atom_forge_float (&forge, (float) bpm);
            lv2_atom_forge_key (&forge, timeSpeed);
            lv2_atom_forge_float (&forge, 1.0f);
            lv2_atom_forge_pop (&forge, &position);
        }

        lv2_atom_forge_pop (&forge, &sequenceFrame);
    }
}

SavedState Instance::save() const
{
    SavedState state;
    const auto* interface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (interface == nullptr)
        return state;

    interface->save (handle(),
                     [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
                     {
                         auto& property = static_cast<SavedState*> (h)->properties[key];
                         property.value.assign (static_cast<const char*> (value), static_cast<const char*> (value) + size);
                         property.type = type;
                         property.flags = flags;
                         return (LV2_State_Status) LV2_STATE_SUCCESS;
                     },
                     &state, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    return state;
}

void Instance::restore (const SavedState& state) const
{
    const auto* interface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (interface == nullptr)
        return;

    interface->restore (handle(),
                        [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                        {
                            const auto& properties = static_cast<const SavedState*> (h)->properties;
                            const auto found = properties.find (key);
                            if (found == properties.end())
                                return nullptr;
                            *size = found->second.value.size();
                            *type = found->second.type;
                            *flags = found->second.flags;
                            return found->second.value.data();
                        },
                        const_cast<SavedState*> (&state), 0, nullptr);
}
} // namespace lv2host
