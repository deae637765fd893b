// padprog-cli export and import: the round trip through one document, hand-written documents,
// refusals with their position, and writing that fails part-way.

#include "CliTestSupport.h"

#include "cli/MacroDocument.h"
#include "cli/MacroDocumentSchema.h"
#include "cli/MacroDocumentWriter.h"
#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"
#include "platform/TStrings.h"
#include "storage/SlotJournal.h"
#include "storage/UnconfirmedSlots.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <clocale>
#include <optional>
#include <yaml-cpp/yaml.h>

namespace {

constexpr auto kAnsi = TextEncoding::Ansi;
constexpr std::array<const char*, 3> kFileStems = {"KeyCode", "KeyNum", "LineBuf"};

QStringList repeated(const QString& line, int times) {
    QStringList lines;
    for (int i = 0; i < times; ++i) {
        lines << line;
    }
    return lines;
}

// Every slot file of a working directory, by name.
std::map<QString, QByteArray> slotFilesOf(const QString& workDir) {
    std::map<QString, QByteArray> files;
    for (const int slot : SlotsInUse()) {
        for (const char* stem : kFileStems) {
            const QString name = QStringLiteral("%1%2.txt").arg(QLatin1String(stem)).arg(slot);
            files[name] = readFileBytes(QDir(workDir).filePath(QStringLiteral("log/") + name));
        }
    }
    return files;
}

// The process in a UTF-8 locale, without PADPROG_CODEPAGE.
class Utf8Locale {
public:
    Utf8Locale() : m_previous(std::setlocale(LC_ALL, nullptr)) {
        qunsetenv("PADPROG_CODEPAGE");
        std::setlocale(LC_ALL, "C.UTF-8");
        AnsiCodec::reset();
    }
    ~Utf8Locale() {
        std::setlocale(LC_ALL, m_previous.c_str());
        AnsiCodec::reset();
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    std::string m_previous;
};

class ExportImportTest : public CliTest {
protected:
    ExportImportTest() {
        m_system.defaultWorkDir = m_dir.path();
        m_system.pictureSetDir = pictureSetDir();
    }

    // Writes the slot's three files as padprog writes them: CR LF after each line, each file in
    // its encoding, LineBuf holding the length of each KeyCode line.
    void writeSlot(int slot, const QStringList& text, const QStringList& keyNum,
                   std::array<TextEncoding, 3> encodings = {kAnsi, kAnsi, kAnsi}) const {
        QStringList lengths;
        for (const QString& line : text) {
            lengths << QString::number(line.size());
        }
        const QStringList lines[] = {text, keyNum, lengths};
        for (std::size_t i = 0; i < kFileStems.size(); ++i) {
            m_dir.writeSlotFile(
                QStringLiteral("%1%2.txt").arg(QLatin1String(kFileStems[i])).arg(slot),
                TStrings::EncodeFileText(lines[i], encodings[i]));
        }
    }

    // Writes `document` to a file and imports it with `options`.
    CliRun import(const QByteArray& document, const QStringList& options = {}) {
        const QString file = m_files.filePath(QStringLiteral("macros.yaml"));
        writeFileBytes(file, document);
        return run(QStringList{"import", file} + options);
    }
    QString importedFile() const { return m_files.filePath(QStringLiteral("macros.yaml")); }

