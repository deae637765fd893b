#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// The number of keystrokes a display segment stands for when it is the text of an Alt code:
// "Alt+" followed by digits joined by plus signs ("Alt+9+4" stands for 2). Returns 0 for any
// other text, which stands for one keystroke. The stroke counts of Alt codes are not kept in
// the slot files; this recovers them when a macro is loaded.
int AltCodeStrokeCount(const QString& segment);

// Fills Grp_Count (entry n for segment n, counted from 1) for a macro loaded from its files:
// each segment that reads as an Alt code gets its count, the others 0. The counts are taken
// only when, with one stroke for every other segment, they add up to `strokes`, the number of
// KeyNum lines; otherwise the text does not tell them and every entry is 0 (every segment
// then stands for one stroke).
template <std::size_t N>
void RecoverAltCodeCounts(const QStringList& segments, int strokes,
                          std::array<std::uint8_t, N>& grpCount) {
    std::array<std::uint8_t, N> counts{};
    int total = 0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Segment n has entry n; a segment past the table has none and stands for one stroke.
        const auto number = static_cast<std::size_t>(i + 1);
        const int count = number < N ? AltCodeStrokeCount(segments[i]) : 0;
        if (number < N) {
            counts[number] = static_cast<std::uint8_t>(count);
        }
        total += count != 0 ? count : 1;
    }
    grpCount = total == strokes ? counts : std::array<std::uint8_t, N>{};
}
