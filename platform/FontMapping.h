#pragma once

#include "platform/Types.h"

#include <QFont>

// The Qt font for a TFont. The windows name desktop faces that Linux machines lack (Tahoma,
// BatangChe); those are mapped to installed faces of similar width, so that captions fit the
// sizes the windows give them.
QFont ToQFont(const TFont& font);
