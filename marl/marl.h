/*
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 marl
  vendor:             mirrowen
  version:            0.1.0
  name:               Mirrowen art library
  description:        Art store, description files, glyph readouts, editor base, art widgets and look-and-feel.
  license:            GPL
  minimumCppStandard: 17

  dependencies:       juce_gui_basics, juce_audio_processors

 END_JUCE_MODULE_DECLARATION
*/

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
