#pragma once

#include "app/Program.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"

#include "TestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string_view>

// The whole program, started in a prepared working directory, with a fixture keypad whose
// node (a plain file) collects every report written to it. Driven as a user would: clicks
// through the windows, the keypad's acknowledgement keys typed into the focused window, and
// the keypad window's timer ticked by calling its handler.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest();
    ~ProgramTest() override;

    TForm1& keypad() { return m_program.keypadWindow(); }
    TForm2& editor() { return m_program.editorWindow(); }
    SharedState& state() { return m_program.state(); }

    // Ticks the keypad window's timer until the keypad has been found.
    void findKeypad();
    void tick(int times = 1);
    void switchMode();
    // Presses and releases a mouse button on a key of the keypad picture.
    void clickKeypadKey(std::string_view name, TMouseButton button = TMouseButton::mbLeft);
    // Clicks an on-screen key of the editor; twice within one timer window for doubleClick.
    void clickEditorKey(std::string_view name);
    void doubleClickEditorKey(std::string_view name);
    void clickEditorButton(TSpeedButton& button);
    // The keypad typing a key into whatever has the focus in the keypad window.
    void keypadTypes(TKeyCode key);

    // Everything written to the fixture keypad so far.
    QByteArray reportsReceived() const;
    QString statusText() { return keypad().StatusBar->DisplayedText(); }
    // "plain" or "marked": the look of a keypad key.
    QString look(std::string_view name);

    QByteArray slotFile(const QString& name) const { return readFileBytes(m_dir.slotFile(name)); }
    QStringList segments() { return editor().KeyCode->Lines().lines(); }
    QStringList strokes() { return editor().KeyNum->Lines().lines(); }

    PreparedWorkDir m_dir;
    QTemporaryDir m_devices;
    HidFixtureTree m_tree;
    std::string m_keypadNode;
    SystemDeviceIo m_io;
    Program m_program;
};

// The 33-byte report that carries bytes [offset + 1, offset + 32] of a record, given as the
// record's non-zero bytes: report byte 0 is the report ID 0.
QByteArray expectedReport(std::initializer_list<std::pair<int, std::uint8_t>> bytes);
