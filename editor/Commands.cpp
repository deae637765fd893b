// The editor's commands (cancel, program, delete all, delete) and its close handling.

#include "editor/TForm2.h"

#include "device/ProgRecord.h"
#include "device/Transfer.h"
#include "keypad/TForm1.h"
#include "storage/SlotFiles.h"

namespace {
constexpr std::uint8_t kTransferRequested = 1;
} // namespace

void TForm2::SpeedButton1Click(TObject*) {
    m_state.Form1->Load_Key();
    Close();
}

void TForm2::SpeedButton2Click(TObject*) {
    SharedState& s = m_state;
    s.Form1->StatusBar->SetSimpleText(QString());
    if (s.Dev_Found == 0) {
        s.Scan_Count = kSearchPeriodTicks;
        s.Stat_No = kStatusNoKeypad;
        Close();
        return;
    }
    BuildProgRecord(KeyNum->Lines().lines(), s.Key_No, s.Prog_Record);
    WriteSlotStrokes(s.AppPath, s.Key_No, KeyCode->Lines(), KeyNum->Lines());
    if (s.Mod_Line != 0 && KeyCode->Lines().Count() > 0) {
        // A pending modifier line is saved as the last segment; its length is recorded like
        // any segment's, so that the text shown when the key is reopened stays in step.
        const int last = KeyCode->Lines().Count() - 1;
        s.Line_Val.at(static_cast<std::size_t>(last)) =
            static_cast<std::int32_t>(KeyCode->Lines().Strings(last).size());
    }
    RegenerateLineBuf(LineBuf->Lines(), KeyCode->Lines().Count(), s.Line_Val);
    s.Layout_Req = 1;
    WriteLineBuf(s.AppPath, s.Key_No, LineBuf->Lines());
    s.Send_Req = kTransferRequested;
    s.Prog_Step = kPhaseFirstReport;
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
    // The running Alt code ends with its segment, so the next digit starts a code of its own.
    endAltCode();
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
    // Whatever Alt code was running lost its text; the next digit starts a new one.
    endAltCode();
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
    for (const ModifierKey& key : kModifierKeys) {
        loadKeyPicture(modifierImage(key), key.releasedPicture);
    }
    KeyCode->Lines().Clear();
    KeyNum->Lines().Clear();
    Text_Lines->SetCaption(QStringLiteral("0"));
    s.Form1->Load_Key();
    s.Form1->Show();
}

void TForm2::endAltCode() {
    m_state.Alt_Code = 0;
    m_state.Alt_First = 0;
}

void TForm2::deleteLastLine(TMemo& memo) {
    TStrings& lines = memo.Lines();
    if (lines.Count() > 0) {
        lines.Delete(lines.Count() - 1);
    }
}
