#pragma once

// The on-screen Japanese 109-key keyboard of the editor window, one row per key image.
// Header-only data: the editor builds its key images from it and the picture generator
// draws every key picture from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a key's release does beyond swapping its picture.
enum class KeyKind : std::uint8_t {
    Common,   // hands base text, alternate text and code string to the composition step
    PadDigit, // numeric-pad digit: may first extend an Alt code, then composes like Common
    Windows,  // sets the Windows bit for one stroke, then composes like Common
    NumLock,  // toggles the editor's NumLock state; composes nothing
    Modifier, // Shift, Ctrl or Alt: locks with a double click (see kModifierKeys)
    CapsLock, // disabled; reacts to nothing
};

struct KeyboardKey {
    std::string_view name;           // control name; also the image's object name
    int x, y, width, height;         // position and size in client pixels
    std::string_view pressedPicture; // file name in BMP/; empty for Modifier and CapsLock keys
    std::string_view normalPicture;  // file name in BMP/; empty for Modifier and CapsLock keys
    std::string_view baseText;       // UTF-8
    std::string_view alternateText;  // UTF-8
    std::string_view codeString;     // "," + HID usage in decimal, exactly as passed on
    KeyKind kind;
    // How a screen reader names the key where the rule of accessibleKeyName does not.
    std::string_view spokenName = {};
};

enum class KeySide : std::uint8_t { Left, Right };

// The six modifier keys; their position and size are in kKeyboardKeys. kModifierKeys lists
// them in the order the editor's close handling puts their pictures back.
struct ModifierKey {
    std::string_view name; // control name, as in kKeyboardKeys
    std::uint8_t bit;      // bit in Mod_Flags and Mod_Lock
    std::string_view word; // "Shift", "Ctrl" or "Alt"
    KeySide side;
    std::string_view pressPicture;       // loaded at every press
    std::string_view lockedPicture;      // loaded when a double click locks the key
    std::string_view singleClickPicture; // loaded at a single click
    std::string_view releasedPicture;    // loaded when the editor closes
};

inline constexpr std::size_t kKeyboardKeyCount = 109;