    PreparedWorkDir m_dir;
    QTemporaryDir m_files;
};

// ---- The round trip: every kind of stroke and every encoding padprog writes.

struct SlotCase {
    int slot;
    QStringList text;
    QStringList keyNum;
    std::array<TextEncoding, 3> encodings;
    QStringList strokes;  // as the document names them
    const char* encoding; // as the document gives it; empty: not given
};

const std::vector<SlotCase>& slotCases() {
    static const std::vector<SlotCase> cases = {
        {40,
         {"a", "Esc", "F5"},
         {"0,04", "0,41", "0,62"},
         {kAnsi, kAnsi, kAnsi},
         {"A", "Escape", "F5"},
         ""},
        {4,
         {"Ctrl+a", "Shift+A", "Alt+F4", "Ctrl+A", "Shift+!", "Alt+b"},
         {"1,04", "2,04", "4,61", "16,04", "32,30", "64,05"},
         {kAnsi, kAnsi, kAnsi},
         {"LCtrl+A", "LShift+A", "LAlt+F4", "RCtrl+A", "RShift+1", "RAlt+B"},
         ""},
        {3,
         {"Alt+9+4"},
         {"132,97", "132,92"},
         {kAnsi, kAnsi, kAnsi},
         {"LAlt+NumLock+KP9", "LAlt+NumLock+KP4"},
         ""},
        {36,
         {"START", "Ctrl+START"},
         {"8,0", "9,0"},
         {kAnsi, kAnsi, kAnsi},
         {"LWin", "LCtrl+LWin"},
         ""},
        {0,
         {"7", "Home", "Shift+7"},
         {"128,95", "0,95", "130,95"},
         {kAnsi, kAnsi, kAnsi},
         {"NumLock+KP7", "KP7", "LShift+NumLock+KP7"},
         ""},
        {20, repeated("a", 30), repeated("0,04", 30), {kAnsi, kAnsi, kAnsi}, repeated("A", 30), ""},
        // The line of modifiers held when Program was pressed, which has no stroke.
        {28, {"a", "Shift+"}, {"0,04"}, {kAnsi, kAnsi, kAnsi}, {"A"}, ""},
        // A usage no key of the editor sends and no name fits.
        {1, {"x"}, {"0,240"}, {kAnsi, kAnsi, kAnsi}, {"0x00 0xF0"}, ""},
        {9, {"Shift+\u201D"}, {"2,31"}, {kAnsi, kAnsi, kAnsi}, {"LShift+2"}, ""},
        {8,
         {"Shift+\u201D"},
         {"2,31"},
         {TextEncoding::Utf8, TextEncoding::Utf8, TextEncoding::Utf8},
         {"LShift+2"},
         "UTF-8 BOM"},
        {16,
         {"Shift+\u201D", "b"},
         {"2,31", "0,05"},
         {TextEncoding::Utf16LE, TextEncoding::Utf16LE, TextEncoding::Utf16LE},
         {"LShift+2", "B"},
         "UTF-16LE BOM"},
        {24,
         {"Shift+\u201D"},
         {"2,31"},
         {TextEncoding::Utf16BE, TextEncoding::Utf16BE, TextEncoding::Utf16BE},
         {"LShift+2"},
         "UTF-16BE BOM"},
        {29,
         {"Shift+\u201D", "b"},
         {"2,31", "0,05"},
         {TextEncoding::Utf8, kAnsi, TextEncoding::Utf16BE},
         {"LShift+2", "B"},
         ""},
        // A blank key whose files carry a byte-order mark.
        {17, {}, {}, {TextEncoding::Utf8, TextEncoding::Utf8, TextEncoding::Utf8}, {}, "UTF-8 BOM"},
    };
    return cases;
}

QStringList stringsOf(const YAML::Node& list) {
    QStringList strings;
    for (const YAML::Node& item : list) {
        strings << QString::fromStdString(item.as<std::string>());
    }
    return strings;
}

class RoundTripTest : public ExportImportTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTripTest, ExportImportIntoAnEmptyDirectoryGivesEveryFileByteForByte) {
    ScopedCodePageSetting codePage(GetParam());
    for (const SlotCase& slot : slotCases()) {
        writeSlot(slot.slot, slot.text, slot.keyNum, slot.encodings);
    }
    const CliRun exported = run({"export"});
    ASSERT_EQ(exported.status, kExitOk) << exported.err.toStdString();
    EXPECT_EQ(exported.err, "");

    // Read by yaml-cpp's own loader, the document holds what the files hold.
    const YAML::Node document = YAML::Load(exported.out.toStdString());
    EXPECT_EQ(document["format"].as<int>(), 1);
    EXPECT_EQ(document["codepage"].as<std::string>(), GetParam());
    ASSERT_EQ(document["slots"].size(), slotCases().size());
    for (const YAML::Node& entry : document["slots"]) {
        const int number = entry["slot"].as<int>();
        const auto slot = std::find_if(slotCases().begin(), slotCases().end(),
                                       [&](const SlotCase& row) { return row.slot == number; });
        ASSERT_NE(slot, slotCases().end()) << number;
        EXPECT_EQ(stringsOf(entry["text"]), slot->text) << number;
        EXPECT_EQ(stringsOf(entry["strokes"]), slot->strokes) << number;
        if (*slot->encoding != '\0') {
            EXPECT_EQ(entry["encoding"].as<std::string>(), slot->encoding) << number;
        }
    }

    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("fresh"));
    const CliRun imported = import(exported.out.toUtf8(), {"--dir", target});
    ASSERT_EQ(imported.status, kExitOk) << imported.err.toStdString();
    EXPECT_EQ(slotFilesOf(target), slotFilesOf(m_dir.path()));
    EXPECT_TRUE(QFileInfo(QDir(target).filePath(QStringLiteral("BMP/1.bmp"))).isFile())
        << "the new working directory is prepared with the pictures";

    const CliRun again = run({"export", "--dir", target});
    EXPECT_EQ(again.status, kExitOk);
    EXPECT_EQ(again.out, exported.out);
}

INSTANTIATE_TEST_SUITE_P(CodePages, RoundTripTest, ::testing::Values("UTF-8", "CP932"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "Utf8" : "Cp932");
                         });

