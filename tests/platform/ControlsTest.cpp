#include "platform/Errors.h"
#include "platform/SyntheticInput.h"
#include "platform/TForm.h"

#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Qt's key for a letter beyond Latin-1 is its upper-case code point: Ф and И of a Russian
// layout, at the A and B positions.
constexpr int kQtKeyCyrillicEf = 0x0424;
constexpr int kQtKeyCyrillicI = 0x0418;

QString writeBmp(const ScopedWorkDir& dir, const QString& name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    const QString path = dir.file(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// A one-pixel GIF with a transparent colour.
const QByteArray
    kTinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
             "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
             43);

} // namespace

TEST(TPicture, LoadsBmpAndGifAndKeepsThePreviousPictureOnFailure) {
    ScopedWorkDir dir;
    TPicture picture;
    picture.LoadFromFile(writeBmp(dir, "a.bmp", {71, 71}, Qt::red));
    writeFileBytes(dir.file("b.gif"), kTinyGif);
    picture.LoadFromFile(dir.file("b.gif"));
    EXPECT_EQ(picture.image().size(), QSize(1, 1));

    for (const QString& bad : {dir.file("missing.gif"), dir.file("a.png")}) {
        try {
            picture.LoadFromFile(bad);
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const FileOpenError& error) {
            EXPECT_TRUE(error.message().contains(bad));
        }
    }
    writeFileBytes(dir.file("broken.gif"), "GIF89a-not-really");
    EXPECT_THROW(picture.LoadFromFile(dir.file("broken.gif")), FileOpenError);
    EXPECT_EQ(picture.fileName(), dir.file("b.gif"));
}

// Pictures decoded once are kept by their bytes; the file must still be read at every load.
TEST(TPicture, ReadsTheFileAtEveryLoadSoAChangedOrRemovedFileIsNoticed) {
    ScopedWorkDir dir;
    TPicture picture;
    const QString path = writeBmp(dir, "key.bmp", {8, 8}, Qt::red);
    picture.LoadFromFile(path);
    picture.LoadFromFile(path);
    EXPECT_EQ(picture.image().pixelColor(0, 0), QColor(Qt::red));

    writeBmp(dir, "key.bmp", {8, 8}, Qt::blue);
    picture.LoadFromFile(path);
    EXPECT_EQ(picture.image().pixelColor(0, 0), QColor(Qt::blue));

    writeBmp(dir, "other.bmp", {8, 8}, Qt::red); // the bytes first read, under another name
    picture.LoadFromFile(dir.file("other.bmp"));
    EXPECT_EQ(picture.image().pixelColor(0, 0), QColor(Qt::red));

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_THROW(picture.LoadFromFile(path), FileOpenError);
    writeFileBytes(path, "BM-not-really");
    EXPECT_THROW(picture.LoadFromFile(path), FileOpenError);
    EXPECT_EQ(picture.fileName(), dir.file("other.bmp"));
}

TEST(TForm, ClicksReachTheTopmostControlAndHandlerErrorsAreShown) {
    TForm form;
    form.SetClientSize(200, 100);
    TImage& below = form.Make<TImage>();
    below.SetBounds(0, 0, 100, 100);
    TImage& above = form.Make<TImage>();
    above.SetBounds(90, 0, 50, 50);
    QStringList events;
    below.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events << "below"; };
    above.OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int x, int y) {
        events << QStringLiteral("above down %1 %2,%3").arg(int(button)).arg(x).arg(y);
    };
    above.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        throw FileOpenError("Cannot open file \"x.gif\"");
    };
    form.Show();

    RecordingErrorDisplay errors;
    SyntheticInput::ClickAt(form, 95, 10, TMouseButton::mbRight);
    SyntheticInput::ClickAt(form, 10, 80);
    EXPECT_EQ(events, (QStringList{"above down 1 5,10", "below"}));
    EXPECT_EQ(errors.messages(), QStringList{"Cannot open file \"x.gif\""});

    above.SetEnabled(false);
    SyntheticInput::ClickAt(form, 95, 10);
    EXPECT_EQ(events.size(), 2);
    form.Hide();
}