// Every key image in stacking order: a later row lies above an earlier one where two images
// overlap (Key31L above the main Enter key).
inline constexpr std::array<KeyboardKey, kKeyboardKeyCount> kKeyboardKeys{{
    // Main block, by keyboard row from top to bottom and left to right.
    KeyboardKey{"Key1L", 10, 9, 41, 41, "ESC_H.gif", "Esc.gif", "Esc", "Esc", ",41",
                KeyKind::Common},
    KeyboardKey{"Key2L", 94, 9, 41, 41, "F1_h.gif", "F1.gif", "F1", "F1", ",58", KeyKind::Common},
    KeyboardKey{"Key3L", 137, 9, 41, 41, "F2_h.gif", "F2.gif", "F2", "F2", ",59", KeyKind::Common},
    KeyboardKey{"Key4L", 180, 9, 41, 41, "F3_h.gif", "F3.gif", "F3", "F3", ",60", KeyKind::Common},
    KeyboardKey{"Key5L", 223, 9, 41, 41, "F4_h.gif", "F4.gif", "F4", "F4", ",61", KeyKind::Common},
    KeyboardKey{"Key6L", 286, 9, 41, 41, "F5_h.gif", "F5.gif", "F5", "F5", ",62", KeyKind::Common},
    KeyboardKey{"Key7L", 329, 9, 41, 41, "F6_h.gif", "F6.gif", "F6", "F6", ",63", KeyKind::Common},
    KeyboardKey{"Key8L", 372, 9, 41, 41, "F7_h.gif", "F7.gif", "F7", "F7", ",64", KeyKind::Common},
    KeyboardKey{"Key9L", 414, 9, 41, 41, "F8_h.gif", "F8.gif", "F8", "F8", ",65", KeyKind::Common},
    KeyboardKey{"Key10L", 478, 9, 41, 41, "F9_h.gif", "F9.gif", "F9", "F9", ",66", KeyKind::Common},
    KeyboardKey{"Key11L", 521, 9, 41, 41, "F10_h.gif", "F10.gif", "F10", "F10", ",67",
                KeyKind::Common},
    KeyboardKey{"Key12L", 563, 9, 41, 41, "F11_h.gif", "F11.gif", "F11", "F11", ",68",
                KeyKind::Common},
    KeyboardKey{"Key13L", 606, 9, 41, 41, "F12_h.gif", "F12.gif", "F12", "F12", ",69",
                KeyKind::Common},
    KeyboardKey{"KOR0", 10, 61, 41, 41, "HALF_h.gif", "HALF.gif", "Zenkaku", "Zenkaku", ",53",
                KeyKind::Common, "Hankaku/Zenkaku"},
    KeyboardKey{"Key15L", 52, 61, 41, 41, "1_h.gif", "1.gif", "1", "!", ",30", KeyKind::Common},
    KeyboardKey{"Key16L", 95, 61, 41, 41, "2_h.gif", "2.gif", "2", "”", ",31", KeyKind::Common},
    KeyboardKey{"Key17L", 137, 61, 41, 41, "3_h.gif", "3.gif", "3", "#", ",32", KeyKind::Common},
    KeyboardKey{"Key18L", 180, 61, 41, 41, "4_h.gif", "4.gif", "4", "$", ",33", KeyKind::Common},
    KeyboardKey{"Key19L", 223, 61, 41, 41, "5_h.gif", "5.gif", "5", "%", ",34", KeyKind::Common},
    KeyboardKey{"Key20L", 265, 61, 41, 41, "6_h.gif", "6.gif", "6", "&", ",35", KeyKind::Common},
    KeyboardKey{"Key21L", 308, 61, 41, 41, "7_h.gif", "7.gif", "7", "'", ",36", KeyKind::Common},
    KeyboardKey{"Key22L", 350, 61, 41, 41, "8_h.gif", "8.gif", "8", "(", ",37", KeyKind::Common},
    KeyboardKey{"Key23L", 393, 61, 41, 41, "9_h.gif", "9.gif", "9", ")", ",38", KeyKind::Common},
    KeyboardKey{"Key24L", 436, 61, 41, 41, "0_h.gif", "0.gif", "0", "0", ",39", KeyKind::Common},
    KeyboardKey{"Key25L", 478, 61, 41, 41, "equ_h.gif", "equ.gif", "-", "=", ",45", KeyKind::Common,
                "Minus"},
    KeyboardKey{"Key14L", 521, 61, 41, 41, "Wave_h.gif", "Wave.gif", "^", "~", ",46",
                KeyKind::Common, "Caret"},
    KeyboardKey{"Key27L", 564, 61, 41, 41, "K14_H.gif", "K14.gif", "Yen", "|", ",137",
                KeyKind::Common},
    KeyboardKey{"Key28L", 606, 61, 41, 41, "BS_h.gif", "BS.gif", "BackSpace", "BackSpace", ",42",
                KeyKind::Common, "Backspace"},
    KeyboardKey{"KeyTab1L", 10, 104, 62, 41, "TAB_h.gif", "TAB.gif", "Tab", "Tab", ",43",
                KeyKind::Common},
    KeyboardKey{"KeyQ", 73, 104, 41, 41, "Q_h.gif", "Q.gif", "q", "Q", ",20", KeyKind::Common},
    KeyboardKey{"KeyW", 116, 104, 41, 41, "W_h.gif", "W.gif", "w", "W", ",26", KeyKind::Common},
    KeyboardKey{"KeyE", 159, 104, 41, 41, "E_h.gif", "E.gif", "e", "E", ",08", KeyKind::Common},
    KeyboardKey{"KeyR", 201, 104, 41, 41, "R_h.gif", "R.gif", "r", "R", ",21", KeyKind::Common},
    KeyboardKey{"KeyT", 244, 104, 41, 41, "T_h.gif", "T.gif", "t", "T", ",23", KeyKind::Common},
    KeyboardKey{"KeyY", 286, 104, 41, 41, "Y_h.gif", "Y.gif", "y", "Y", ",28", KeyKind::Common},
    KeyboardKey{"KeyU", 328, 104, 41, 41, "U_h.gif", "U.gif", "u", "U", ",24", KeyKind::Common},
    KeyboardKey{"KeyI", 371, 104, 41, 41, "I_h.gif", "I.gif", "i", "I", ",12", KeyKind::Common},
    KeyboardKey{"KeyO", 414, 104, 41, 41, "O_h.gif", "O.gif", "o", "O", ",18", KeyKind::Common},
    KeyboardKey{"KeyP", 457, 104, 41, 41, "P_h.gif", "P.gif", "p", "P", ",19", KeyKind::Common},
    KeyboardKey{"Key26L", 499, 104, 41, 41, "AT_h.gif", "AT.gif", "@", "`", ",47", KeyKind::Common,
                "At sign"},
    KeyboardKey{"Key30L", 542, 104, 41, 41, "L_br_h.gif", "L_br.gif", "[", "{", ",48",
                KeyKind::Common, "Left bracket"},
    KeyboardKey{"KeyEnter1L", 585, 104, 62, 83, "L_Enter_h.gif", "L_Enter.gif", "Enter", "Enter",
                ",88", KeyKind::Common},
    KeyboardKey{"KeyCap", 10, 146, 73, 41, "", "", "", "", "", KeyKind::CapsLock, "Caps Lock"},
    KeyboardKey{"KeyA", 84, 147, 41, 41, "a_h.gif", "a.gif", "a", "A", ",04", KeyKind::Common},
    KeyboardKey{"KeyS", 126, 146, 41, 41, "s_h.gif", "s.gif", "s", "S", ",22", KeyKind::Common},
    KeyboardKey{"KeyD", 169, 146, 41, 41, "d_h.gif", "d.gif", "d", "D", ",07", KeyKind::Common},
    KeyboardKey{"KeyF", 212, 146, 41, 41, "f_h.gif", "f.gif", "f", "F", ",09", KeyKind::Common},
    KeyboardKey{"KeyG", 254, 146, 41, 41, "g_h.gif", "g.gif", "g", "G", ",10", KeyKind::Common},
    KeyboardKey{"KeyH", 297, 146, 41, 41, "H_h.gif", "H.gif", "h", "H", ",11", KeyKind::Common},
    KeyboardKey{"KeyJ", 339, 146, 41, 41, "J_h.gif", "J.gif", "j", "J", ",13", KeyKind::Common},
    KeyboardKey{"KeyK", 382, 146, 41, 41, "K_h.gif", "K.gif", "k", "K", ",14", KeyKind::Common},
    KeyboardKey{"KeyL", 425, 146, 41, 41, "L_h.gif", "L.gif", "l", "L", ",15", KeyKind::Common},
    KeyboardKey{"Key32L", 467, 146, 41, 41, "ADD_h.gif", "ADD.gif", ";", "+", ",51",
                KeyKind::Common, "Semicolon"},
    KeyboardKey{"Key33L", 510, 146, 41, 41, "MPLY_h.gif", "MPLY.gif", ":", "*", ",52",
                KeyKind::Common, "Colon"},
    KeyboardKey{"Key31L", 553, 146, 41, 41, "r_br_h.gif", "r_br.gif", "]", "}", ",50",
                KeyKind::Common, "Right bracket"},
    KeyboardKey{"KeyShift1L", 10, 189, 94, 41, "", "", "", "", "", KeyKind::Modifier},
    KeyboardKey{"KeyZ", 105, 189, 41, 41, "z_h.gif", "z.gif", "z", "Z", ",29", KeyKind::Common},
    KeyboardKey{"KeyX", 148, 189, 41, 41, "x_h.gif", "x.gif", "x", "X", ",27", KeyKind::Common},
    KeyboardKey{"KeyC", 190, 189, 41, 41, "c_h.gif", "c.gif", "c", "C", ",06", KeyKind::Common},
    KeyboardKey{"KeyV", 233, 189, 41, 41, "v_h.gif", "v.gif", "v", "V", ",25", KeyKind::Common},
    KeyboardKey{"KeyB", 275, 189, 41, 41, "b_h.gif", "b.gif", "b", "B", ",05", KeyKind::Common},
    KeyboardKey{"KeyN", 318, 189, 41, 41, "n_h.gif", "n.gif", "n", "N", ",17", KeyKind::Common},
    KeyboardKey{"KeyM", 361, 189, 41, 41, "m_h.gif", "m.gif", "m", "M", ",16", KeyKind::Common},
    KeyboardKey{"Key34L", 404, 189, 41, 41, "co_h.gif", "co.gif", ",", "<", ",54", KeyKind::Common,
                "Comma"},
    KeyboardKey{"Key35L", 446, 189, 41, 41, "dot_h.gif", "dot.gif", ".", ">", ",55",
                KeyKind::Common, "Period"},
    KeyboardKey{"K14", 489, 189, 41, 41, "qu_h.gif", "qu.gif", "/", "?", ",56", KeyKind::Common,
                "Slash"},
    KeyboardKey{"Key36L", 532, 188, 41, 41, "BACK_SLASH_h.gif", "BACK_SLASH.gif", "\\", "-", ",135",
                KeyKind::Common, "Backslash"},
    KeyboardKey{"KeyShift2L", 575, 189, 73, 41, "", "", "", "", "", KeyKind::Modifier},
    KeyboardKey{"KeyCtrl1L", 10, 232, 51, 41, "", "", "", "", "", KeyKind::Modifier},
    KeyboardKey{"WIN", 62, 232, 51, 41, "L_WIN_h.gif", "L_WIN.gif", "START", "START", ",0",
                KeyKind::Windows, "Windows left"},
    KeyboardKey{"KeyAlt1L", 116, 231, 51, 41, "", "", "", "", "", KeyKind::Modifier},
    KeyboardKey{"K42", 169, 231, 51, 41, "K131_h.gif", "K131.gif", "Muhenkan", "Muhenkan", ",139",
                KeyKind::Common},
    KeyboardKey{"KeySpace1L", 222, 231, 94, 41, "space_h.gif", "space.gif", "Space", "Space", ",44",
                KeyKind::Common},
    KeyboardKey{"K45", 319, 231, 51, 41, "K132_h.gif", "K132.gif", "Henkan", "Henkan", ",138",
                KeyKind::Common},
    KeyboardKey{"KOR1", 372, 231, 51, 41, "K133_h.gif", "K133.gif", "Katakana", "Katakana", ",136",
                KeyKind::Common, "Katakana/Hiragana"},
    KeyboardKey{"KeyAlt2L", 426, 231, 51, 41, "", "", "", "", "", KeyKind::Modifier},
    KeyboardKey{"Image2", 479, 231, 51, 41, "R_WIN_h.gif", "R_WIN.gif", "START", "START", ",0",
                KeyKind::Windows, "Windows right"},
    KeyboardKey{"App", 532, 231, 62, 41, "gui_h.gif", "gui.gif", "App", "App", ",101",
                KeyKind::Common, "Menu"},
    KeyboardKey{"KeyCtrl2L", 596, 232, 51, 41, "", "", "", "", "", KeyKind::Modifier},
    // Navigation block.
    KeyboardKey{"PrtSc", 658, 9, 41, 41, "PrtSc_h.gif", "PrtSc.gif", "Prtsc-SysRq", "Prtsc-SysRq",
                ",70", KeyKind::Common, "Print Screen"},
    KeyboardKey{"Scroll", 701, 9, 41, 41, "Scroll_h.gif", "Scroll.gif", "Scroll-Lock",
                "Scroll-Lock", ",71", KeyKind::Common, "Scroll Lock"},
    KeyboardKey{"Pause", 744, 9, 41, 41, "Pause_h.gif", "Pause.gif", "Pause-Break", "Pause-Break",
                ",72", KeyKind::Common, "Pause"},
    KeyboardKey{"KeyInsert", 658, 61, 41, 41, "insert_h.gif", "insert.gif", "Insert", "Insert",
                ",73", KeyKind::Common},
    KeyboardKey{"KeyHome", 701, 61, 41, 41, "Home_h.gif", "Home.gif", "Home", "Home", ",74",
                KeyKind::Common},
    KeyboardKey{"KeyPageUp", 744, 61, 41, 41, "pageup_h.gif", "pageup.gif", "PageUp", "PageUp",
                ",75", KeyKind::Common, "Page Up"},
    KeyboardKey{"KeyDelete", 658, 104, 41, 41, "Delete_h.gif", "Delete.gif", "Delete", "Delete",
                ",76", KeyKind::Common},
    KeyboardKey{"KeyEnd", 701, 104, 41, 41, "End_h.gif", "End.gif", "End", "End", ",77",
                KeyKind::Common},
    KeyboardKey{"KeyPageDown", 744, 104, 41, 41, "pagedown_h.gif", "pagedown.gif", "Page_Down",
                "Page_Down", ",78", KeyKind::Common, "Page Down"},
    KeyboardKey{"KeyArrowUp", 701, 189, 41, 41, "Up_h.gif", "Up.gif", "Arrow_Up", "Arrow_Up", ",82",
                KeyKind::Common, "Up arrow"},
    KeyboardKey{"KeyArrowLeft", 658, 231, 41, 41, "Left_h.gif", "Left.gif", "Arrow_Left",
                "Arrow_Left", ",80", KeyKind::Common, "Left arrow"},
    KeyboardKey{"KeyArrowDown", 700, 231, 41, 41, "down_h.gif", "down.gif", "Arrow_Down",
                "Arrow_Down", ",81", KeyKind::Common, "Down arrow"},
    KeyboardKey{"KeyArrowRight", 744, 231, 41, 41, "Right_h.gif", "Right.gif", "Arrow_Right",
                "Arrow_Right", ",79", KeyKind::Common, "Right arrow"},
    // Numeric pad.
    KeyboardKey{"KeyNum1L", 796, 61, 41, 41, "NumLock_h.gif", "NumLock.gif", "", "", "",
                KeyKind::NumLock, "Num Lock"},
    KeyboardKey{"KeyNum2", 839, 61, 41, 41, "Slash_r_h.gif", "Slash_r.gif", "/", "/", ",84",
                KeyKind::Common, "Keypad slash"},
    KeyboardKey{"KeyNum15", 881, 61, 41, 41, "Mul_r_h.gif", "Mul_r.gif", "*", "*", ",85",
                KeyKind::Common, "Keypad asterisk"},
    KeyboardKey{"KeyNum4", 924, 61, 41, 41, "Min_r_h.gif", "Min_r.gif", "-", "-", ",86",
                KeyKind::Common, "Keypad minus"},
    KeyboardKey{"KeyNum5", 796, 103, 41, 41, "Num_7_h.gif", "Num_7.gif", "7", "Home", ",95",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum6", 839, 104, 41, 41, "Num_8_h.gif", "Num_8.gif", "8", "Arrow_Up", ",96",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum7", 881, 104, 41, 41, "Num_9_h.gif", "Num_9.gif", "9", "Page_Up", ",97",
                KeyKind::PadDigit},
    KeyboardKey{"KeyAdd", 924, 103, 41, 83, "num_p_h.gif", "num_p.gif", "+", "+", ",87",
                KeyKind::Common, "Keypad plus"},
    KeyboardKey{"KeyNum8", 796, 147, 41, 41, "Num_4_h.gif", "Num_4.gif", "4", "Arrow_Left", ",92",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum9", 839, 147, 41, 41, "Num_5_h.gif", "Num_5.gif", "5", " ", ",93",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum10", 881, 147, 41, 41, "Num_6_h.gif", "Num_6.gif", "6", "Arrow_Right", ",94",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum11", 796, 189, 41, 41, "Num_1_h.gif", "Num_1.gif", "1", "End", ",89",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum12", 839, 189, 41, 41, "Num_2_h.gif", "Num_2.gif", "2", "Arrow_Down", ",90",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum13", 881, 189, 41, 41, "Num_3_h.gif", "Num_3.gif", "3", "Page_Down", ",91",
                KeyKind::PadDigit},
    KeyboardKey{"KeyEnter2L", 924, 189, 41, 83, "NUM_ENTER_h.gif", "NUM_ENTER.gif", "Enter",
                "Enter", ",88", KeyKind::Common, "Keypad Enter"},
    KeyboardKey{"Key0L", 796, 232, 83, 41, "Num_0_h.gif", "Num_0.gif", "0", "Insert", ",98",
                KeyKind::PadDigit},
    KeyboardKey{"KeyNum14", 881, 232, 41, 41, "Num_dot_h.gif", "Num_dot.gif", ".", "Del", ",99",
                KeyKind::Common, "Keypad decimal point"},
}};