TEST_F(ExportImportTest, TheDocumentNamesEachSlotsKeyAndWritesOnlyWhatIsNotTheDefault) {
    ScopedCodePageSetting codePage("UTF-8");
    writeSlot(8, {"Shift+A", "b"}, {"2,04", "0,05"});
    writeSlot(41, {"Esc"}, {"0,41"}, {TextEncoding::Utf16LE, kAnsi, kAnsi});
    const CliRun exported = run({"export", "41", "8", "2"});
    EXPECT_EQ(exported.status, kExitOk);
    EXPECT_EQ(exported.out,
              "# padprog's macros, from padprog-cli export; padprog-cli import FILE writes them "
              "back\n"
              "format: 1\n"
              "codepage: UTF-8\n"
              "slots:\n"
              "  - slot: 41  # MOD0 Tab\n"
              "    encoding:\n"
              "      KeyCode: UTF-16LE BOM\n"
              "      KeyNum: code page\n"
              "      LineBuf: code page\n"
              "    text:\n"
              "      - \"Esc\"\n"
              "    strokes:\n"
              "      - Escape\n"
              "  - slot: 8  # MOD1 7/Home\n"
              "    text:\n"
              "      - \"Shift+A\"\n"
              "      - \"b\"\n"
              "    strokes:\n"
              "      - LShift+A\n"
              "      - B\n"
              "  - slot: 2  # MOD1 ESC\n"
              "    text: []\n"
              "    strokes: []\n");

    // -o writes the same document to a file, and nothing to the output.
    const QString file = m_files.filePath(QStringLiteral("backup.yaml"));
    const CliRun toFile = run({"export", "41", "8", "2", "-o", file});
    EXPECT_EQ(toFile.status, kExitOk);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(QString::fromUtf8(readFileBytes(file)), exported.out);
}

constexpr const char* kNotExact =
    "padprog-cli export: the document does not give back every slot file byte for byte (see the "
    "warnings); padprog-cli list shows the slots' problems\n";

TEST_F(ExportImportTest, ASlotWhoseFilesDisagreeIsExportedAsPadprogOpensItWithAWarning) {
    // LineBuf gives a wrong length, KeyNum ends its lines with LF alone.
    m_dir.writeSlot(8, "Shift+A\r\nb\r\n", "2,04\n0,05\n", "9\r\n1\r\n");
    const CliRun exported = run({"export"});
    EXPECT_EQ(exported.status, kExitBadSlotFiles) << "the backup is not exact";
    const QString log = m_dir.file(QStringLiteral("log/"));
    EXPECT_EQ(exported.err,
              "padprog-cli export: warning: \"" + log +
                  "KeyNum8.txt\" is not as padprog writes what it holds (line ends, the form of a "
                  "number, lines that do not fit together); import writes it as padprog would, "
                  "not byte for byte\n"
                  "padprog-cli export: warning: \"" +
                  log +
                  "LineBuf8.txt\" is not as padprog writes what it holds (line ends, the form of "
                  "a number, lines that do not fit together); import writes it as padprog would, "
                  "not byte for byte\n"
                  "padprog-cli export: warning: \"" +
                  log +
                  "LineBuf8.txt\", line 1: 9 is not the length of KeyCode line 1 (7); that length "
                  "is used.\n" +
                  kNotExact);

    // Imported, the slot is what Program would save from the editor.
    const CliRun imported = import(exported.out.toUtf8());
    EXPECT_EQ(imported.status, kExitOk) << imported.err.toStdString();
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyNum8.txt")), "2,04\r\n0,05\r\n");
    EXPECT_EQ(readFileBytes(m_dir.slotFile("LineBuf8.txt")), "7\r\n1\r\n");
}

// Files exactly as padprog writes them, but flagged: import would refuse them as they stand.
TEST_F(ExportImportTest, ASlotThatImportWouldRefuseIsExportedWithAWarning) {
    m_dir.writeSlot(8, "", "0,04\r\n0,05\r\n", "");
    const CliRun exported = run({"export"});
    EXPECT_EQ(exported.status, kExitBadSlotFiles);
    EXPECT_EQ(exported.err,
              "padprog-cli export: warning: \"" + m_dir.slotFile("KeyNum8.txt") +
                  "\": it holds 2 strokes but KeyCode holds no text, so the key shows as blank.\n"
                  "padprog-cli export: warning: import would refuse this document, on line 8, "
                  "column 7: padprog would find a problem in slot 8 written so, in its KeyNum "
                  "file: it holds 2 strokes but KeyCode holds no text, so the key shows as "
                  "blank.\n" +
                  QString::fromLatin1(kNotExact));
    EXPECT_TRUE(exported.out.contains("- slot: 8")) << "the document is written all the same";
}

