#pragma once

#include "device/DeviceIo.h"
#include "device/HidRoots.h"
#include "device/HotplugWatcher.h"
#include "device/KeypadLink.h"
#include "keypad/KeypadTable.h"
#include "platform/TForm.h"
#include "platform/TTimer.h"
#include "state/KeypadWindowLink.h"
#include "state/SharedState.h"

#include <array>

// The keypad window, the program's main window: a picture of the keypad whose programmable
// keys show whether their slot holds a macro, the mode button, the status bar of the
// programming transfer, and the hidden box that catches the keypad's acknowledgement keys.
//
// Construction captures the working directory as AppPath, recovers its slot folder from a save
// cut short (RecoverSlotFolder), showing in the error display why a recovery record it does not
// trust is left alone, and refreshes the keypad picture from the slot files; a slot file that
// cannot be read or a save that cannot be completed makes the constructor throw (FileOpenError,
// FileCreateError). The state and the device access are shared, not owned, and
// must outlive the window. The window watches the hidraw nodes below the device roots for plug
// and unplug events (OpenHotplugWatcher); without them the timer's periodic search alone finds
// the keypad.
class TForm1 final : public TForm, public KeypadWindowLink {
public:
    TForm1(SharedState& state, const HidRoots& roots, DeviceIo& io);

    // Refreshes every programmable key's picture from its slot's KeyCode file, for the mode in
    // Mode_Flag: marked when the slot holds a macro, plain when it is blank.
    void Load_Key() override;
    void ClearStatus() override;
    void ShowKeypadWindow() override;
    KeypadPresence SearchKeypadNow() override;
    void RefuseProgram() override;
    void RequestTransfer() override;

    // Event handlers.
    void BitBtn1Click(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Timer1Timer(TObject* Sender);
    // The hotplug events that have arrived (the event loop's watch of m_hotplug).
    void HotplugEvents(TObject* Sender);
    void Memo1KeyDown(TObject* Sender, TKeyCode& Key, TShiftState Shift);
    // Mouse down and up on one of the programmable keys (row `key` of kKeypadKeys).
    void KeyMouseDown(const KeypadKey& key);
    void KeyMouseUp(const KeypadKey& key);

    TImage* Image1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TStatusBar* StatusBar = nullptr;
    TMemo* Memo1 = nullptr;     // outside the visible client area; takes the keypad's keys
    TMemo* Test_Memo = nullptr; // hidden scratch list for testing slot files
    TImage* Key_28 = nullptr;   // the tall Enter key
    TTimer Timer1;

    // The image of each row of kKeypadKeys, in the same order.
    TImage& keyImage(const KeypadKey& key) const;
    // The label of each row of kKeypadLegends, in the same order.
    TLabel& legend(std::size_t index) const { return *m_legends.at(index); }

private:
    class StatusAdapter;
    void buildControls();
    void setKeyPicture(TImage& image, const char* picture);
    void setPicture(TImage& image, bool programmed);
    // Tells assistive technology each key's name and slot in the current mode.
    void nameKeys();

    SharedState& m_state;
    std::unique_ptr<TransferWindow> m_transferWindow;
    KeypadLink m_keypad;
    std::unique_ptr<HotplugWatcher> m_hotplug;    // none: the periodic search alone
    std::unique_ptr<HotplugWatch> m_hotplugWatch; // ends before m_hotplug
    std::array<TImage*, kKeypadKeys.size()> m_keys{};
    std::array<TLabel*, kKeypadLegends.size()> m_legends{};
};
