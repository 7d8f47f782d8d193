"""The face picture's geometry (source px), as art/art.json's "rig" block records it: the one
place the art pipeline, its preview and the plug-in's face take it from."""

import json
import os

ART_JSON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "art", "art.json")


def load(path=ART_JSON):
    with open(path, encoding="utf-8") as f:
        return json.load(f)["rig"]


RIG = load()