inline constexpr std::array<ModifierKey, 6> kModifierKeys{{
    ModifierKey{"KeyCtrl1L", 0x01, "Ctrl", KeySide::Left, "R_ctrl_h.gif", "R_ctrl_h.gif",
                "l_ctrl.gif", "l_ctrl.gif"},
    ModifierKey{"KeyAlt1L", 0x04, "Alt", KeySide::Left, "L_alt_h.gif", "L_alt_h.gif", "L_alt.gif",
                "l_alt.gif"},
    ModifierKey{"KeyShift1L", 0x02, "Shift", KeySide::Left, "L_Shift_h.gif", "l_Shift_h.gif",
                "l_Shift.gif", "l_shift.gif"},
    ModifierKey{"KeyAlt2L", 0x40, "Alt", KeySide::Right, "R_alt_h.gif", "R_alt_h.gif", "R_alt.gif",
                "r_alt.gif"},
    ModifierKey{"KeyCtrl2L", 0x10, "Ctrl", KeySide::Right, "R_ctrl_h.gif", "R_ctrl_h.gif",
                "R_ctrl.gif", "r_ctrl.gif"},
    ModifierKey{"KeyShift2L", 0x20, "Shift", KeySide::Right, "R_shift_h.gif", "r_shift_h.gif",
                "r_shift.gif", "r_shift.gif"},
}};

