/*
 * The keypad window: it builds the keypad picture from the key and legend tables and marks each
 * key by whether its slot is programmed. It switches between the two modes and opens a key in the
 * editor through EditorWindowLink. Sending to the keypad is left to m_keypad, which is driven by
 * Timer1 ticks, hotplug events and keys typed into Memo1, and which reports back through
 * StatusAdapter. The constructor sets AppPath and recovers the slot folder before Load_Key reads
 * any slot.
 */
#include "keypad/TForm1.h"

#include "editor/AltCodeText.h"
#include "keypad/KeypadProblemText.h"
#include "keypad/KeypadWindowLayout.h"
#include "keypad/KeypadWindowSize.h"
#include "keypad/SlotKeys.h"
#include "platform/ErrorDisplay.h"
#include "platform/KeyboardLayout.h"
#include "platform/Utf8View.h"
#include "state/EditorWindowLink.h"
#include "storage/SlotFiles.h"
#include "storage/SlotJournal.h"
#include "storage/UnconfirmedSlots.h"

#include <QImage>
#include <cstdio>

namespace {

// The acknowledgement box comes first in the tab order, so focus lands there; the hidden scratch
// memo sits between it and the mode button.
constexpr int kAckBoxTabOrder = 1;
constexpr int kModeButtonTabOrder = 3;
constexpr int kScratchTabOrder = 2;

// Relative to AppPath: the plain picture for a released or unprogrammed key, the marked one for a
// pressed or programmed key.
const char* const kPlainPicture = "\\BMP\\1.bmp";
const char* const kMarkedPicture = "\\BMP\\2.bmp";

const TFont kFormFont{QStringLiteral("Tahoma"), 11, false, clBlack};
const TFont kModeButtonFont{QStringLiteral("@BatangChe"), 13, true, clBlack};

} // namespace

// Hands the transfer's status and acknowledgement-box changes to the window's controls.
class TForm1::StatusAdapter final : public TransferWindow {
public:
    // The form owns this adapter through m_transferWindow and holds it for its own lifetime.
    explicit StatusAdapter(TForm1& form) : m_form(form) {}
    void showStatusAsSimplePanel() override { m_form.StatusBar->SetSimplePanel(true); }
    void setStatusText(const QString& text) override { m_form.StatusBar->SetSimpleText(text); }
    void clearAcknowledgementBox() override { m_form.Memo1->Lines().Clear(); }
    bool acknowledgementBoxReceivesKeys() const override { return m_form.Memo1->ReceivesKeys(); }
    void reactivateKeyboardLayout() override { ReactivateKeyboardLayout(); }
    void showKeypadProblem(const KeypadProblem& problem) override {
        report(KeypadProblemMessage(problem));
    }
    void showNothingSent(std::uint8_t slot) override { report(NothingSentMessage(slot)); }
    // A failure to record the confirmation is reported here and not rethrown, so the transfer that
    // called this never sees it.
    void keypadConfirmed(std::uint8_t slot) override {
        try {
            ConfirmSlot(m_form.m_state.AppPath, slot);
        } catch (const PlatformError& error) {
            report(QStringLiteral("The keypad confirmed the macro of key slot %1, but "
                                  "that could not be recorded: %2")
                       .arg(slot)
                       .arg(error.message()));
        }
    }

private:
    // Also on standard error, for a terminal or a session log.
    static void report(const QString& message) {
        // Every message goes both to standard error, prefixed and in the local encoding, and to
        // the error display.
        std::fputs(("padprog: " + message + "\n").toLocal8Bit().constData(), stderr);
        CurrentErrorDisplay().showError(message);
    }

    TForm1& m_form;
};

TForm1::TForm1(SharedState& state, const HidRoots& roots, DeviceIo& io)
    : m_state(state), m_transferWindow(std::make_unique<StatusAdapter>(*this)),
      m_keypad(state, roots, io, *m_transferWindow), m_hotplug(OpenHotplugWatcher(roots)) {
    // The hotplug watcher may be null; every use of it checks first.
    if (m_hotplug) {
        // Device nodes that udev had already finished with at start are handed to the keypad at
        // once, without waiting for an event.
        if (std::optional<UdevFinishedNodes> finished = m_hotplug->udevFinishedAtStart()) {
            m_keypad.followUdev(std::move(*finished));
        }
    }
    // buildControls loads only built-in pictures, so it can run before AppPath is set. The file
    // pictures come later, from Load_Key.
    buildControls();
    SetDoubleBuffered(true);
    // Pictures and slot files are found under the working directory at start-up.
    m_state.AppPath = GetCurrentDir();
    // The wait fits the legends to their captions, which showing the window would do after it.
    SleepAfterDoing(kKeypadStartupWaitMs, [this] { SettleControls(); });
    // A save that a crash cut short is completed, or undone, before any slot is read.
    if (const SlotRecovery recovery = RecoverSlotFolder(m_state.AppPath);
        !recovery.refusedRecord.isEmpty()) {
        CurrentErrorDisplay().showError(recovery.refusedRecord);
    }
    Load_Key();
}

