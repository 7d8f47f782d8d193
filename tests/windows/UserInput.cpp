/*
 * Turns each gesture into an array of INPUT records and hands it to SendInput in one call, so no
 * other input can fall between the events of a click or key press. A true result means the system
 * accepted every event, not that a window has handled them yet.
 */
#include "UserInput.h"

#include "WindowsApi.h"

namespace userinput
{
namespace
{
INPUT mouseInput (DWORD flags, juce::Point<int> p = {})
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;

    if ((flags & MOUSEEVENTF_ABSOLUTE) != 0)
    {
        // Absolute positions run from 0 to 65535 across the primary screen.
        const auto w = GetSystemMetrics (SM_CXSCREEN), h = GetSystemMetrics (SM_CYSCREEN);
        // The second term aims at the pixel's middle: on a 1920-wide screen, x = 960 gives 32768 +
        // 17 = 32785.
        input.mi.dx = MulDiv (p.x, 65536, w) + 65536 / (2 * w);
        input.mi.dy = MulDiv (p.y, 65536, h) + 65536 / (2 * h);
    }

    return input;
}

INPUT keyInput (WORD virtualKey, DWORD flags)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = (WORD) MapVirtualKeyW (virtualKey, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = flags;
    return input;
}

bool send (INPUT* inputs, UINT count)
{
    return SendInput (count, inputs, sizeof (INPUT)) == count;
}
} // namespace

bool moveTo (juce::Point<int> p)
{
    INPUT move = mouseInput (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p);
    return send (&move, 1);
}

bool clickAt (juce::Point<int> p)
{
    // The button events carry no position and act where the pointer is, so the move comes first.
    INPUT inputs[] { mouseInput (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p),
                     mouseInput (MOUSEEVENTF_LEFTDOWN), mouseInput (MOUSEEVENTF_LEFTUP) };
    return send (inputs, 3);
}

bool typeKey (char letterOrDigit)
{
    // Letters and digits have their upper-case ASCII code as their virtual key.
    const auto key = (WORD) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) letterOrDigit);
    INPUT inputs[] { keyInput (key, 0), keyInput (key, KEYEVENTF_KEYUP) };
    return send (inputs, 2);
}
} // namespace userinput
