#pragma once

#include "editor/KeyboardTable.h"
#include "editor/TForm2.h"

#include "ControlLookup.h"
#include "TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string_view>

// The editor window, shown, in a prepared working directory with the picture set in BMP/.
// Keys are clicked through real mouse events on the window; time passes only when a test
// calls tick().
class EditorTest : public ::testing::Test {
protected:
    EditorTest();

    TForm2& form() { return m_form; }
    SharedState& state() { return m_state; }

    // Clicks the middle of the key's image.
    void click(std::string_view name, TMouseButton button = TMouseButton::mbLeft);
    // Two clicks within one timer window: a modifier key locks.
    void doubleClick(std::string_view name);
    // One click followed by a timer tick: a locked modifier key is released.
    void singleClick(std::string_view name);
    // One tick of the editor's timer.
    void tick() { m_form.Timer1Timer(nullptr); }

    QStringList segments() const { return m_form.KeyCode->Lines().lines(); }
    QStringList strokes() const { return m_form.KeyNum->Lines().lines(); }
    QStringList hexLines() const { return m_form.Hex_Text->Lines().lines(); }
    // The file name in BMP/ the key shows, or the full name of any other picture.
    QString pictureOf(std::string_view name) const;
    void removePicture(const QString& fileName) const;

    // The display text, the lists and the counts agree with each other.
    void expectInStep() const;

    PreparedWorkDir m_dir;
    SharedState m_state;
    TForm2 m_form{m_state};
};