// Slot files made on Japanese Windows, exported where the locale is UTF-8 and PADPROG_CODEPAGE
// is not set: the lines that are not UTF-8 are kept as their bytes and their lengths, with the
// warning that names the code page, and import gives every file back byte for byte, there or
// where the code page is set.
TEST_F(ExportImportTest, Cp932FilesExportedInAUtf8LocaleComeBackByteForByte) {
    {
        ScopedCodePageSetting codePage("CP932");
        for (const SlotCase& slot : slotCases()) {
            writeSlot(slot.slot, slot.text, slot.keyNum, slot.encodings);
        }
    }
    const Utf8Locale locale;
    ASSERT_EQ(AnsiCodec::codePageName(), "UTF-8");
    const CliRun exported = run({"export"});
    EXPECT_EQ(exported.status, kExitOk) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains(m_dir.slotFile("KeyCode9.txt") +
                                      "\", line 1: it is not text in the code page UTF-8") &&
                exported.err.contains("PADPROG_CODEPAGE=CP932"))
        << exported.err.toStdString();
    const YAML::Node document = YAML::Load(exported.out.toStdString());
    for (const YAML::Node& entry : document["slots"]) {
        if (entry["slot"].as<int>() == 9) {
            EXPECT_EQ(entry["text"][0]["bytes"].as<std::string>(), "53 68 69 66 74 2B 81 68");
            EXPECT_EQ(entry["text"][0]["length"].as<int>(), 7);
        }
    }

    for (const char* codePage : {"", "CP932"}) {
        SCOPED_TRACE(codePage);
        std::optional<ScopedCodePageSetting> setting;
        if (*codePage != '\0') {
            setting.emplace(codePage);
        }
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("fresh"));
        const CliRun imported = import(exported.out.toUtf8(), {"--dir", target});
        ASSERT_EQ(imported.status, kExitOk) << imported.err.toStdString();
        EXPECT_EQ(slotFilesOf(target), slotFilesOf(m_dir.path()));
    }
}

// A text line with a noncharacter, which a YAML writer cannot give, is kept as its bytes.
TEST_F(ExportImportTest, ALineWithANoncharacterIsKeptAsItsBytes) {
    ScopedCodePageSetting codePage("UTF-8");
    m_dir.writeSlot(8,
                    "\xEF\xBF\xBE"
                    "a\r\n",
                    "0,04\r\n", "2\r\n");
    const CliRun exported = run({"export"});
    EXPECT_EQ(exported.status, kExitOk) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains("- {bytes: \"EF BF BE 61\", length: 2}"))
        << exported.out.toStdString();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("fresh"));
    ASSERT_EQ(import(exported.out.toUtf8(), {"--dir", target}).status, kExitOk);
    EXPECT_EQ(slotFilesOf(target), slotFilesOf(m_dir.path()));
}

