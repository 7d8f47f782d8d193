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
  linuxPackages:      libdeflate libpng

 END_JUCE_MODULE_DECLARATION
*/

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Palette.h"
#include "Fonts.h"
#include "ControlParameter.h"
#include "TimedCallback.h"
#include "ProductInfo.h"
#include "art/ArtSource.h"
#include "art/PictureMemory.h"
#include "art/PictureDecoder.h"
#include "art/DecodeQueue.h"
#include "art/Art.h"
#include "art/ArtDescription.h"
#include "art/ArtStore.h"
#include "art/ArtKit.h"
#include "art/GlyphText.h"
#include "art/PixelMix.h"
#include "art/DeviceDraw.h"
#include "look/LookAndFeel.h"
#include "widgets/ArtButton.h"
#include "widgets/ButtonGroup.h"
#include "widgets/ValueWindow.h"
#include "widgets/Lamp.h"
#include "widgets/Lane.h"
#include "widgets/Selector.h"
#include "widgets/DevReadout.h"
#include "widgets/Knob.h"
#include "editor/EditorGeometry.h"
#include "editor/WineRepaints.h"
#include "editor/EditorBase.h"
#include "editor/AboutPanel.h"