// Controls made later than the window asks for them stand where they were asked for: after
// the controls made before, under those made after.
TEST(TForm, DeferredControlsAreMadeOnceWhenFirstNeededInTheirPlace) {
    TForm form;
    form.SetClientSize(200, 100);
    QStringList pressed;
    const auto makeImage = [&](const QString& name, QRect bounds) {
        TImage& image = form.Make<TImage>();
        image.SetName(name);
        image.SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        image.OnMouseDown = [&pressed, name](TObject*, TMouseButton, TShiftState, int, int) {
            pressed << name;
        };
    };
    makeImage("below", {0, 0, 100, 100});
    int makings = 0;
    form.DeferControls([&] {
        ++makings;
        makeImage("deferred", {50, 0, 100, 100});
    });
    makeImage("above", {120, 0, 80, 100});
    EXPECT_EQ(makings, 0);

    ASSERT_NE(form.FindComponent("deferred"), nullptr);
    QStringList order;
    for (const auto& control : form.Controls()) {
        order << control->Name();
    }
    EXPECT_EQ(order, (QStringList{"below", "deferred", "above"}));

    form.Show();
    for (const int x : {10, 60, 130}) {
        SyntheticInput::ClickAt(form, x, 10);
    }
    EXPECT_EQ(pressed, (QStringList{"below", "deferred", "above"}));
    EXPECT_EQ(makings, 1);
    form.Hide();
}

// Settling fits a label to its caption before the window is shown, as showing it would; a
// hidden label is left to be fitted once shown (its caption's face may never be needed).
TEST(TForm, SettlingFitsTheLabelsThatAreNotHiddenBeforeTheWindowIsShown) {
    TForm form;
    TLabel& shown = form.Make<TLabel>();
    TLabel& hidden = form.Make<TLabel>();
    hidden.SetVisible(false);
    for (TLabel* label : {&shown, &hidden}) {
        label->SetCaption("NumLock");
    }
    const QSize unfitted = hidden.widget()->size();
    QLabel reference("NumLock");
    reference.setFont(shown.widget()->font());

    form.SettleControls();
    EXPECT_EQ(shown.widget()->size(), reference.sizeHint());
    EXPECT_EQ(hidden.widget()->size(), unfitted);
}

TEST(TForm, CloseRunsTheCloseEventWhichMayKeepTheWindowOpen) {
    TForm form;
    TCloseAction answer = TCloseAction::caNone;
    int closes = 0;
    form.OnClose = [&](TObject*, TCloseAction& action) {
        ++closes;
        action = answer;
    };
    form.Show();
    form.Close();
    EXPECT_TRUE(form.Visible());
    answer = TCloseAction::caHide;
    form.Close();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(closes, 2);
}

// An auto-sized label takes the size Qt's own label would want for its caption, whatever the
// caption holds: tabs, line breaks, an ampersand, right-to-left text, rich text, nothing (at
// first, and after a caption). The captions follow one another in one label, as they do in a
// window.
TEST(TLabel, AutoSizeFitsTheCaptionAsQtsLabelWouldInEveryFont) {
    const QStringList captions{"",
                               "NumLock",
                               "00",
                               ".",
                               "Characters:",
                               "\u30D7\u30ED\u30B0\u30E9\u30E0",
                               "a\tb",
                               "two\nlines",
                               "&Save",
                               "\u05E9\u05DC\u05D5\u05DD",
                               "<b>bold</b>",
                               "",
                               "x"};
    const TFont fonts[] = {{"Tahoma", 13, true, clWhite},
                           {"Tahoma", 19, true, clWhite},
                           {"Tahoma", 11, false, clBlack},
                           {"@BatangChe", 16, false, clBlack}};
    TForm form;
    form.Show();
    for (const TFont& font : fonts) {
        TLabel& label = form.Make<TLabel>();
        label.SetFont(font);
        QLabel reference;
        reference.setFont(label.widget()->font());
        for (const QString& caption : captions) {
            label.SetCaption(caption);
            reference.setText(caption);
            EXPECT_EQ(QSize(label.Width(), label.Height()), reference.sizeHint())
                << qPrintable(font.name) << " " << font.height << " [" << qPrintable(caption)
                << "]";
        }
    }
}

