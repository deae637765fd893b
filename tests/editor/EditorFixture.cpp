/*
 * Implements the editor fixture's helpers. The constructor points the shared state at the prepared
 * directory and at the form, then shows the form. Clicks go through ClickControl on that shown
 * form. expectInStep cross-checks the display text, the segment, stroke and hex lists, and the
 * state's per-line counts against each other.
 */
#include "EditorFixture.h"

#include <QFile>

EditorTest::EditorTest() {
    // The state is tied to the prepared directory and to this form before the form is shown.
    m_state.AppPath = QFile::encodeName(m_dir.path()).toStdString();
    m_state.Form2 = &m_form;
    m_form.Show();
}

void EditorTest::click(std::string_view name, TMouseButton button) {
    ClickControl(m_form, name, button);
}

void EditorTest::doubleClick(std::string_view name) {
    // No tick between the two clicks, so both fall within one timer window.
    click(name);
    click(name);
}

void EditorTest::singleClick(std::string_view name) {
    click(name);
    tick();
}

QString EditorTest::pictureOf(std::string_view name) const {
    const QString file = ControlNamed<TImage>(m_form, name).Picture().fileName();
    const QString folder = m_dir.file(QStringLiteral("BMP/"));
    // A file under the prepared BMP/ folder comes back as its bare name, for example
    // ".../BMP/Q.gif" as "Q.gif". Built-in pictures come back whole.
    return file.startsWith(folder) ? file.mid(folder.size()) : file;
}

void EditorTest::removePicture(const QString& fileName) const {
    ASSERT_TRUE(QFile::remove(m_dir.file(QStringLiteral("BMP/") + fileName)))
        << fileName.toStdString();
}

void EditorTest::expectInStep() const {
    QStringList shown = segments();
    // While a modifier line is pending (Mod_Line non-zero), its last segment has no stroke yet, so
    // it is left out of the comparisons.
    if (m_state.Mod_Line != 0 && !shown.isEmpty()) {
        shown.removeLast();
    }
    EXPECT_EQ(m_form.KeyCodex->Text(), m_state.Macro_Text);
    EXPECT_EQ(m_form.KeyCodex->Text(), shown.join(QString()));
    EXPECT_EQ(m_form.Text_Lines->Caption(), QString::number(strokes().size()));
    EXPECT_EQ(hexLines().size(), strokes().size());
    int standsFor = 0;
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(m_state.Line_Val[static_cast<std::size_t>(i)], shown[i].size()) << i;
        // Grp_Count is indexed from 1 for segment i. A count of 0 stands for one stroke, so
        // segments with counts 0 and 3 stand for four strokes.
        const int group = m_state.Grp_Count[static_cast<std::size_t>(i + 1)];
        standsFor += group != 0 ? group : 1;
    }
    EXPECT_EQ(standsFor, strokes().size());
}