TEST_F(ExportImportTest, SlotsThatCannotBeReadOrProgrammedExportNothing) {
    writeSlot(8, {"a"}, {"0,04"});
    m_dir.writeSlotFile("KeyNum9.txt", "0,04\r\nnot a stroke\r\n");
    ASSERT_TRUE(QFile::remove(m_dir.slotFile("LineBuf41.txt")));
    const QString file = m_files.filePath(QStringLiteral("backup.yaml"));
    const CliRun refused = run({"export", "-o", file});
    EXPECT_EQ(refused.status, kExitBadSlotFiles);
    EXPECT_EQ(refused.out, "");
    const QStringList errors = refused.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 3) << refused.err.toStdString();
    EXPECT_TRUE(errors[0].contains("KeyNum9.txt\", line 2")) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains("LineBuf41.txt")) << errors[1].toStdString();
    EXPECT_TRUE(errors[2].startsWith("padprog-cli export: nothing exported"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---- Hand-written documents.

TEST_F(ExportImportTest, ImportWritesTheNamedSlotsAndLeavesTheOthers) {
    writeSlot(8, {"old"}, {"0,18"});
    writeSlot(41, {"kept"}, {"0,14"});
    const CliRun imported = import("format: 1\n"
                                   "slots:\n"
                                   "  - slot: 8\n"
                                   "    text: [\"Ctrl+c\", \"Ctrl+v\"]\n"
                                   "    strokes: [LCtrl+C, LCtrl+V]\n"
                                   "  - slot: 2\n"
                                   "    strokes: [LShift+A, KP7, NumLock+KP7, LWin]\n");
    EXPECT_EQ(imported.status, kExitOk) << imported.err.toStdString();
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(imported.outLines(),
              (QStringList{"slot 8 (MOD1 7/Home): written, \"Ctrl+cCtrl+v\" (2 strokes)",
                           "slot 2 (MOD1 ESC): written, \"Shift+AHome7START\" (4 strokes)",
                           "2 slots written to " + m_dir.path()}));
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyCode8.txt")), "Ctrl+c\r\nCtrl+v\r\n");
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyNum8.txt")), "1,06\r\n1,25\r\n");
    EXPECT_EQ(readFileBytes(m_dir.slotFile("LineBuf8.txt")), "6\r\n6\r\n");
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyCode2.txt")), "Shift+A\r\nHome\r\n7\r\nSTART\r\n");
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyNum2.txt")), "2,04\r\n0,95\r\n128,95\r\n8,0\r\n");
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyCode41.txt")), "kept\r\n");
}

TEST_F(ExportImportTest, DryRunShowsEachSlotsChangeAndWritesNothing) {
    writeSlot(8, {"a"}, {"0,04"});
    writeSlot(9, {"a"}, {"0,04"}, {TextEncoding::Utf8, TextEncoding::Utf8, TextEncoding::Utf8});
    const auto files = slotFilesOf(m_dir.path());
    const CliRun dryRun = import("format: 1\n"
                                 "slots:\n"
                                 "  - {slot: 8, strokes: [A]}\n"
                                 "  - {slot: 9, strokes: [A]}\n"
                                 "  - {slot: 41, strokes: [Escape]}\n"
                                 "  - {slot: 10, text: [], strokes: []}\n",
                                 {"--dry-run"});
    EXPECT_EQ(dryRun.status, kExitOk) << dryRun.err.toStdString();
    EXPECT_EQ(dryRun.outLines(),
              (QStringList{"slot 8 (MOD1 7/Home): unchanged",
                           "slot 9 (MOD1 4): would be written again with the same macro (its "
                           "files' encoding or form differ)",
                           "slot 41 (MOD0 Tab): would become \"Esc\" (1 stroke); now blank",
                           "slot 10 (MOD1 1/End): unchanged",
                           "2 of 4 slots would change; nothing was written"}));
    EXPECT_EQ(slotFilesOf(m_dir.path()), files);
}

TEST_F(ExportImportTest, TheReadmesExampleImports) {
    QFile readme(QStringLiteral(PADPROG_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The example is the YAML block after the line that introduces it.
    const QString start = QStringLiteral("Written by hand:\n\n```yaml\n");
    const qsizetype at = text.indexOf(start);
    ASSERT_GE(at, 0) << "the README has no hand-written example";
    const qsizetype begin = at + start.size();
    const QString example = text.mid(begin, text.indexOf(QStringLiteral("```"), begin) - begin);
    const CliRun imported = import(example.toUtf8());
    EXPECT_EQ(imported.status, kExitOk) << imported.err.toStdString();
    EXPECT_EQ(imported.err, "");
}

// ---- Refusals: the file, the line and the column, and nothing written.

struct Refusal {
    const char* name;
    const char* document;
    const char* problem; // after "FILE:"
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RefusedDocument : public ExportImportTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedDocument, IsNamedWithItsPositionAndNothingIsWritten) {
    ScopedCodePageSetting codePage("UTF-8");
    writeSlot(8, {"old"}, {"0,18"});
    const auto files = slotFilesOf(m_dir.path());
    const CliRun refused = import(GetParam().document);
    EXPECT_EQ(refused.status, kExitBadDocument);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, QStringLiteral("padprog-cli import: %1:%2\n"
                                          "padprog-cli import: nothing was written\n")
                               .arg(importedFile(), QString::fromUtf8(GetParam().problem)));
    EXPECT_EQ(slotFilesOf(m_dir.path()), files);
}

// Each document names slot 8 first, rightly, so that a refusal further down shows that nothing
// is written before everything is checked.
#define GOOD_SLOT "format: 1\nslots:\n  - slot: 8\n    strokes: [A]\n"

INSTANTIATE_TEST_SUITE_P(
    Documents, RefusedDocument,
    ::testing::Values(
        Refusal{"NotYaml", GOOD_SLOT "  - slot: [9\n",
                "6:1: this is not YAML: end of sequence flow not found"},
        Refusal{"Empty", "", "1:1: the file holds no document"},
        Refusal{"NotAMapping", "- 1\n",
                "1:1: the document is a mapping of format, codepage and slots"},
        Refusal{"NewerFormat", "format: 2\nslots: []\n",
                "1:9: format 2 is not one this padprog-cli reads; it reads format 1"},
        Refusal{"NoFormat", "slots: []\n", "1:1: the document has no \"format\""},
        Refusal{"MisspeltField", GOOD_SLOT "  - slot: 9\n    strokse: [A]\n",
                "6:5: \"strokse\" is no field of a slot, which has slot, encoding, text and "
                "strokes"},
        Refusal{"FieldTwice", GOOD_SLOT "  - slot: 9\n    strokes: [A]\n    strokes: [B]\n",
                "7:5: \"strokes\" is given twice"},
        Refusal{"NoStrokes", GOOD_SLOT "  - slot: 9\n    text: [a]\n",
                "5:5: a slot has no \"strokes\" (strokes: [] for none)"},
        Refusal{"SlotNoKeyUses", GOOD_SLOT "  - slot: 5\n    strokes: []\n",
                "5:11: \"5\" is not a slot; the keys use slots 0, 1, 2, 3, 4, 8, 9, 10, 13, 16, "
                "17, 18, 19, 20, 24, 25, 26, 27, 28, 29, 32, 36, 40, 41, 42, 43"},
        Refusal{"SlotTwice", GOOD_SLOT "  - slot: 8\n    strokes: []\n",
                "5:5: slot 8 is given twice (first on line 3)"},
        Refusal{"StrokeName", GOOD_SLOT "  - slot: 9\n    strokes: [A, LShfit+B]\n",
                "6:18: \"LShfit\" in \"LShfit+B\" is the name of no key or modifier; a stroke is "
                "its modifiers and its key joined by +, like LShift+A or NumLock+KP7, or its two "
                "bytes, like 0x02 0x04."},
        Refusal{"ThirtyOneStrokes",
                GOOD_SLOT "  - slot: 9\n    strokes: [A, A, A, A, A, A, A, A, A, A, A, A, A, A, "
                          "A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, B]\n",
                "6:105: slot 9 has 31 strokes, more than the 30 a key holds"},
        Refusal{"FortyOneLines",
                GOOD_SLOT "  - slot: 9\n    strokes: []\n    text: [a, a, a, a, a, a, a, a, a, a, "
                          "a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, "
                          "a, a, a, a, a, a, a, b]\n",
                "7:132: slot 9 has 41 text lines, more than the 40 display segments a key's "
                "files hold"},
        Refusal{"TerminatorModifier", GOOD_SLOT "  - slot: 9\n    strokes: [0xFF 0x04]\n",
                "6:15: \"0xFF 0x04\" cannot be programmed: its modifier byte is 255 (all six "
                "modifiers, NumLock and a Windows key at once), which the keypad takes for the "
                "end of the macro."},
        Refusal{"LineBreakInText",
                GOOD_SLOT "  - slot: 9\n    text: [\"a\\nb\"]\n    strokes: "
                          "[A]\n",
                "6:12: a text line cannot hold a line break; each line is an item of its own"},
        Refusal{"TextNotUtf8", GOOD_SLOT "  - slot: 9\n    text: [\"\xFF\"]\n    strokes: [A]\n",
                "6:12: the text is not valid UTF-8"},
        Refusal{"TextNull", GOOD_SLOT "  - slot: 9\n    text: [~]\n    strokes: [A]\n",
                "6:12: a text line is one string; write it in double quotes (\"~\" and \"null\" "
                "too)"},
        Refusal{"TextAsByteOrderMark",
                GOOD_SLOT "  - slot: 9\n    text: [\"\\uFEFFa\"]\n    strokes: [A]\n",
                "6:12: the KeyCode file's encoding, the code page UTF-8, cannot hold this text "
                "as it stands"},
        // Slots that padprog-cli list would flag, and the window program with it.
        Refusal{"TextWithoutStrokes",
                GOOD_SLOT "  - slot: 9\n    text: [a, b, c]\n    strokes: []\n",
                "6:11: padprog would find a problem in slot 9 written so, in its KeyCode file: "
                "it holds 3 lines of text for only 0 strokes in KeyNum."},
        Refusal{"StrokesWithoutText", GOOD_SLOT "  - slot: 9\n    text: []\n    strokes: [A, B]\n",
                "7:14: padprog would find a problem in slot 9 written so, in its KeyNum file: it "
                "holds 2 strokes but KeyCode holds no text, so the key shows as blank."},
        // A YAML writer puts U+FFFD in their place.
        Refusal{"TextWithByteSwappedMark",
                GOOD_SLOT "  - slot: 9\n    text: [\"\\uFFFEa\"]\n    strokes: [A]\n",
                "6:12: the text holds U+FFFE, a noncharacter, which export cannot write back as "
                "it is"},
        Refusal{"TextWithNoncharacter",
                GOOD_SLOT "  - slot: 9\n    text: [\"a\\U0010FFFF\"]\n    strokes: [A]\n",
                "6:12: the text holds U+10FFFF, a noncharacter, which export cannot write back "
                "as it is"},
        // Lines kept as their bytes.
        Refusal{"KeptNotHex",
                GOOD_SLOT "  - slot: 9\n    text: [{bytes: \"8G\", length: 1}]\n    strokes: [A]\n",
                "6:20: \"8G\" is not bytes in hex, two digits a byte, such as \"83 41\""},
        Refusal{"KeptLongerThanItsBytes",
                GOOD_SLOT "  - slot: 9\n    text: [{bytes: \"83 41\", length: 3}]\n    strokes: "
                          "[A]\n",
                "6:37: the length of a line is its number of characters, from 0 to its number of "
                "bytes (2)"},
        Refusal{"KeptWithoutLength",
                GOOD_SLOT "  - slot: 9\n    text: [{bytes: \"83 41\"}]\n    strokes: [A]\n",
                "6:12: a line kept as its bytes has no \"length\""},
        Refusal{"KeptLineBreak",
                GOOD_SLOT "  - slot: 9\n    text: [{bytes: \"61 0A 62\", length: 3}]\n    strokes: "
                          "[A]\n",
                "6:12: the KeyCode file, in the code page UTF-8, would not give these bytes back "
                "as one line: they hold a line break, part of a character, or a byte-order mark "
                "that would open the file"},
        Refusal{"UnknownEncoding",
                GOOD_SLOT "  - slot: 9\n    encoding: UTF-32\n    strokes: "
                          "[]\n",
                "6:15: \"UTF-32\" is no encoding; an encoding is code page, UTF-8 BOM, UTF-16LE "
                "BOM or UTF-16BE BOM"},
        Refusal{"OtherCodePage",
                "format: 1\ncodepage: CP932\nslots:\n  - slot: 9\n    text: [\"Shift+\u201D\"]\n"
                "    strokes: [LShift+2]\n",
                "5:12: this text was in the code page CP932 (\"codepage\" on line 2), but the "
                "code page here is UTF-8: start padprog-cli with PADPROG_CODEPAGE=CP932 to write "
                "it as it was, or set codepage to UTF-8 to write it in UTF-8"},
        Refusal{"AltCodeWithoutText", GOOD_SLOT "  - slot: 9\n    strokes: [LAlt+NumLock+KP9]\n",
                "6:15: \"LAlt+NumLock+KP9\" is a digit of an Alt code, whose text depends on the "
                "order of the clicks: give the slot's text"},
        Refusal{"NoEditorKeyWithoutText", GOOD_SLOT "  - slot: 9\n    strokes: [Return]\n",
                "6:15: no key of the editor sends \"Return\", so it has no text of its own: give "
                "the slot's text"},
        Refusal{"Alias", GOOD_SLOT "  - slot: 9\n    text: &t [a]\n    strokes: *t\n",
                "7:14: an alias (*name) is not taken here; write the value out in full"},
        Refusal{"DeepNesting", GOOD_SLOT "  - slot: [[[[[[[[[[9]]]]]]]]]]\n",
                "5:16: lists and mappings nest deeper here than the form of the file has them"},
        Refusal{"TwoDocuments", GOOD_SLOT "---\n" GOOD_SLOT,
                "5:1: the file holds a second document; it may hold one"}),
    [](const auto& info) { return std::string(info.param.name); });

// The code page of the document is that of the text it gives; the text of strokes alone is
// the editor's, written in the code page in use.
TEST_F(ExportImportTest, StrokesAloneImportWhateverCodePageTheDocumentNames) {
    ScopedCodePageSetting codePage("UTF-8");
    const QByteArray document = "format: 1\n"
                                "codepage: CP932\n"
                                "slots:\n"
                                "  - slot: 9\n"
                                "    strokes: [LShift+2]\n";
    const CliRun imported = import(document);
    EXPECT_EQ(imported.status, kExitOk) << imported.err.toStdString();
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyCode9.txt")), "Shift+\u201D\r\n");

    // Written again, the document gives its text in the code page the files are written in.
    const auto read = ReadMacroDocument(document);
    ASSERT_TRUE(std::holds_alternative<MacroDocument>(read));
    const QByteArray written = WriteMacroDocument(std::get<MacroDocument>(read));
    EXPECT_TRUE(written.contains("codepage: UTF-8\n")) << written.toStdString();
    EXPECT_TRUE(std::holds_alternative<MacroDocument>(ReadMacroDocument(written)));
}

TEST_F(ExportImportTest, ImportOfDashReadsStandardInput) {
    QBuffer input;
    input.setData("format: 1\nslots:\n  - slot: 8\n    strokes: [A]\n");
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    m_system.in = &input;
    const CliRun imported = run({"import", "-"});
    EXPECT_EQ(imported.status, kExitOk) << imported.err.toStdString();
    EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyCode8.txt")), "a\r\n");

    // A refusal names standard input as the file.
    input.close();
    input.setData("format: 2\nslots: []\n");
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const CliRun refused = run({"import", "-"});
    EXPECT_EQ(refused.status, kExitBadDocument);
    EXPECT_TRUE(refused.err.startsWith("padprog-cli import: standard input:1:9: format 2 is not "))
        << refused.err.toStdString();
}

TEST_F(ExportImportTest, AHugeFileIsRefusedUnread) {
    const CliRun refused = import(QByteArray(2 * 1024 * 1024, '#'));
    EXPECT_EQ(refused.status, kExitBadDocument);
    EXPECT_TRUE(refused.err.startsWith(QStringLiteral("padprog-cli import: %1:1:1: the file is "
                                                      "2097152 bytes long")
                                           .arg(importedFile())))
        << refused.err.toStdString();
}

// ---- Writing that fails part-way.

TEST_F(ExportImportTest, AFullDiskStopsTheImportAndSaysWhichSlotsWereWritten) {
    writeSlot(8, {"old"}, {"0,18"});
    writeSlot(9, {"old"}, {"0,18"});
    writeSlot(41, {"old"}, {"0,18"});
    // Slot 9's KeyCode file, 30 lines of 100 characters, does not fit where the others do.
    constexpr int kRoom = 2048;
    const QString longLine = "\"" + QString(100, u'x') + "\"";
    const QByteArray document = "format: 1\n"
                                "slots:\n"
                                "  - {slot: 8, strokes: [A]}\n"
                                "  - {slot: 9, strokes: [" +
                                repeated("A", 30).join(", ").toUtf8() + "], text: [" +
                                repeated(longLine, 30).join(", ").toUtf8() +
                                "]}\n"
                                "  - {slot: 41, strokes: [B]}\n";
    writeFileBytes(importedFile(), document);
    const auto before = slotFilesOf(m_dir.path());
    CliRun refused;
    {
        ScopedFileSizeLimit full(kRoom);
        refused = run({"import", importedFile()});
    }
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_EQ(refused.outLines(), QStringList{"slot 8 (MOD1 7/Home): written, \"a\" (1 stroke)"});
    const QStringList errors = refused.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 2) << refused.err.toStdString();
    EXPECT_TRUE(errors[0].startsWith("padprog-cli import: slot 9 could not be written: "))
        << errors[0].toStdString();
    EXPECT_EQ(errors[1], "padprog-cli import: written: slots 8; not written: slots 9, 41 (each "
                         "slot's files are either all old or all new)");
    auto expected = before;
    expected["KeyCode8.txt"] = "a\r\n";
    expected["KeyNum8.txt"] = "0,04\r\n";
    expected["LineBuf8.txt"] = "1\r\n";
    EXPECT_EQ(slotFilesOf(m_dir.path()), expected);
}

// Stands for the process ending at a step of the import: thrown from the file step hook.
struct Stopped {};

// Stopped at any step of writing, an import leaves each slot entirely old or entirely new once
// the slot folder is recovered, the slots before it new and marked as not yet on the keypad;
// importing again then gives every slot.
TEST_F(ExportImportTest, AnImportStoppedAtAnyStepLeavesEachSlotWholeAndMarked) {
    const AnsiString appPath = QFile::encodeName(m_dir.path()).toStdString();
    const std::map<int, std::array<QByteArray, 3>> oldFiles = {
        {8, {"old\r\n", "0,18\r\n", "3\r\n"}}, {41, {"old\r\n", "0,18\r\n", "3\r\n"}}};
    const std::map<int, std::array<QByteArray, 3>> newFiles = {
        {8, {"a\r\n", "0,04\r\n", "1\r\n"}}, {41, {"Shift+B\r\n", "2,05\r\n", "7\r\n"}}};
    writeFileBytes(importedFile(), "format: 1\n"
                                   "slots:\n"
                                   "  - {slot: 8, strokes: [A]}\n"
                                   "  - {slot: 41, strokes: [LShift+B]}\n");
    const auto filesOf = [&](int slot) {
        std::array<QByteArray, 3> files;
        for (std::size_t i = 0; i < kFileStems.size(); ++i) {
            files[i] = readFileBytes(
                m_dir.slotFile(QStringLiteral("%1%2.txt").arg(kFileStems[i]).arg(slot)));
        }
        return files;
    };
    int stopAt = 1;
    for (;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        for (const auto& [slot, files] : oldFiles) {
            m_dir.writeSlot(slot, files[0], files[1], files[2]);
            ConfirmSlot(appPath, slot);
        }
        bool stopped = false;
        {
            int steps = 0;
            const ScopedStepHook hook([&](std::string_view) {
                if (++steps == stopAt) {
                    throw Stopped{};
                }
            });
            try {
                run({"import", importedFile()});
            } catch (const Stopped&) {
                stopped = true;
            }
        }
        if (!stopped) {
            break;
        }
        RecoverSlotFolder(appPath);
        const bool eightNew = filesOf(8) == newFiles.at(8);
        const bool fortyOneNew = filesOf(41) == newFiles.at(41);
        EXPECT_TRUE(eightNew || filesOf(8) == oldFiles.at(8));
        EXPECT_TRUE(fortyOneNew || filesOf(41) == oldFiles.at(41));
        EXPECT_TRUE(eightNew || !fortyOneNew) << "slot 41 was written before slot 8";
        for (const auto& [slot, isNew] : {std::pair{8, eightNew}, std::pair{41, fortyOneNew}}) {
            if (isNew) {
                EXPECT_TRUE(UnconfirmedSlots(appPath).contains(slot)) << slot;
            }
        }

        const CliRun again = run({"import", importedFile()});
        EXPECT_EQ(again.status, kExitOk) << again.err.toStdString();
        EXPECT_EQ(filesOf(8), newFiles.at(8));
        EXPECT_EQ(filesOf(41), newFiles.at(41));
        EXPECT_EQ(UnconfirmedSlots(appPath), (QList<int>{8, 41}));
    }
    EXPECT_GT(stopAt, 4) << "the import took fewer steps than two saves";
}

} // namespace
