#pragma once

#include <cstdint>

// What a search for the keypad at the program command found.
enum class KeypadPresence : std::uint8_t {
    Found,    // the keypad is found (Dev_Found is 1)
    Missing,  // no keypad is plugged in
    Unusable, // a keypad is plugged in but may not be opened; the user has been told why
};

// What the editor asks of the keypad window when it hands the user back to it. The keypad
// window implements it, so the editor reaches that window without knowing its class.
class KeypadWindowLink {
public:
    // Refreshes the keypad picture from the slot files; a slot file that cannot be read
    // throws (FileOpenError).
    virtual void Load_Key() = 0;
    // Empties the programming transfer's status bar.
    virtual void ClearStatus() = 0;
    // Shows and activates the keypad window.
    virtual void ShowKeypadWindow() = 0;
    // Searches for the keypad at once unless it is found already, for the program command.
    virtual KeypadPresence SearchKeypadNow() = 0;
    // The program command refused for want of a keypad: the status says so until the next
    // search.
    virtual void RefuseProgram() = 0;
    // The program command's request, once Prog_Record holds the record: the keypad window
    // sends it from its next tick on.
    virtual void RequestTransfer() = 0;

protected:
    ~KeypadWindowLink() = default;
};
