#include "StickModel.h"

#include "FaceRig.h"

#include <algorithm>
#include <cmath>

namespace corvaneui::StickModel
{

namespace
{
    // Source px of the face picture.
    constexpr auto& model = faceRig.model;
    constexpr double pivotU = model.pivot.x, pivotV = model.pivot.y;
    constexpr double leverLength = model.leverLength;
    constexpr double mouthHeight = model.mouthHeight;
    constexpr double cameraDistance = model.cameraDistance;
    constexpr double holeRestY = faceRig.holeRest.y;
    constexpr double sideTravel = model.sideTravel, upTravel = model.upTravel, downTravel = model.downTravel;

    constexpr double pi = 3.14159265358979323846;
    constexpr double radians (double degrees) noexcept { return degrees * pi / 180.0; }

    // Lever tilt per gate unit, across and along.
    constexpr double tiltPerColumn = radians (model.columnTiltDegrees);
    constexpr double tiltPerRow = radians (model.rowTiltDegrees);

    const double cosTilt = std::cos (radians (model.cameraTiltDegrees));
    const double sinTilt = std::sin (radians (model.cameraTiltDegrees));
    const double restDepth = -leverLength * sinTilt;

    constexpr std::array<GatePoint, gearCount> gears { {
        { 0.0f, 0.0f }, { -1.0f, -1.0f }, { -1.0f, 1.0f }, { 0.0f, -1.0f },
        { 0.0f, 1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f } } };

    // The H printed on the panel.
    constexpr auto& printedH = faceRig.printedH;
    constexpr const double (&hColumnX)[3] = printedH.columnX;
    constexpr const double (&hTop)[3] = printedH.top;
    constexpr const double (&hBottom)[3] = printedH.bottom;
    constexpr double hBar = printedH.bar;

    double lerp (double a, double b, double f) noexcept { return a + (b - a) * f; }

