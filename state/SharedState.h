#pragma once

#include "platform/DeviceHandle.h"
#include "platform/RunTime.h"

#include <QString>
#include <array>
#include <cstdint>

class EditorWindowLink;
class KeypadWindowLink;

inline constexpr int kLineValEntries = 40;  // entries of Line_Val and Grp_Count
inline constexpr int kProgRecordBytes = 65; // size of the programming record

// The state the two windows share, with program lifetime. The entry step owns the one
// instance of a run and hands it to both windows; tests make a fresh one per test. Members
// keep the names both windows and the transfer know them by; all start at 0 or empty except
// Scan_Count and Layout_Req.
struct SharedState {
    // The window instances (not owned here; the entry step owns the windows).
    KeypadWindowLink* Form1 = nullptr;
    EditorWindowLink* Form2 = nullptr;

    // Keypad window and programming transfer.
    AnsiString AppPath;          // working directory captured at start-up
    std::uint8_t Key_No = 0;     // slot of the key last opened in the editor
    std::uint8_t Mode_Flag = 0;  // 0 = "MOD0", 1 = "MOD1"
    std::uint8_t Scan_Count = 3; // keypad-window ticks left before the next keypad search
    std::uint8_t Dev_Found = 0;  // 1 once the keypad has been found and opened
    std::uint8_t Layout_Req = 1; // the next tick runs the keyboard-layout step
    std::uint8_t Prog_Step = 0;  // programming phase, 0 = idle
    std::uint8_t Send_Req = 0;   // the next tick writes the pending output report
    std::uint8_t Stat_No = 0;    // selects the status-bar text
    std::uint32_t Out_Len = 0;   // output report length of the found keypad, in bytes
    DeviceHandle Hid_Handle = kNoHandle;
    DeviceHandle Write_Handle = kNoHandle;
    std::array<std::uint8_t, kProgRecordBytes> Prog_Record{};

    // Used by the transfer only.
    std::uint8_t Write_OK = 0; // the last report write succeeded
    std::uint8_t Ack_Wait = 0; // ticks spent with Prog_Step not 0

    // Keystroke editor.
    std::uint8_t Mod_Flags = 0;  // HID modifier byte; 0x80 holds the editor's NumLock state
    std::uint8_t Mod_Lock = 0;   // modifiers locked by a double click, same layout
    std::uint8_t Alt_Digits = 0; // numeric-pad presses counted into the current Alt code
    std::array<std::int32_t, kLineValEntries> Line_Val{};  // length of each KeyCode line
    std::array<std::uint8_t, kLineValEntries> Grp_Count{}; // strokes of each Alt-code segment,
                                                           // indexed by segment number from 1
    std::int32_t Mod_Line = 0;  // the last KeyCode line is the modifier line
    std::int32_t Alt_Code = 0;  // an Alt code is being entered
    std::int32_t Alt_First = 0; // the current Alt code already has its display segment
    QString Mod_Text;           // held modifiers' text, or the Alt code's text
    QString Num_Text;           // text of the last numeric-pad digit of an Alt code
    QString Macro_Text;         // composed display text; mirrors KeyCodex
    // Used by the composition only: the number (from 1) of the segment holding the running
    // Alt code while it is the last one; 0 when there is none.
    std::uint8_t Alt_Segment = 0;

    // Used by the modifier keys only: releases counted since the editor timer reset it.
    std::uint8_t Click_Count = 0;
};