TEST(TMemo, TypedKeysReachOnKeyDownAndTheLines) {
    TForm form;
    TMemo& memo = form.Make<TMemo>();
    std::vector<TKeyCode> keys;
    memo.OnKeyDown = [&](TObject*, TKeyCode& key, TShiftState) { keys.push_back(key); };
    form.Show();
    memo.SetFocus();
    SyntheticInput::TypeKey(form, 0x41);
    SyntheticInput::TypeKey(form, 0x42);
    EXPECT_EQ(keys, (std::vector<TKeyCode>{0x41, 0x42}));
    EXPECT_EQ(memo.Lines().lines(), QStringList{"ab"});
    memo.Lines().Clear();
    EXPECT_EQ(memo.Lines().Count(), 0);
    form.Hide();
}

// Where the window system reports the physical key, letter and digit keys count by their
// position, whatever the layout types there; without a scan code, by the layout's key.
TEST(TMemo, KeysAreKnownByTheirPositionWhereTheScanCodeIsReported) {
    struct LayoutCase {
        const char* key;
        std::uint32_t scanCode; // evdev code + 8
        int qtKey;
        QString text;
        TKeyCode expected;
    };
    const LayoutCase cases[] = {
        {"US A", 38, Qt::Key_A, "a", 0x41},
        {"AZERTY A position", 38, Qt::Key_Q, "q", 0x41},
        {"AZERTY Q position", 24, Qt::Key_A, "a", 0x51},
        {"Russian A position", 38, kQtKeyCyrillicEf, QStringLiteral("ф"), 0x41},
        {"Russian B position", 56, kQtKeyCyrillicI, QStringLiteral("и"), 0x42},
        {"AZERTY 1 position", 10, Qt::Key_Ampersand, "&", 0x31},
        {"Return", 36, Qt::Key_Return, "\r", 0},
        {"Offscreen A", 0, Qt::Key_A, "a", 0x41},
    };
    TForm form;
    TMemo& memo = form.Make<TMemo>();
    TKeyCode received = 0xFFFF;
    memo.OnKeyDown = [&](TObject*, TKeyCode& key, TShiftState) { received = key; };
    form.Show();
    memo.SetFocus();
    for (const LayoutCase& test : cases) {
        SyntheticInput::TypeLayoutKey(form, test.scanCode, test.qtKey, test.text);
        EXPECT_EQ(received, test.expected) << test.key;
    }
    form.Hide();
}

TEST(TMemo, ImeModeDisableKeepsInputMethodsOff) {
    TForm form;
    TMemo& memo = form.Make<TMemo>();
    EXPECT_TRUE(memo.widget()->testAttribute(Qt::WA_InputMethodEnabled));
    memo.SetImeMode(TImeMode::imDisable);
    EXPECT_FALSE(memo.widget()->testAttribute(Qt::WA_InputMethodEnabled));
    memo.SetReadOnly(true);
    memo.SetReadOnly(false);
    EXPECT_FALSE(memo.widget()->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(TStatusBar, ShowsSimpleTextOnlyInSimplePanelMode) {
    TForm form;
    TStatusBar& bar = form.Make<TStatusBar>();
    bar.SetSimpleText("Program OK");
    EXPECT_EQ(bar.DisplayedText(), "");
    bar.SetSimplePanel(true);
    EXPECT_EQ(bar.DisplayedText(), "Program OK");
}
