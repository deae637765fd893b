#include "platform/AnsiCodecOs.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>

// A Windows code page: the conversions are the system's, which keep no state between calls.
struct AnsiCodec::CodePageConverters {
    UINT codePage = 0;
    UINT maxCharBytes = 1; // the longest sequence of bytes one character takes
};

namespace {

using AnsiCodec::CodePageConverters;

constexpr wchar_t kReplacement = L'\xFFFD';
constexpr char kUtf8Name[] = "UTF-8";
constexpr char kCodePagePrefix[] = "CP";

// The code page a name gives: "932", "CP932" (as the other systems name Windows' code pages).
UINT codePageNumber(const QByteArray& name) {
    QByteArray digits = name.trimmed();
    if (digits.size() > 2 && digits.first(2).compare(kCodePagePrefix, Qt::CaseInsensitive) == 0) {
        digits = digits.sliced(2);
    }
    bool number = false;
    const uint value = digits.toUInt(&number);
    return number ? value : 0;
}

// MultiByteToWideChar of `bytes` taking only valid sequences; false when one is not. Code pages
// that refuse the check (some ISO 2022 ones) convert without it.
bool decodeStrict(UINT codePage, const char* bytes, int size, std::wstring& into) {
    DWORD flags = MB_ERR_INVALID_CHARS;
    int length = MultiByteToWideChar(codePage, flags, bytes, size, nullptr, 0);
    if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
        length = MultiByteToWideChar(codePage, flags, bytes, size, nullptr, 0);
    }
    if (length == 0) {
        return false;
    }
    const std::size_t start = into.size();
    into.resize(start + static_cast<std::size_t>(length));
    MultiByteToWideChar(codePage, flags, bytes, size, into.data() + start, length);
    return true;
}

} // namespace

namespace AnsiCodec {

const CodePageConverters* OpenCodePage(const QByteArray& name) {
    static std::mutex mutex;
    static std::map<UINT, CodePageConverters> opened;
    const UINT codePage = codePageNumber(name);
    CPINFO info{};
    if (codePage == 0 || !IsValidCodePage(codePage) || !GetCPInfo(codePage, &info)) {
        return nullptr;
    }
    const std::lock_guard lock(mutex);
    return &opened.try_emplace(codePage, CodePageConverters{codePage, info.MaxCharSize})
                .first->second;
}

QString DecodeWith(const CodePageConverters& converters, QByteArrayView bytes) {
    std::wstring wide;
    if (bytes.isEmpty() ||
        decodeStrict(converters.codePage, bytes.data(), static_cast<int>(bytes.size()), wide)) {
        return QString::fromStdWString(wide);
    }
    // Character by character: the shortest sequence that decodes, else one byte that does not.
    wide.clear();
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype longest = std::min<qsizetype>(converters.maxCharBytes, bytes.size() - at);
        qsizetype taken = 0;
        for (qsizetype length = 1; length <= longest && taken == 0; ++length) {
            if (decodeStrict(converters.codePage, bytes.data() + at, static_cast<int>(length),
                             wide)) {
                taken = length;
            }
        }
        if (taken == 0) {
            wide.push_back(kReplacement);
            taken = 1;
        }
        at += taken;
    }
    return QString::fromStdWString(wide);
}

void EncodeWith(const CodePageConverters& converters, QStringView text, QByteArray& output) {
    if (text.isEmpty()) {
        return;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size = static_cast<int>(text.size());
    // No "best fit" (é as e): what the code page lacks is written as kUnencodable. UTF-8 and a
    // few others take neither the flag nor a replacement of the caller's.
    constexpr char kDefault[] = {kUnencodable, '\0'};
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char* replacement = kDefault;
    int length = WideCharToMultiByte(converters.codePage, flags, wide, size, nullptr, 0,
                                     replacement, nullptr);
    if (length == 0) {
        flags = 0;
        replacement = nullptr;
        length = WideCharToMultiByte(converters.codePage, flags, wide, size, nullptr, 0,
                                     replacement, nullptr);
    }
    const qsizetype start = output.size();
    output.resize(start + length);
    WideCharToMultiByte(converters.codePage, flags, wide, size, output.data() + start, length,
                        replacement, nullptr);
}

QString KnownCodePagesHint() {
    return QStringLiteral("it takes a Windows code page number, as 932 or CP932");
}

// The ANSI code page, which Windows calls the system's default encoding for 8-bit text.
QByteArray LocaleCodePageName() {
    const UINT codePage = GetACP();
    return codePage == CP_UTF8 ? QByteArray(kUtf8Name)
                               : kCodePagePrefix + QByteArray::number(codePage);
}

} // namespace AnsiCodec
