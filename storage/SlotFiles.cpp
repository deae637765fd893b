#include "storage/SlotFiles.h"

namespace {

const char* stemOf(SlotFile file) {
    switch (file) {
    case SlotFile::KeyCode:
        return "\\log\\KeyCode";
    case SlotFile::KeyNum:
        return "\\log\\KeyNum";
    case SlotFile::LineBuf:
        return "\\log\\LineBuf";
    }
    return "";
}

QString filePath(const AnsiString& appPath, SlotFile file, int slot) {
    return FilePathOf(SlotFilePath(appPath, file, slot));
}

} // namespace

AnsiString SlotFilePath(const AnsiString& appPath, SlotFile file, int slot) {
    return appPath + stemOf(file) + std::to_string(slot) + ".txt";
}

void ReadSlot(const AnsiString& appPath, int slot, TStrings& keyNum, TStrings& keyCode,
              TStrings& lineBuf) {
    keyNum.LoadFromFile(filePath(appPath, SlotFile::KeyNum, slot));
    keyCode.LoadFromFile(filePath(appPath, SlotFile::KeyCode, slot));
    lineBuf.LoadFromFile(filePath(appPath, SlotFile::LineBuf, slot));
}

bool TestSlot(const AnsiString& appPath, int slot, TStrings& scratch) {
    scratch.LoadFromFile(filePath(appPath, SlotFile::KeyCode, slot));
    return scratch.Count() > 0;
}

void WriteSlotStrokes(const AnsiString& appPath, int slot, const TStrings& keyCode,
                      const TStrings& keyNum) {
    keyCode.SaveToFile(filePath(appPath, SlotFile::KeyCode, slot));
    keyNum.SaveToFile(filePath(appPath, SlotFile::KeyNum, slot));
}

void WriteLineBuf(const AnsiString& appPath, int slot, const TStrings& lineBuf) {
    lineBuf.SaveToFile(filePath(appPath, SlotFile::LineBuf, slot));
}
