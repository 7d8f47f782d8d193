#!/usr/bin/env bash
# Builds Corvane (VST3, LV2, Standalone and corvane-render), installs the VST3 and LV2 bundles
# where Linux hosts look for them, and renders a sung phrase through every gear into demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

build=${CORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)" --target Corvane_VST3 Corvane_LV2 Corvane_Standalone corvane-render

artefacts="$build/Corvane_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Corvane.vst3" "$HOME/.lv2/Corvane.lv2"
cp -r "$artefacts/VST3/Corvane.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Corvane.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Corvane.vst3 and $HOME/.lv2/Corvane.lv2"
echo "Standalone: $artefacts/Standalone/Corvane"

render="$build/tools/render/corvane-render"
mkdir -p demo
"$render" --generate phrase --gear N --tail 0 -o demo/phrase-dry.wav
for gear in 1 2 3 4 5 R; do
    "$render" --generate phrase --gear "$gear" --tempo 100 -o "demo/phrase-gear-$gear.wav"
done
"$render" --generate phrase --gear 4 --mode send --tempo 100 -o demo/phrase-gear-4-send.wav
# Each change lands while the voice sings (the phrase sings from 0.10 to 0.42 s, 0.52 to 0.82 s,
# 0.95 to 1.50 s and 1.95 to 2.75 s), so the new gear has voice to repeat.
"$render" --generate phrase --gear 3 --tempo 100 --automate 0:3,1.1:5,2.2:R -o demo/phrase-gear-changes.wav
echo "Demo renders are in $(pwd)/demo"