void TForm1::buildControls() {
    SetClientSize(kKeypadClientWidth, kKeypadClientHeight);
    SetMinimizeOnlyBorderIcons();
    SetFont(kFormFont);
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

    Image1 = &Make<TImage>();
    Image1->SetName(QStringLiteral("Image1"));
    // The image reaches past the 301 by 521 client area on every side, so no edge is left
    // unpainted.
    Image1->SetBounds(-1, -6, 303, 612);
    // One white pixel stretched over the whole image draws the same as a white picture of the
    // image's size, without holding 0.7 MiB of white. In the form the window is drawn in, so
    // that painting does not convert it.
    QImage white(1, 1, QImage::Format_RGB32);
    white.fill(Qt::white);
    Image1->SetStretch(true);
    Image1->Picture().Assign(white);

    // m_keys keeps each image at its row's index, which is how keyImage finds it again. The
    // handlers capture the row by reference, and the rows live in a constexpr array for the whole
    // program.
    for (std::size_t i = 0; i < kKeypadKeys.size(); ++i) {
        const KeypadKey& key = kKeypadKeys[i];
        TImage& image = Make<TImage>();
        image.SetName(fromUtf8View(key.name));
        image.SetBounds(key.left, key.top, kKeySize, kKeySize);
        image.SetStretch(true);
        image.SetCursor(TCursor::crHandPoint);
        image.Picture().LoadBuiltin(QStringLiteral("keypad/keycap"));
        // Number-pad keys start disabled, in step with the "MOD0" caption the mode button starts
        // with.
        image.SetEnabled(key.topRow());
        image.OnMouseDown = [this, &key](TObject*, TMouseButton, TShiftState, int, int) {
            KeyMouseDown(key);
        };
        image.OnMouseUp = [this, &key](TObject*, TMouseButton, TShiftState, int, int) {
            KeyMouseUp(key);
        };
        m_keys[i] = &image;
    }
    Key_28 = &Make<TImage>();
    Key_28->SetName(fromUtf8View(kEnterKey.name));
    Key_28->SetBounds(kEnterKey.left, kEnterKey.top, kEnterKey.width, kEnterKey.height);
    Key_28->SetStretch(true);
    Key_28->SetCursor(TCursor::crNo);
    Key_28->Picture().LoadBuiltin(QStringLiteral("keypad/keycap_enter"));
    Key_28->SetAccessibleName(fromUtf8View(kEnterKey.accessibleName));
    nameKeys();

    for (std::size_t i = 0; i < kKeypadLegends.size(); ++i) {
        const KeypadLegend& row = kKeypadLegends[i];
        TLabel& label = Make<TLabel>();
        label.SetName(fromUtf8View(row.name));
        label.SetFont(row.font());
        label.SetTransparent(true);
        label.SetCursor(row.name == "Label31" ? TCursor::crMultiDrag : TCursor::crNo);
        // Zero size; the settling wait in the constructor fits each legend to its caption.
        label.SetBounds(row.left, row.top, 0, 0);
        label.SetCaption(fromUtf8View(row.text));
        m_legends[i] = &label;
    }

    BitBtn1 = &Make<TBitBtn>();
    BitBtn1->SetName(QStringLiteral("BitBtn1"));
    BitBtn1->SetBounds(kModeButtonBounds);
    BitBtn1->SetCaption(QString::fromLatin1(kModeCaptions[0]));
    BitBtn1->SetFont(kModeButtonFont);
    BitBtn1->SetCursor(TCursor::crHandPoint);
    BitBtn1->SetTabOrder(kModeButtonTabOrder);
    BitBtn1->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };

    StatusBar = &Make<TStatusBar>();
    StatusBar->SetName(QStringLiteral("StatusBar"));
    StatusBar->SetBounds(kStatusBarBounds);
    StatusBar->SetFont(kStatusBarFont);

    Memo1 = &Make<TMemo>();
    Memo1->SetName(QStringLiteral("Memo1"));
    Memo1->SetAccessibleName(QStringLiteral("Keypad acknowledgements"));
    Memo1->SetBounds(403, 8, 159, 97);
    Memo1->SetTabOrder(kAckBoxTabOrder);
    // The keypad's acknowledgements are keys, not text: no input method may turn them into a
    // composition (the keys themselves are known by their position, whatever the layout).
    Memo1->SetImeMode(TImeMode::imDisable);
    Memo1->OnKeyDown = [this](TObject* sender, TKeyCode& key, TShiftState shift) {
        Memo1KeyDown(sender, key, shift);
    };

    Test_Memo = &Make<TMemo>();
    Test_Memo->SetName(QStringLiteral("Test_Memo"));
    Test_Memo->SetBounds(308, 8, 89, 65);
    Test_Memo->SetTabOrder(kScratchTabOrder);
    Test_Memo->SetVisible(false);

    Timer1.OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
    Timer1.SetInterval(kTickMs);
    // The timer runs from construction on, and each tick advances m_keypad.
    Timer1.SetEnabled(true);

    if (m_hotplug) {
        // Each notification drains all pending events through HotplugEvents; m_hotplugWatch keeps
        // the watch alive.
        m_hotplugWatch = m_hotplug->watchFromEventLoop([this] { HotplugEvents(this); });
    }
}

