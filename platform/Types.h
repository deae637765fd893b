#pragma once

// Basic types of the GUI layer: the event signatures, mouse and shift states, cursors, colours
// and fonts that the windows use to describe their controls.

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

// Root of everything that can be the sender of an event.
class TObject {
public:
    virtual ~TObject() = default;
};

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during an event.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
};
using TShiftState = unsigned;

// What closing a window does: nothing, or hide it.
enum class TCloseAction : std::uint8_t { caNone, caHide };

// A virtual-key code: letters and digits are their upper-case ASCII codes (0x41 is the A key).
// Where the window system reports the physical key, the code names the key's position as a
// US keyboard labels it (the A key of an AZERTY keyboard, which types "q", is 0x41).
using TKeyCode = std::uint16_t;

// Whether an input method may compose text in a control.
enum class TImeMode : std::uint8_t { imDontCare, imDisable };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, TKeyCode& Key, TShiftState Shift)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// Where a control lies in its window's client area, in pixels.
struct ControlBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    constexpr int centreX() const { return left + width / 2; }
    constexpr int centreY() const { return top + height / 2; }
};

enum class TCursor : std::uint8_t { crDefault, crHandPoint, crNo, crMultiDrag };

using TColor = QColor;
inline const TColor clBlack{0x00, 0x00, 0x00};
inline const TColor clWhite{0xFF, 0xFF, 0xFF};
inline const TColor clGreen{0x00, 0x80, 0x00};
inline const TColor clNavy{0x00, 0x00, 0x80};
inline const TColor clBlue{0x00, 0x00, 0xFF};
// The classic desktop scheme's system colours.
inline const TColor clBtnFace{0xF0, 0xF0, 0xF0};
inline const TColor clBtnHighlight{0xFF, 0xFF, 0xFF};
inline const TColor cl3DDkShadow{0x69, 0x69, 0x69};

// A font by face, character height in pixels, weight and colour. Faces missing on the
// machine fall back to the system's sans-serif face.
struct TFont {
    QString name = QStringLiteral("Tahoma");
    int height = 11; // character height in pixels
    bool bold = false;
    TColor color = clBlack;
};