    float moveTowards (float from, float goal, float& budget) noexcept
    {
        const float distance = std::abs (goal - from);
        const float step = std::min (budget, distance);
        budget -= step;
        return from + (goal > from ? step : -step);
    }
}

double roundHalfEven (double value) noexcept
{
    return std::nearbyint (value);
}

GatePoint gearPosition (int index) noexcept
{
    return gears[(size_t) std::clamp (index, 0, gearCount - 1)];
}

int gearIndexAt (float x, float y) noexcept
{
    if (std::abs (x) < 0.02f && std::abs (y) < 0.02f)
        return 0;

    const int column = (int) std::clamp (roundHalfEven (x), -1.0, 1.0);

    if (y <= -0.98f)
        return column == -1 ? 1 : (column == 0 ? 3 : 5);

    if (y >= 0.98f)
        return column == -1 ? 2 : (column == 0 ? 4 : 6);

    return -1;
}

StickPose stickPose (double a, double b) noexcept
{
    StickPose p;
    const double tA = std::tan (a * tiltPerColumn);
    const double tB = std::tan (-b * tiltPerRow);
    const double n = std::sqrt (tA * tA + tB * tB + 1.0);
    p.X = tA / n;
    p.Y = tB / n;
    p.Z = 1.0 / n;

    p.u = pivotU + leverLength * p.X;
    p.v = pivotV - leverLength * (p.Z * cosTilt + p.Y * sinTilt);
    p.s = cameraDistance / (leverLength * (p.Y * cosTilt - p.Z * sinTilt) + cameraDistance - restDepth);

    p.hx = pivotU + sideTravel * mouthHeight * tA * (1.0 - 0.5 * std::max (b, 0.0));
    const double mouthY = pivotV - mouthHeight * (tB * sinTilt + cosTilt);
    p.hy = holeRestY + (mouthY - holeRestY) * (mouthY > holeRestY ? downTravel : upTravel);
    return p;
}

WarpFactors warpFactors (const StickPose& pose) noexcept
{
    // R rotates (0, 0, 1) onto the lever direction n, about the axis (-n.y, n.x, 0).
    const double c = pose.Z;
    const double sn = std::sqrt (pose.X * pose.X + pose.Y * pose.Y);
    double kx = -pose.Y, ky = pose.X;
    const double axisLength = std::sqrt (kx * kx + ky * ky);

    double axX = 1, ayY = 1, ayZ = 0;

    if (axisLength >= 1e-9)
    {
        kx /= axisLength;
        ky /= axisLength;
        // Rodrigues: R v = v c + (k x v) s + k (k . v)(1 - c), with k = (kx, ky, 0).
        // ax = R (1, 0, 0): x component = c + kx^2 (1 - c).
        axX = c + kx * kx * (1.0 - c);
        // ay = R (0, 1, 0): y = c + ky^2 (1 - c); z = (k x (0,1,0)).z s = kx s.
        ayY = c + ky * ky * (1.0 - c);
        ayZ = kx * sn;
    }

    WarpFactors w;
    w.sx = 1.0 / axX;
    w.sy = sinTilt / (ayZ * cosTilt + ayY * sinTilt);
    return w;
}

std::array<double, 2> printedDot (float stickX, float stickY) noexcept
{
    const int i = std::min ((int) std::floor (stickX + 1.0f), 1);
    const double f = (double) stickX + 1.0 - i;
    const double x = lerp (hColumnX[i], hColumnX[i + 1], f);
    const double y = stickY < 0 ? hBar - (lerp (hTop[i], hTop[i + 1], f) - hBar) * stickY
                                : hBar + (lerp (hBottom[i], hBottom[i + 1], f) - hBar) * stickY;
    return { x, y };
}

double ease (double t) noexcept
{
    return t < 0.5 ? 2.0 * t * t : 1.0 - (2.0 - 2.0 * t) * (2.0 - 2.0 * t) / 2.0;
}

GatePoint stepTowards (GatePoint stick, GatePoint target, float maxStep) noexcept
{
    constexpr float eps = 1e-6f;
    const bool targetInSlot = std::abs (target.y) > eps;
    int turns = 0;

    for (;;)
    {
        if (maxStep <= eps)
            return stick;

        if (std::abs (stick.y) > eps)
        {
            const float column = (float) roundHalfEven (stick.x);
            const bool sameSlot = targetInSlot
                                  && (float) roundHalfEven (target.x) == column
                                  && std::abs (target.x - column) < eps;
            const float goal = sameSlot ? target.y : 0.0f;

            stick.y = moveTowards (stick.y, goal, maxStep);

            if (std::abs (stick.y) < eps)
                stick.y = 0.0f;

            if (goal != 0.0f || stick.y != 0.0f)
                return stick;

            if (++turns >= 4)
                return stick;

            continue;
        }

        const float goalX = targetInSlot ? (float) roundHalfEven (target.x) : target.x;
        stick.x = moveTowards (stick.x, goalX, maxStep);

        if (std::abs (stick.x - goalX) >= eps)
            return stick;

        stick.x = goalX;

        if (targetInSlot)
            stick.y = std::min (maxStep, std::abs (target.y)) * (target.y > 0 ? 1.0f : -1.0f);

        return stick;
    }
}

GatePoint Path::pointAt (float distance) const noexcept
{
    if (pointCount < 2)
        return points[0];

    int segment = 0;

    while (segment < pointCount - 2 && distance > segmentLengths[(size_t) segment])
    {
        distance -= segmentLengths[(size_t) segment];
        ++segment;
    }

    const float length = segmentLengths[(size_t) segment];
    const float f = length > 0.0f ? std::min (distance / length, 1.0f) : 1.0f;
    const auto a = points[(size_t) segment], b = points[(size_t) segment + 1];
    return { a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f };
}

Path makePath (GatePoint from, GatePoint to, const std::function<float (GatePoint, GatePoint)>& segmentLength)
{
    Path path;
    auto add = [&path] (GatePoint p) { path.points[(size_t) path.pointCount++] = p; };

    add (from);

    if (std::abs (from.x - to.x) < 0.001f)
    {
        add (to);
    }
    else
    {
        if (std::abs (from.y) > 0.001f)
            add ({ from.x, 0.0f });

        add ({ to.x, 0.0f });

        if (std::abs (to.y) > 0.001f)
            add (to);
    }

    for (int i = 0; i + 1 < path.pointCount; ++i)
    {
        path.segmentLengths[(size_t) i] = segmentLength (path.points[(size_t) i], path.points[(size_t) i + 1]);
        path.totalLength += path.segmentLengths[(size_t) i];
    }

    return path;
}

} // namespace corvaneui::StickModel