TImage& TForm1::keyImage(const KeypadKey& key) const {
    // The index is the row's offset in kKeypadKeys, so key must be a row of that array.
    return *m_keys.at(static_cast<std::size_t>(&key - kKeypadKeys.data()));
}

void TForm1::setKeyPicture(TImage& image, const char* picture) {
    // The picture is read from the file on every call.
    image.Picture().LoadFromFile(FilePathOf(m_state.AppPath, picture));
}

void TForm1::setPicture(TImage& image, bool programmed) {
    setKeyPicture(image, programmed ? kMarkedPicture : kPlainPicture);
}

// Names are redone on every mode change, since the slot in the name depends on Mode_Flag. For
// example, Key_17 in "MOD1" is "Key 7 / Home, slot 8".
void TForm1::nameKeys() {
    for (const KeypadKey& key : kKeypadKeys) {
        keyImage(key).SetAccessibleName(
            QString::fromStdString(key.accessibleName(m_state.Mode_Flag)));
    }
}

void TForm1::Load_Key() {
    // The top-row keys first, by their slot in the current mode; then the number-pad keys,
    // whose slots are tested in both modes but whose pictures change only in "MOD1". All from
    // one state of the slot folder, which no save changes meanwhile.
    const SlotFolderReadLock lock(m_state.AppPath);
    for (const KeypadKey& key : kKeypadKeys) {
        if (key.topRow()) {
            // Test_Memo's lines serve TestSlot as scratch space.
            setPicture(keyImage(key), TestSlot(m_state.AppPath, key.slotFor(m_state.Mode_Flag),
                                               Test_Memo->Lines()));
        }
    }
    for (const KeypadKey& key : kKeypadKeys) {
        if (!key.topRow()) {
            const bool programmed = TestSlot(m_state.AppPath, key.slotInMod1, Test_Memo->Lines());
            // In "MOD0" number-pad pictures are left alone; BitBtn1Click has already made them
            // plain.
            if (m_state.Mode_Flag == 1) {
                setPicture(keyImage(key), programmed);
            }
        }
    }
}

void TForm1::ClearStatus() {
    StatusBar->SetSimpleText(QString());
}

void TForm1::ShowKeypadWindow() {
    Show();
}

KeypadPresence TForm1::SearchKeypadNow() {
    return m_keypad.searchBeforeProgram();
}

void TForm1::RefuseProgram() {
    m_keypad.refuseProgram();
}

void TForm1::RequestTransfer() {
    m_keypad.requestTransfer();
}

void TForm1::BitBtn1Click(TObject*) {
    // The mode flips before Load_Key, so the pictures, caption and names all follow the new mode.
    m_state.Mode_Flag = m_state.Mode_Flag == 0 ? 1 : 0;
    Load_Key();
    const bool mod1 = m_state.Mode_Flag == 1;
    BitBtn1->SetCaption(QString::fromLatin1(kModeCaptions[m_state.Mode_Flag]));
    nameKeys();
    // Every number-pad key is enabled or disabled before any picture is loaded, so a missing
    // picture cannot leave a key clickable in "MOD0", where it has no slot.
    for (const KeypadKey& key : kKeypadKeys) {
        if (!key.topRow()) {
            keyImage(key).SetEnabled(mod1);
        }
    }
    // Load_Key does not touch number-pad pictures in "MOD0", so marks left from "MOD1" are cleared
    // here.
    for (const KeypadKey& key : kKeypadKeys) {
        if (!key.topRow() && !mod1) {
            setKeyPicture(keyImage(key), kPlainPicture);
        }
    }
    // Legends marked modeLegend are hidden in "MOD1"; the Enter legend stays.
    for (std::size_t i = 0; i < kKeypadLegends.size(); ++i) {
        if (kKeypadLegends[i].modeLegend) {
            m_legends[i]->SetVisible(!mod1);
        }
    }
    Memo1->SetTabOrder(kAckBoxTabOrder);
    // Focus goes back to the acknowledgement box so that keys the keypad types reach Memo1KeyDown.
    Memo1->SetFocus();
}

