/*
 * Loads LV2 bundles through lilv and runs single plug-in instances block by block. A World looks
 * plug-ins up, an Instance wires one of them to buffers and activates it, and a UridMap numbers
 * the URIs that plug-ins and the message writer share. Constructing an Instance allocates the
 * buffers and maps the URIs, so a run only updates the input messages, resets the atom outputs and
 * calls the plug-in. The plug-in keeps raw pointers into the Instance and the UridMap, so neither
 * may move while it lives, and the World and UridMap must outlive the Instances made from them.
 */
#include "LilvHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstring>

namespace hostbench
{

namespace
{
    constexpr size_t atomBufferBytes = 16384; // larger than any minimum size the plug-ins ask for

    // A bundle URI must end in a slash, because the relative URIs in its manifest are resolved
    // against it. The empty test comes first since back() is undefined on an empty string.
    std::string folderUri (std::string folder)
    {
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder;
    }
}

//==============================================================================
UridMap::UridMap()
{
    uris.emplace_back(); // 0 is never a URID
    // The features are C function pointers, so the lambdas capture nothing and find their map
    // again through the handle. That ties the features to this object's address.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*> (h)->unmap (urid); };
}

// A URI's number is its index in the list: the first one mapped gets 1, the next 2, and a known
// URI gets its old number back. The search is linear, so mapping belongs in set-up and not in the
// block loop. The lock covers search and append together, so two threads cannot give one URI two
// numbers.
LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);
    for (size_t i = 1; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID) i;
    uris.emplace_back (uri);
    return (LV2_URID) (uris.size() - 1);
}

// Gives null for 0 and for numbers not handed out yet.
const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard (lock);
    return urid > 0 && urid < uris.size() ? uris[urid].c_str() : nullptr;
}

//==============================================================================
World::World() : world (lilv_world_new()) {}

World::~World()
{
    lilv_world_free (world);
}

// Loads everything on the LV2 path first, then the extra folders, which need not be installed.
std::unique_ptr<World> World::system (const std::vector<std::string>& extraBundles)
{
    std::unique_ptr<World> w (new World());
    lilv_world_load_all (w->world);
    for (const auto& folder : extraBundles)
        w->loadBundle (folder);
    return w;
}

// Loads this folder alone, so an installed plug-in with the same URI cannot be found in place of
// the build asked for.
std::unique_ptr<World> World::bundle (const std::string& folder)
{
    std::unique_ptr<World> w (new World());
    w->loadBundle (folder);
    return w;
}

void World::loadBundle (const std::string& folder)
{
    LilvNode* node = lilv_new_file_uri (world, nullptr, folderUri (folder).c_str());
    lilv_world_load_bundle (world, node);
    lilv_node_free (node);
}

// Gives null when no loaded bundle has the plug-in. The result belongs to the world, so the caller
// must not free it and must not use it after the World is gone.
const LilvPlugin* World::find (const std::string& uri) const
{
    LilvNode* node = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return plugin;
}

// False for a null plug-in, an unknown symbol, or a port of that name that is an output.
bool World::hasInputPort (const LilvPlugin* plugin, const std::string& symbol) const
{
    if (plugin == nullptr)
        return false;

    LilvNode* name = lilv_new_string (world, symbol.c_str());
    LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);
    const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, name);
    const bool found = port != nullptr && lilv_port_is_a (plugin, port, input);
    lilv_node_free (input);
    lilv_node_free (name);
    return found;
}

