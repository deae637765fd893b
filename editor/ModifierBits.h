#pragma once

#include <cstdint>

// Bits of Mod_Flags and Mod_Lock. The low seven follow the HID keyboard modifier byte; the
// top bit, the right GUI key's in that byte, holds the editor's NumLock state instead.
namespace ModBit {

inline constexpr std::uint8_t LeftCtrl = 0x01;
inline constexpr std::uint8_t LeftShift = 0x02;
inline constexpr std::uint8_t LeftAlt = 0x04;
inline constexpr std::uint8_t Windows = 0x08; // one stroke only
inline constexpr std::uint8_t RightCtrl = 0x10;
inline constexpr std::uint8_t RightShift = 0x20;
inline constexpr std::uint8_t RightAlt = 0x40;
inline constexpr std::uint8_t NumLock = 0x80;

inline constexpr std::uint8_t AnyCtrl = LeftCtrl | RightCtrl;
inline constexpr std::uint8_t AnyShift = LeftShift | RightShift;
inline constexpr std::uint8_t AnyAlt = LeftAlt | RightAlt;
// The six keys that lock with a double click.
inline constexpr std::uint8_t Modifiers = AnyCtrl | AnyShift | AnyAlt;

} // namespace ModBit