// What assistive technology calls the key: its spokenName where the table gives one; for a
// modifier key its word and side ("Shift left"), for a numeric-pad digit "Keypad 7", for a
// letter the capital ("Q"), otherwise the key's base text ("F1", "Tab").
inline std::string accessibleKeyName(const KeyboardKey& key) {
    if (!key.spokenName.empty()) {
        return std::string(key.spokenName);
    }
    if (key.kind == KeyKind::Modifier) {
        for (const ModifierKey& modifier : kModifierKeys) {
            if (modifier.name == key.name) {
                return std::string(modifier.word) +
                       (modifier.side == KeySide::Left ? " left" : " right");
            }
        }
    }
    if (key.kind == KeyKind::PadDigit) {
        return "Keypad " + std::string(key.baseText);
    }
    const bool letter =
        key.baseText.size() == 1 && key.baseText[0] >= 'a' && key.baseText[0] <= 'z';
    return std::string(letter ? key.alternateText : key.baseText);
}

// The HID usage a key's code string carries (the decimal number after its comma), or -1 for a
// key that composes no stroke.
constexpr int usageOfCodeString(std::string_view codeString) {
    constexpr int kDecimalBase = 10;
    if (codeString.size() < 2 || codeString.front() != ',') {
        return -1;
    }
    int usage = 0;
    for (const char digit : codeString.substr(1)) {
        if (digit < '0' || digit > '9') {
            return -1;
        }
        usage = usage * kDecimalBase + (digit - '0');
    }
    return usage;
}

// The first key image that sends `usage`, or nullptr when none does. Where two keys send one
// usage (the two Enter keys, the two Windows keys) their texts are the same.
constexpr const KeyboardKey* findKeyOfUsage(int usage) {
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (usageOfCodeString(key.codeString) == usage) {
            return &key;
        }
    }
    return nullptr;
}

// The row of the key image called `name`, or nullptr when no image has that name.
constexpr const KeyboardKey* findKeyboardKey(std::string_view name) {
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}
