// A slot written by hand with its strokes alone gives exactly the files the editor writes when
// those keys are clicked: the editor is driven through the whole program to get them.

#include "CliTestSupport.h"
#include "ProgramFixture.h"

#include "keypad/SlotKeys.h"

#include <QTemporaryDir>
#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Marks an editor key to double-click rather than click: "lock KeyShift1L" double-clicks
// "KeyShift1L", so the modifier stays down for the keys after it.
constexpr std::string_view kLock = "lock "; // a double click, which locks a modifier key

// One case: the keypad key that opens a slot, the editor keys clicked in that order, and the
// stroke list that the hand-written document gives the same slot.
struct Clicks {
    const char* keypadKey; // in "MOD1"
    std::vector<std::string_view> editorKeys;
    const char* strokes; // the same strokes, written by hand
};

class HandWrittenStrokesTest : public ProgramTest {
protected:
    // Clicks the keypad key, the editor keys, and Program; then the keypad acknowledges.
    void program(const Clicks& clicks) {
        // The editor has to open for the keypad key and close once Program is clicked; an ASSERT
        // here ends only this helper, not the test that calls it.
        clickKeypadKey(clicks.keypadKey);
        ASSERT_TRUE(editor().Visible()) << clicks.keypadKey;
        for (const std::string_view key : clicks.editorKeys) {
            // A key shorter than the prefix gives a shorter substring that never matches, so "WIN"
            // or "KeyA" is clicked once.
            if (key.substr(0, kLock.size()) == kLock) {
                doubleClickEditorKey(key.substr(kLock.size()));
            } else {
                clickEditorKey(key);
            }
        }
        clickEditorButton(*editor().SpeedButton2);
        ASSERT_FALSE(editor().Visible()) << clicks.keypadKey;
        // A tick comes after each step so the program sees the editor close and each of the two
        // acknowledgements before the status is checked.
        tick();
        keypadTypes(0x41);
        tick();
        keypadTypes(0x42);
        tick();
        ASSERT_EQ(statusText(), "Program OK");
    }
};

// The slot a keypad key opens in "MOD1".
int slotInMod1(std::string_view keypadKey) {
    // Looks the name up in kKeypadKeys; every keypad key used by the cases below has to be a row
    // there.
    const auto key = std::find_if(kKeypadKeys.begin(), kKeypadKeys.end(),
                                  [&](const KeypadKey& row) { return row.name == keypadKey; });
    return key->slotInMod1;
}

TEST_F(HandWrittenStrokesTest, GiveTheFilesTheEditorWritesForTheSameClicks) {
    // Thirty "Q" joined with ", " give "Q, Q, ..., Q"; the 31-click case expects only these
    // thirty, and thirtyQ lives to the end of the test, so its constData stays valid in cases.
    const QByteArray thirtyQ =
        QStringList(QList<QString>(30, QStringLiteral("Q"))).join(", ").toUtf8();
    const std::vector<Clicks> cases = {
        {"Key_13", {"KeyA", "Key1L", "Key6L", "KeySpace1L"}, "A, Escape, F5, Space"},
        {"Key_14", {"lock KeyShift1L", "KeyA", "Key15L", "Key16L"}, "LShift+A, LShift+1, LShift+2"},
        {"Key_15", {"lock KeyCtrl2L", "KeyA", "Key15L"}, "RCtrl+A, RCtrl+1"},
        {"Key_16",
         {"lock KeyCtrl1L", "lock KeyShift1L", "Key15L", "KeyA"},
         "LCtrl+LShift+1, LCtrl+LShift+A"},
        {"Key_17", {"lock KeyAlt1L", "Key5L"}, "LAlt+F4"},
        {"Key_18", {"lock KeyAlt2L", "KeyB"}, "RAlt+B"},
        {"Key_19", {"lock KeyShift2L", "KeyZ", "Key26L"}, "RShift+Z, RShift+LeftBracket"},
        {"Key_20", {"WIN", "Image2", "lock KeyCtrl1L", "WIN"}, "LWin, LWin, LCtrl+LWin"},
        {"Key_21",
         {"KeyNum1L", "KeyNum5", "lock KeyShift1L", "KeyNum5"},
         "NumLock+KP7, LShift+NumLock+KP7"},
        {"Key_22", {"KeyNum5", "KeyNum9", "KeyNum14", "KeyAdd"}, "KP7, KP5, KPPeriod, KPPlus"},
        {"Key_23",
         {"KeyEnter1L", "KeyEnter2L", "Key36L", "Key27L", "KOR1", "K42"},
         "KPEnter, KPEnter, Ro, Yen, KatakanaHiragana, Muhenkan"},
        // The 31st click adds nothing.
        {"Key_24", std::vector<std::string_view>(31, "KeyQ"), thirtyQ.constData()},
    };
    findKeypad();
    switchMode();
    // Each case adds an entry such as "  - slot: N\n    strokes: [A, Escape, F5, Space]", built
    // from the same cases that drive the editor.
    QByteArray document = "format: 1\nslots:\n";
    for (const Clicks& clicks : cases) {
        program(clicks);
        document += "  - slot: " + QByteArray::number(slotInMod1(clicks.keypadKey)) +
                    "\n    strokes: [" + QByteArray(clicks.strokes) + "]\n";
    }

    // The import writes into a separate temporary directory, so the editor's files, which slotFile
    // reads, are not overwritten before the comparison.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("work"));
    const QString file = elsewhere.filePath(QStringLiteral("macros.yaml"));
    writeFileBytes(file, document);
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    CliSystem system;
    system.pictureSetDir = pictureSetDir();
    system.out = &outStream;
    system.err = &errStream;
    ASSERT_EQ(RunCli({"import", file, "--dir", target}, system), kExitOk) << err.toStdString();

    for (const Clicks& clicks : cases) {
        // Every slot holds three files, and each file the import wrote must match byte for byte
        // the file the editor wrote for that slot.
        for (const char* stem : {"KeyCode", "KeyNum", "LineBuf"}) {
            const QString name = QStringLiteral("%1%2.txt")
                                     .arg(QLatin1String(stem))
                                     .arg(slotInMod1(clicks.keypadKey));
            EXPECT_EQ(readFileBytes(target + "/log/" + name), slotFile(name))
                << name.toStdString() << " for " << clicks.strokes;
        }
    }
}

} // namespace
