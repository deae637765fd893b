// The editor's commands (cancel, program, delete all, delete) and its close handling.

#include "editor/TForm2.h"

#include "device/ProgRecord.h"
#include "platform/ErrorDisplay.h"
#include "state/KeypadWindowLink.h"
#include "storage/SlotFiles.h"

namespace {

const QString kNotProgrammed =
    QStringLiteral("The key was not programmed; nothing was saved or sent.");

// Builds the record, or says which stroke keeps the macro from the keypad and where it came
// from. The editor composes only strokes that convert, so one that does not came from the
// slot's KeyNum file, at the same line: the editor changes the list only at its end.
void buildRecord(const QStringList& strokes, SharedState& s) {
    const QString strokeFile = SlotFilePath(s.AppPath, SlotFile::KeyNum, s.Key_No).text();
    try {
        BuildProgRecord(strokes, s.Key_No, s.Prog_Record);
    } catch (const StrokeLineError& error) {
        const QString advice =
            error.fault() == StrokeFault::NotAStroke
                ? QStringLiteral("It was read from line %1 of \"%2\"; delete the strokes back to "
                                 "it and press Program again.")
                      .arg(error.index() + 1)
                      .arg(strokeFile)
                : QStringLiteral("Delete that stroke and press Program again.");
        throw SlotFormatError(QStringList{error.message(), advice, kNotProgrammed}.join(u' '));
    } catch (const StrokeLimitError& error) {
        throw SlotFormatError(
            QStringList{error.message(),
                        QStringLiteral("They were read from \"%1\"; delete strokes and press "
                                       "Program again.")
                            .arg(strokeFile),
                        kNotProgrammed}
                .join(u' '));
    }
}

} // namespace

void TForm2::SpeedButton1Click(TObject*) {
    m_state.Form1->Load_Key();
    Close();
}

void TForm2::SpeedButton2Click(TObject*) {
    SharedState& s = m_state;
    s.Form1->ClearStatus();
    // A keypad plugged in a moment ago, not yet found by the timer's search, is searched for
    // now, so that the first press programs it.
    const KeypadPresence keypad = s.Form1->SearchKeypadNow();
    if (keypad != KeypadPresence::Found) {
        s.Form1->RefuseProgram();
        // The macro stays in the editor, to be programmed once the keypad is there. A keypad
        // that is there but may not be opened has been explained by the keypad window.
        if (keypad == KeypadPresence::Missing) {
            CurrentErrorDisplay().showError(QStringLiteral(
                "No keypad has been found, so the macro was neither saved nor sent. It stays in "
                "the editor: plug the keypad in and press Program again, or press Cancel to "
                "leave it."));
        }
        return;
    }
    // Everything that could refuse the macro is checked before any file is written.
    TStrings& segments = KeyCode->Lines();
    if (segments.Count() > kMaxSegments) {
        throw SlotFormatError(
            QStringLiteral("With the line of the locked modifiers the macro has %1 lines of "
                           "display text, more than the %2 a key's files hold. Release the "
                           "modifiers or delete a segment, then press Program again. %3")
                .arg(segments.Count())
                .arg(kMaxSegments)
                .arg(kNotProgrammed));
    }
    buildRecord(KeyNum->Lines().lines(), s);
    if (s.Mod_Line != 0 && segments.Count() > 0) {
        // A pending modifier line is saved as the last segment; its length is recorded like
        // any segment's, so that the text shown when the key is reopened stays in step.
        const int last = segments.Count() - 1;
        s.Line_Val[static_cast<std::size_t>(last)] =
            static_cast<std::int32_t>(segments.Strings(last).size());
    }
    RegenerateLineBuf(LineBuf->Lines(), segments.Count(), s.Line_Val);
    WriteSlot(s.AppPath, s.Key_No, segments, KeyNum->Lines(), LineBuf->Lines());
    s.Form1->RequestTransfer();
    Close();
    KeyNum->Lines().Clear();
    Hex_Text->Lines().Clear();
}

void TForm2::SpeedButton3Click(TObject*) {
    SharedState& s = m_state;
    s.Line_Val.fill(0);
    s.Grp_Count.fill(0);
    KeyCode->Lines().Clear();
    KeyNum->Lines().Clear();
    Hex_Text->Lines().Clear();
    Text_Lines->SetCaption(QStringLiteral("0"));
    s.Mod_Text.clear();
    SP_Key_Text();
    s.Alt_First = 0;
    s.Alt_Segment = 0;
    KeyCodex->SetText(QString());
    s.Macro_Text.clear();
}

void TForm2::SpeedButton4Click(TObject*) {
    SharedState& s = m_state;
    // The modifier line is no segment of the macro: Delete removes the last segment shown.
    removeModifierLine();
    TStrings& segments = KeyCode->Lines();
    const int count = segments.Count();
    const auto group = static_cast<std::size_t>(count);
    const int strokes = count > 0 && group < s.Grp_Count.size() ? s.Grp_Count[group] : 0;
    if (strokes != 0) {
        for (int i = 0; i < strokes; ++i) {
            deleteLastLine(*KeyNum);
            deleteLastLine(*Hex_Text);
        }
        s.Grp_Count[group] = 0;
        deleteLastLine(*KeyCode);
    } else {
        deleteLastLine(*KeyCode);
        deleteLastLine(*KeyNum);
        deleteLastLine(*Hex_Text);
    }
    Text_Lines->SetCaption(IntToStr(KeyNum->Lines().Count()));
    GetText();
    s.Mod_Text.clear();
    s.Alt_Segment = 0;
}

void TForm2::FormClose(TObject*, TCloseAction&) {
    SharedState& s = m_state;
    NumShape->SetBrushColor(clBlack);
    s.Mod_Text.clear();
    s.Mod_Flags = 0;
    s.Mod_Lock = 0;
    s.Alt_Code = 0;
    s.Alt_First = 0;
    s.Mod_Line = 0;
    s.Grp_Count.fill(0);
    s.Alt_Segment = 0;
    for (const ModifierKey& key : kModifierKeys) {
        loadKeyPicture(modifierImage(key), key.releasedPicture);
    }
    KeyCode->Lines().Clear();
    KeyNum->Lines().Clear();
    Text_Lines->SetCaption(QStringLiteral("0"));
    s.Form1->Load_Key();
    s.Form1->ShowKeypadWindow();
}

void TForm2::deleteLastLine(TMemo& memo) {
    TStrings& lines = memo.Lines();
    if (lines.Count() > 0) {
        lines.Delete(lines.Count() - 1);
    }
}
