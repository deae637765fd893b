/*
 * Converts between text and the bytes of the program's code page. The code page is chosen on first
 * use: the PADPROG_CODEPAGE setting when it is set, else the locale's character set. The choice,
 * its converters and any problem with the setting stay cached until reset, so a changed
 * environment takes effect only after reset. UTF-8 is handled here, other code pages go through
 * the AnsiCodecOs converters, and when none were found the text is treated as UTF-8.
 */
#include "platform/AnsiCodec.h"
#include "platform/AnsiCodecOs.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

namespace {

using AnsiCodec::CodePageConverters;
using AnsiCodec::KnownCodePagesHint;
using AnsiCodec::LocaleCodePageName;
using AnsiCodec::OpenCodePage;

constexpr char kUtf8[] = "UTF-8";
// For example, 10 code units reserve 10 × 2 + 8 = 28 bytes.
constexpr qsizetype kEncodeSlack = 8; // beyond two bytes a code unit, for longer sequences

constexpr char kCodePageSetting[] = "PADPROG_CODEPAGE";

bool namesUtf8(const QByteArray& name) {
    return name.compare(kUtf8, Qt::CaseInsensitive) == 0 ||
           name.compare("UTF8", Qt::CaseInsensitive) == 0;
}

struct CodePage {
    QByteArray name;
    bool isUtf8 = true;
    std::optional<QString> problem; // why the setting cannot be used
    // Looked up once with the code page rather than on every conversion; nullptr for UTF-8 and
    // for a locale character set that the system does not know (taken as UTF-8 then).
    const CodePageConverters* converters = nullptr;
};

// An unknown name falls back to UTF-8. It records a problem naming the setting and the known code
// pages, which settingProblem returns.
CodePage settingCodePage(const QByteArray& name) {
    if (namesUtf8(name)) {
        return CodePage{kUtf8, true, std::nullopt};
    }
    const CodePageConverters* converters = OpenCodePage(name);
    if (converters == nullptr) {
        return CodePage{kUtf8, true,
                        QStringLiteral("The code page \"%1\" that %2 names is not known on this "
                                       "system (%3).")
                            .arg(QString::fromLatin1(name), QLatin1String(kCodePageSetting),
                                 KnownCodePagesHint())};
    }
    return CodePage{name, false, std::nullopt, converters};
}

CodePage localeCodePage() {
    const QByteArray name = LocaleCodePageName();
    // The C/POSIX locale reports plain ASCII; it is taken as UTF-8.
    const bool isAscii = name == "ANSI_X3.4-1968" || name == "ASCII" || name.isEmpty();
    if (isAscii || namesUtf8(name)) {
        return CodePage{kUtf8, true, std::nullopt};
    }
    // A locale character set the system does not know keeps its name for codePageName. Its
    // converters are null, so decode and encode fall back to UTF-8.
    return CodePage{name, false, std::nullopt, OpenCodePage(name)};
}

std::optional<CodePage>& cachedCodePage() {
    static std::optional<CodePage> page;
    return page;
}

const CodePage& codePage() {
    auto& page = cachedCodePage();
    if (!page) {
        // Surrounding spaces are ignored, and a setting of only spaces counts as unset, which
        // chooses the locale.
        const QByteArray setting = qgetenv(kCodePageSetting).trimmed();
        page = setting.isEmpty() ? localeCodePage() : settingCodePage(setting);
    }
    return *page;
}

} // namespace

namespace AnsiCodec {

QByteArray codePageName() {
    return codePage().name;
}

std::optional<QString> settingProblem() {
    return codePage().problem;
}

// Drops the cached choice, so the next call reads the setting and the locale again.
void reset() {
    cachedCodePage().reset();
}

QString decode(QByteArrayView bytes) {
    const CodePage& page = codePage();
    if (page.isUtf8 || page.converters == nullptr) {
        return QString::fromUtf8(bytes);
    }
    return DecodeWith(*page.converters, bytes);
}

QByteArray encode(QStringView text) {
    const CodePage& page = codePage();
    if (page.isUtf8) {
        if (text.isValidUtf16()) {
            return text.toUtf8();
        }
        // Lone surrogates cannot be encoded: they become '?' like any unencodable character.
        QString cleaned = text.toString();
        // A high surrogate followed by a low one is a valid pair, and the loop steps over both.
        // Any other surrogate, such as a low one alone or a high one at the end, is replaced.
        for (qsizetype i = 0; i < cleaned.size(); ++i) {
            const QChar ch = cleaned[i];
            if (ch.isHighSurrogate() && i + 1 < cleaned.size() && cleaned[i + 1].isLowSurrogate()) {
                ++i;
            } else if (ch.isSurrogate()) {
                cleaned[i] = QLatin1Char(kUnencodable);
            }
        }
        return cleaned.toUtf8();
    }
    if (page.converters == nullptr) {
        return text.toUtf8();
    }
    QByteArray bytes;
    bytes.reserve(text.size() * 2 + kEncodeSlack);
    EncodeWith(*page.converters, text, bytes);
    return bytes;
}

void encode(QStringView text, QByteArray& into) {
    into.resize(0); // keeps its memory
    const CodePage& page = codePage();
    if (page.isUtf8 && text.isValidUtf16()) {
        QStringEncoder encoder(QStringConverter::Utf8);
        // requiredSpace gives an upper bound. The array is then cut to the bytes actually written,
        // measured from the end pointer that appendToBuffer returns.
        into.resize(encoder.requiredSpace(text.size()));
        into.truncate(encoder.appendToBuffer(into.data(), text) - into.constData());
        return;
    }
    if (!page.isUtf8 && page.converters != nullptr) {
        EncodeWith(*page.converters, text, into);
        return;
    }
    // The remaining cases are UTF-8 with lone surrogates, or an unknown locale set. They take the
    // copying encode, whose result replaces the buffer.
    into = encode(text);
}

} // namespace AnsiCodec