void TForm1::FormShow(TObject*) {
    // Acknowledgements from an earlier transfer are dropped each time the window is shown.
    Memo1->Lines().Clear();
    Memo1->SetTabOrder(kAckBoxTabOrder);
    Memo1->SetFocus();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    m_keypad.release();
}

void TForm1::Timer1Timer(TObject*) {
    m_keypad.tick();
}

void TForm1::HotplugEvents(TObject*) {
    if (m_hotplug) {
        for (const HotplugEvent& event : m_hotplug->takeEvents()) {
            m_keypad.hotplugEvent(event);
        }
    }
}

void TForm1::Memo1KeyDown(TObject*, TKeyCode& Key, TShiftState) {
    // Every key typed into Memo1 is passed to m_keypad as a possible acknowledgement.
    m_keypad.acknowledgementKeyDown(Key);
}

void TForm1::KeyMouseDown(const KeypadKey& key) {
    // Form2 must be set before any key can be pressed.
    EditorWindowLink& editor = *m_state.Form2;
    m_state.Line_Val.fill(0);
    // An opening that failed half-way must leave no Alt-code counts for the next one.
    m_state.Grp_Count.fill(0);
    m_state.Alt_Segment = 0;
    setKeyPicture(keyImage(key), kMarkedPicture);
    // The slot depends on the mode. For example, Key_9 opens 40 in "MOD0" and 2 in "MOD1".
    m_state.Key_No = static_cast<std::uint8_t>(key.slotFor(m_state.Mode_Flag));
    // Cleared first, so no earlier key's macro text stays shown.
    editor.SetKeyCodexText(QString());
    const SlotCheck slot = ReadSlot(m_state.AppPath, m_state.Key_No, editor.KeyNumLines(),
                                    editor.KeyCodeLines(), editor.LineBufLines());
    TStrings& segments = editor.KeyCodeLines();
    // Extra segment lines beyond the slot's count are cut, so that KeyCodex, Line_Val and the
    // Alt-code counts cover the same segments. For example, 5 lines with slot.segments 3 keeps the
    // first 3.
    if (segments.Count() > slot.segments) {
        segments.Assign(segments.lines().first(slot.segments));
    }
    editor.SetStrokeCountCaption(IntToStr(editor.KeyNumLines().Count()));
    QString text;
    for (int i = 0; i < slot.segments; ++i) {
        text += segments.Strings(i);
        // Line_Val[i] holds segment i's length; the editor's GetText cuts that many characters off
        // KeyCodex when the segment is deleted.
        m_state.Line_Val[static_cast<std::size_t>(i)] = slot.lengths[static_cast<std::size_t>(i)];
    }
    editor.SetKeyCodexText(text);
    // Grp_Count is rebuilt from the kept segments and the stroke count.
    RecoverAltCodeCounts(segments.lines(), editor.KeyNumLines().Count(), m_state.Grp_Count);
    m_state.Macro_Text = editor.KeyCodexText();
    editor.SetKeyNameCaption(fromUtf8View(key.nameText));
    // The editor is shown before this window hides, and any problem report comes after, over the
    // open editor.
    editor.ShowEditorWindow();
    Hide();
    if (!slot.problems.isEmpty()) {
        // The key opens all the same, so that programming it again can mend its files.
        QStringList lines{QStringLiteral("The files of key slot %1 do not fit together or hold "
                                         "what the keypad cannot take:")
                              .arg(m_state.Key_No)};
        for (const SlotProblem& problem : slot.problems) {
            lines << DescribeSlotProblem(m_state.AppPath, m_state.Key_No, problem);
        }
        lines << QStringLiteral("The editor shows the macro as far as it can be read. Program "
                                "saves its files anew; Cancel leaves them as they are.");
        CurrentErrorDisplay().showError(lines.join(u'\n'));
    }
}

void TForm1::KeyMouseUp(const KeypadKey& key) {
    // Release always restores the plain picture, even for a programmed key; the mark comes back
    // only when the slots are read again.
    setKeyPicture(keyImage(key), kPlainPicture);
}