//==============================================================================
Instance::Instance (const World& w, const LilvPlugin* plugin, UridMap& u, double sampleRate,
                    int block, const std::map<std::string, float>& controls)
    : urids (u), blockSize (block)
{
    // A null plug-in ends construction before anything is wired, and a failed instantiation ends
    // it further down; run must not be called on either.
    if (plugin == nullptr)
        return;

    LilvWorld* world = w.get();
    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
    // Sized once here: the plug-in is later connected to the addresses of these elements.
    controlValues.assign (numPorts, 0.0f);

    // Ports are sorted into kinds now and connected after instantiation, since connecting needs
    // the instance.
    struct Wiring { uint32_t index; enum { audioIn, audioOut, control, atomIn, atomOut, none } kind; };
    std::vector<Wiring> wiring;

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? audioIn : audioOut).push_back (i);
            wiring.push_back ({ i, isInput ? Wiring::audioIn : Wiring::audioOut });
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // lilv reports a missing range value as NaN. The start value is the default, else the
            // minimum, else 0: a port with no default and a minimum of 20 starts at 20.
            float value = std::isnan (defaults[i]) ? (std::isnan (minimum[i]) ? 0.0f : minimum[i]) : defaults[i];
            if (isInput)
            {
                // Only inputs are recorded and can be overridden by the caller; a name in controls
                // that matches no input port is ignored.
                controlPorts[symbol] = i;
                if (const auto it = controls.find (symbol); it != controls.end())
                    value = it->second;
            }
            controlValues[i] = value;
            wiring.push_back ({ i, Wiring::control });
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            // The first atom input carries the host's messages. Further ones get a zeroed spare
            // buffer, so that no port is left unconnected.
            if (isInput && atomIn < 0)
            {
                atomIn = (int) i;
                wiring.push_back ({ i, Wiring::atomIn });
            }
            else
            {
                wiring.push_back ({ i, isInput ? Wiring::none : Wiring::atomOut });
            }
        }
        else
        {
            wiring.push_back ({ i, Wiring::none });
        }
    }

    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);

    // The features a host of real-time plug-ins offers.
    maxBlock = block;
    // The options below hold pointers to these fields, not copies, so they must be members and not
    // locals.
    minBlock = 1;
    sequenceSize = (int32_t) atomBufferBytes;
    rate = (float) sampleRate;
    const LV2_URID intType = urids.map (LV2_ATOM__Int), floatType = urids.map (LV2_ATOM__Float);
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Plug-ins walk this list up to the null entry, just as the options end with an all-zero one.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    lv2_atom_forge_init (&forge, &urids.mapFeature);
    // Filled by position, so the order here must match the order in which the fields are declared.
    ids = { urids.map (LV2_ATOM__Chunk), urids.map (LV2_ATOM__Sequence), urids.map (LV2_TIME__Position),
            urids.map (LV2_TIME__frame), urids.map (LV2_TIME__speed), urids.map (LV2_TIME__bar),
            urids.map (LV2_TIME__barBeat), urids.map (LV2_TIME__beat), urids.map (LV2_TIME__beatUnit),
            urids.map (LV2_TIME__beatsPerBar), urids.map (LV2_TIME__beatsPerMinute),
            urids.map (LV2_PATCH__Set), urids.map (LV2_PATCH__property), urids.map (LV2_PATCH__value) };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    // Each channel holds exactly one block, which is the upper limit for the frames passed to run.
    inputs.assign (audioIn.size(), std::vector<float> ((size_t) block, 0.0f));
    outputs.assign (audioOut.size(), std::vector<float> ((size_t) block, 0.0f));
    // Made of 64-bit words (16384 / 8 = 2048 of them) because atoms must start on an 8-byte
    // boundary.
    atomInBuffer.assign (atomBufferBytes / sizeof (uint64_t), 0);
    atomOutputs.reserve (wiring.size());   // the buffers are connected once and must not move
    spareBuffers.reserve (wiring.size());

    // The wiring is in port order, as audioIn and audioOut are, so the nth audio input port gets
    // inputs[n].
    size_t in = 0, out = 0;
    for (const auto& port : wiring)
    {
        void* data = nullptr;
        switch (port.kind)
        {
            case Wiring::audioIn:  data = inputs[in++].data(); break;
            case Wiring::audioOut: data = outputs[out++].data(); break;
            case Wiring::control:  data = &controlValues[port.index]; break;
            case Wiring::atomIn:   data = atomInBuffer.data(); break;
            case Wiring::atomOut:
                atomOutputs.emplace_back (atomBufferBytes / sizeof (uint64_t), 0);
                data = atomOutputs.back().data();
                break;
            case Wiring::none:
                spareBuffers.emplace_back (atomBufferBytes / sizeof (uint64_t), 0);
                data = spareBuffers.back().data();
                break;
        }
        lilv_instance_connect_port (instance, port.index, data);
    }

    // An empty input sequence until the first block writes one.
    BlockMessages nothing;
    writeMessages (nothing);
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    // Null when construction stopped early; otherwise the instance was activated and must be
    // deactivated before it is freed.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

bool Instance::hasControl (const std::string& symbol) const
{
    return controlPorts.count (symbol) > 0;
}

