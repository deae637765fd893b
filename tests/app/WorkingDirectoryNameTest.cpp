// The program works on the files of the folder it was started in, whatever that folder's name:
// a backslash in it is no separator, and bytes that are no text in the locale's encoding are
// kept as they are.

#include "app/Program.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"
#include "keypad/WorkingDirectory.h"

#include "ControlLookup.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace {

QByteArray bytesAt(const QByteArray& path) {
    std::ifstream file(path.constData(), std::ios::binary);
    EXPECT_TRUE(file.good()) << path.constData();
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

// The process's working directory is `path` for the lifetime of the object.
class ScopedChdir {
public:
    explicit ScopedChdir(const QByteArray& path)
        : m_previous(QFile::encodeName(QDir::currentPath())) {
        EXPECT_EQ(chdir(path.constData()), 0);
    }
    ~ScopedChdir() { EXPECT_EQ(chdir(m_previous.constData()), 0); }
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    QByteArray m_previous;
};

class WorkingDirectoryNameTest : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(WorkingDirectoryNameTest, TheProgramUsesTheFilesOfItsOwnFolder) {
    QTemporaryDir base;
    const QString prepared = base.filePath("prepared");
    ASSERT_TRUE(PrepareWorkingDirectory(prepared, pictureSetDir()).isEmpty());
    writeFileBytes(prepared + "/log/KeyCode41.txt", "a\r\nb\r\n");
    writeFileBytes(prepared + "/log/KeyNum41.txt", "0,04\r\n0,05\r\n");
    writeFileBytes(prepared + "/log/LineBuf41.txt", "1\r\n1\r\n");
    const QByteArray work = QFile::encodeName(base.path()) + '/' + GetParam();
    ASSERT_EQ(rename(QFile::encodeName(prepared).constData(), work.constData()), 0);
    ScopedChdir inWork(work);

    SystemDeviceIo io;
    Program program(HidRootsUnder(base.filePath("no-devices").toStdString()), io);
    ASSERT_TRUE(program.start());
    TForm1& keypad = program.keypadWindow();
    TForm2& editor = program.editorWindow();
    keypad.Show();
    EXPECT_EQ(QByteArray::fromStdString(program.state().AppPath), work);

    ClickControl(keypad, "Key_10");
    ASSERT_TRUE(editor.Visible());
    EXPECT_EQ(editor.KeyCodex->Text(), "ab");
    ClickControl(editor, "KeyQ");
    program.state().Dev_Found = 1; // as if the keypad had been found
    editor.SpeedButton2->Click();
    EXPECT_FALSE(editor.Visible());
    EXPECT_EQ(bytesAt(work + "/log/KeyCode41.txt"), "a\r\nb\r\nq\r\n");
    EXPECT_EQ(bytesAt(work + "/log/LineBuf41.txt"), "1\r\n1\r\n1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Names, WorkingDirectoryNameTest, ::testing::Values("x\\y", "caf\xE9"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("Backslash")
                                                    : std::string("NotTextInTheLocale");
                         });
