#pragma once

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

protected:
    ~KeypadWindowLink() = default;
};