// Puts the block's messages into the atom input buffer, either by forging a whole sequence or,
// when its shape is unchanged, by overwriting the transport values in place. Does nothing for a
// plug-in without an atom input.
void Instance::writeMessages (const BlockMessages& m)
{
    if (atomIn < 0)
        return;

    // For example, frame 120000 at 48 kHz and 120 BPM is 2.5 s, so 5 beats: bar 1, beat 1 within
    // the bar, both counted from 0.
    const double beats = (double) m.frame / m.sampleRate * m.bpm / 60.0;
    const long long bar = (long long) std::floor (beats / 4.0);
    const float barBeat = (float) (beats - 4.0 * (double) bar);

    // The same messages as the last block: only the transport's values move.
    if (m.setProperty == 0 && forged.valid && forged.position == m.position)
    {
        // Without a position the buffer already holds the right, empty sequence.
        if (m.position)
        {
            forged.frame->body = m.frame;
            forged.bar->body = bar;
            forged.barBeat->body = barBeat;
            forged.beat->body = beats;
            forged.bpm->body = (float) m.bpm;
        }
        return;
    }

    // Starts again at the head of the buffer, dropping the previous block's sequence.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomInBuffer.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    // The forge returns references; these are turned into pointers to the atoms in the buffer, so
    // that later blocks can rewrite their bodies.
    const auto at = [this] (LV2_Atom_Forge_Ref ref) { return lv2_atom_forge_deref (&forge, ref); };

    if (m.position)
    {
        // Where the transport is, as hosts send it: rolling at the tempo, in 4/4.
        LV2_Atom_Forge_Frame object;
        // Each event in a sequence begins with its time; 0 is the first sample of the block.
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, ids.position);
        lv2_atom_forge_key (&forge, ids.frame);
        forged.frame = reinterpret_cast<LV2_Atom_Long*> (at (lv2_atom_forge_long (&forge, m.frame)));
        lv2_atom_forge_key (&forge, ids.speed);
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, ids.bar);
        forged.bar = reinterpret_cast<LV2_Atom_Long*> (at (lv2_atom_forge_long (&forge, bar)));
        lv2_atom_forge_key (&forge, ids.barBeat);
        forged.barBeat = reinterpret_cast<LV2_Atom_Float*> (at (lv2_atom_forge_float (&forge, barBeat)));
        lv2_atom_forge_key (&forge, ids.beat);
        forged.beat = reinterpret_cast<LV2_Atom_Double*> (at (lv2_atom_forge_double (&forge, beats)));
        lv2_atom_forge_key (&forge, ids.beatUnit);
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_key (&forge, ids.beatsPerBar);
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, ids.beatsPerMinute);
        forged.bpm = reinterpret_cast<LV2_Atom_Float*> (at (lv2_atom_forge_float (&forge, (float) m.bpm)));
        // Closes the object; without this, what is forged next would be counted as part of it.
        lv2_atom_forge_pop (&forge, &object);
    }

    // 0 is never a URID, so it can stand for "nothing to set".
    if (m.setProperty != 0)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, ids.patchSet);
        lv2_atom_forge_key (&forge, ids.property);
        lv2_atom_forge_urid (&forge, m.setProperty);
        lv2_atom_forge_key (&forge, ids.value);
        lv2_atom_forge_float (&forge, m.setValue);
        lv2_atom_forge_pop (&forge, &object);
    }

    lv2_atom_forge_pop (&forge, &sequence);
    // A patch:Set is meant for one block. Marking the buffer as not reusable makes the next block
    // forge afresh, otherwise the Set would stay in place and be sent again.
    forged.valid = m.setProperty == 0;
    forged.position = m.position;
}

// Plays one block from the input buffers, which the caller fills beforehand, into the output
// buffers. frames must not exceed the block size given at construction.
void Instance::run (int frames, const BlockMessages& messages)
{
    writeMessages (messages);

    // Each atom output is handed over empty, its size the room there is.
    for (auto& buffer : atomOutputs)
    {
        // Needed before every block, because the plug-in replaces this header with that of the
        // sequence it writes. The room excludes the 8-byte header itself: 16384 - 8 = 16376.
        auto* atom = reinterpret_cast<LV2_Atom*> (buffer.data());
        atom->type = ids.chunk;
        atom->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
    }

    lilv_instance_run (instance, (uint32_t) frames);
}

} // namespace hostbench
