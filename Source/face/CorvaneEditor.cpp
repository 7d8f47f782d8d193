#include "CorvaneEditor.h"

#include "CorvaneProcessor.h"
#include <BinaryData.h>

marl::ArtSource CorvaneEditor::artSource()
{
    return { BinaryData::namedResourceList, BinaryData::namedResourceListSize, &BinaryData::getNamedResource };
}

CorvaneEditor::CorvaneEditor (CorvaneProcessor& p)
    : marl::EditorBase (p, artSource(), designWidth, designHeight),
      processor (p)
{
    setUpWindowSize();
}

CorvaneEditor::~CorvaneEditor() = default;
