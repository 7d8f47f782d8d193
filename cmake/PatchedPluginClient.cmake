# The plug-in wrappers are built from a copy of the installed juce_audio_plugin_client module
# with two small corrections, made at configure time:
#  - VST3: the wrapper trusted the length field of the private-data trailer it appends to every
#    state chunk, so a damaged length made it read outside the chunk. The length is now checked.
#  - LV2: a choice parameter's scale points were written in normalised units beside a range in
#    the parameter's own units, so a host offering them as a list set the wrong value. They are
#    now written in the parameter's own units, which is what the wrapper expects at run time.

set (_client_src "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set (_client_dst "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client")

file (REMOVE_RECURSE "${_client_dst}")
file (COPY "${_client_src}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched")

function (_corvane_patch_file file anchor replacement)
    file (READ "${file}" text)
    string (FIND "${text}" "${anchor}" at)
    if (at EQUAL -1)
        message (FATAL_ERROR "The installed plug-in client is not the one these corrections were written for: ${file}")
    endif()
    string (REPLACE "${anchor}" "${replacement}" text "${text}")
    file (WRITE "${file}" "${text}")
endfunction()

_corvane_patch_file ("${_client_dst}/VST3/juce_VST3_Wrapper.cpp"
"        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))"
"        if ((size_t) size >= jucePrivDataIdentifierSize + 2 * sizeof (int64))")

_corvane_patch_file ("${_client_dst}/VST3/juce_VST3_Wrapper.cpp"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);"
"                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // A damaged length must never move the reads outside the chunk: hand the
                // chunk on whole and let the plug-in's own reader judge it.
                if (privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                {
                    pluginInstance->setStateInformation (data, static_cast<int> (size));
                    return;
                }

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);")

_corvane_patch_file ("${_client_dst}/LV2/juce_LV2_Client.cpp"
"                          \"\\t\\trdf:value \" << value << \" ;\\n\""
"                          \"\\t\\trdf:value \" << scalePointValue (param, value) << \" ;\\n\"")

_corvane_patch_file ("${_client_dst}/LV2/juce_LV2_Client.cpp"
"            // Avoid writing out loads of scale points for parameters with lots of steps"
"            // Scale points are in the parameter's own units, like its range and default.
            const auto scalePointValue = [] (const AudioProcessorParameter& p, float normalised)
            {
                if (auto* ranged = dynamic_cast<const RangedAudioParameter*> (&p))
                    return ranged->convertFrom0to1 (normalised);

                return normalised;
            };

            // Avoid writing out loads of scale points for parameters with lots of steps")

foreach (_kind VST3 LV2 Standalone AAX)
    if (TARGET juce_audio_plugin_client_${_kind})
        get_target_property (_sources juce_audio_plugin_client_${_kind} INTERFACE_SOURCES)
        list (TRANSFORM _sources REPLACE "^${_client_src}/" "${_client_dst}/")
        set_property (TARGET juce_audio_plugin_client_${_kind} PROPERTY INTERFACE_SOURCES "${_sources}")
    endif()
endforeach()
