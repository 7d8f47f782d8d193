#pragma once

#include <array>
#include <functional>

namespace corvaneui
{

/** A place in the gate: x from -1 (left slot) through 0 to +1 (right slot), y from -1 (top row)
    through 0 (the cross bar) to +1 (bottom row). */
struct GatePoint
{
    float x = 0.0f, y = 0.0f;
};

/** The stick's 3D model for one gate position, in source px of the 1536 x 1024 face picture. */
struct StickPose
{
    double X = 0, Y = 0, Z = 1;   // unit direction of the lever
    double u = 0, v = 0;          // knob centre in the picture
    double s = 1;                 // the knob's perspective scale, 1 at N
    double hx = 0, hy = 0;        // centre of the boot's hole
};

/** Pure geometry of the gear stick: the gate, the gears in it, the lever model and the moves. */
namespace StickModel
{
    constexpr int gearCount = 7;

    /** Nearest integer, halves to even. */
    double roundHalfEven (double value) noexcept;

    /** Gate position of a gear (choice index of the gear parameter: N, 1, 2, 3, 4, 5, R). */
    GatePoint gearPosition (int index) noexcept;

    /** The gear under a position, or -1 between gears. */
    int gearIndexAt (float x, float y) noexcept;

    /** The lever, knob and boot hole for a stick position. */
    StickPose stickPose (double x, double y) noexcept;

    /** The lever's side and up axes seen by the camera: how far a point of the boot moves sideways
        and downwards per unit of the hole's own travel. */
    struct WarpFactors
    {
        double sx = 1, sy = 1;
    };
    WarpFactors warpFactors (const StickPose& pose) noexcept;

    /** Where the red dot stands on the printed H, in source px. */
    std::array<double, 2> printedDot (float stickX, float stickY) noexcept;

    /** The ease-in-out curve of a move: 2t^2 up to the middle, then 1 - (2 - 2t)^2 / 2. */
    double ease (double t) noexcept;

    /** Moves a stick at most maxStep gate units towards the target, along the slots and the bar
        only, turning at most four corners. */
    GatePoint stepTowards (GatePoint stick, GatePoint target, float maxStep) noexcept;

    /** A move's path through the gate: back along the slot to the bar, along the bar, into the
        target's slot. Segment lengths are measured by the caller (screen distance in path units). */
    struct Path
    {
        std::array<GatePoint, 4> points {};
        std::array<float, 3> segmentLengths {};
        int pointCount = 0;
        float totalLength = 0.0f;

        /** The point at a distance along the path. */
        GatePoint pointAt (float distance) const noexcept;
    };

    Path makePath (GatePoint from, GatePoint to, const std::function<float (GatePoint, GatePoint)>& segmentLength);

    /** Duration of a move of that many path units, in milliseconds. */
    inline double moveDurationMs (float totalLength) noexcept { return 0.9 * totalLength + 90.0; }
}

} // namespace corvaneui
