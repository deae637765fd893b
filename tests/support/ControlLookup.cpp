/*
 * Lets tests find a key or control by name. KeyBounds looks the name up first in the keypad table,
 * then as the Enter key, then in the editor's keyboard table, and returns the first match.
 * ClickControl clicks the centre of a named control on a form through synthetic input.
 */
#include "ControlLookup.h"

#include "editor/KeyboardTable.h"
#include "keypad/KeypadTable.h"

#include <algorithm>
#include <string>

ControlBounds KeyBounds(std::string_view name) {
    const auto keypadKey = std::find_if(kKeypadKeys.begin(), kKeypadKeys.end(),
                                        [name](const KeypadKey& key) { return key.name == name; });
    if (keypadKey != kKeypadKeys.end()) {
        // Keypad keys are squares kKeySize on a side, so only their corner comes from the table.
        return {keypadKey->left, keypadKey->top, kKeySize, kKeySize};
    }
    if (name == kEnterKey.name) {
        return {kEnterKey.left, kEnterKey.top, kEnterKey.width, kEnterKey.height};
    }
    if (const KeyboardKey* key = findKeyboardKey(name)) {
        return {key->x, key->y, key->width, key->height};
    }
    // A name found in none of the three places throws, which fails the calling test.
    throw std::invalid_argument("no key called " + std::string(name));
}

void ClickControl(TForm& form, std::string_view name, TMouseButton button) {
    const TControl& control = ControlNamed(form, name);
    const ControlBounds bounds{control.Left(), control.Top(), control.Width(), control.Height()};
    SyntheticInput::ClickAt(form, bounds.centreX(), bounds.centreY(), button);
}
