#include "platform/AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <optional>

namespace {

constexpr char kUtf8[] = "UTF-8";
constexpr char kIconvWide[] = "UTF-16LE";
constexpr char16_t kReplacement = u'\uFFFD';
constexpr char kUnencodable = '?';

constexpr char kCodePageSetting[] = "PADPROG_CODEPAGE";

struct CodePage {
    QByteArray name;
    bool isUtf8 = true;
    std::optional<QString> problem; // why the setting cannot be used
};

bool namesUtf8(const QByteArray& name) {
    return name.compare(kUtf8, Qt::CaseInsensitive) == 0 ||
           name.compare("UTF8", Qt::CaseInsensitive) == 0;
}

bool iconvKnows(const QByteArray& name) {
    for (const auto& [to, from] :
         {std::pair{kIconvWide, name.constData()}, std::pair{name.constData(), kIconvWide}}) {
        const iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return false;
        }
        iconv_close(cd);
    }
    return true;
}

CodePage settingCodePage(const QByteArray& name) {
    if (namesUtf8(name)) {
        return CodePage{kUtf8, true, std::nullopt};
    }
    if (!iconvKnows(name)) {
        return CodePage{kUtf8, true,
                        QStringLiteral("The code page \"%1\" that %2 names is not known on this "
                                       "system (\"iconv --list\" lists the known ones).")
                            .arg(QString::fromLatin1(name), QLatin1String(kCodePageSetting))};
    }
    return CodePage{name, false, std::nullopt};
}

CodePage localeCodePage() {
    const QByteArray name = nl_langinfo(CODESET);
    // The C/POSIX locale reports plain ASCII; it is taken as UTF-8.
    const bool isAscii = name == "ANSI_X3.4-1968" || name == "ASCII" || name.isEmpty();
    if (isAscii || namesUtf8(name)) {
        return CodePage{kUtf8, true, std::nullopt};
    }
    return CodePage{name, false, std::nullopt};
}

std::optional<CodePage>& cachedCodePage() {
    static std::optional<CodePage> page;
    return page;
}

const CodePage& codePage() {
    auto& page = cachedCodePage();
    if (!page) {
        const QByteArray setting = qgetenv(kCodePageSetting).trimmed();
        page = setting.isEmpty() ? localeCodePage() : settingCodePage(setting);
    }
    return *page;
}

// Runs iconv over the whole input; on a sequence it cannot convert it calls `onInvalid`, which
// writes a replacement and says how many input bytes to skip.
template <typename OnInvalid>
QByteArray convert(iconv_t cd, QByteArrayView input, OnInvalid onInvalid) {
    QByteArray output;
    output.reserve(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[512];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<qsizetype>(out - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL (a truncated sequence at the end).
        const size_t skip = onInvalid(output, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    output.append(buffer, static_cast<qsizetype>(out - buffer));
    return output;
}

} // namespace

namespace AnsiCodec {

QByteArray codePageName() {
    return codePage().name;
}

std::optional<QString> settingProblem() {
    return codePage().problem;
}

void reset() {
    cachedCodePage().reset();
}

QString decode(QByteArrayView bytes) {
    const CodePage& page = codePage();
    if (page.isUtf8) {
        return QString::fromUtf8(bytes);
    }
    iconv_t cd = iconv_open(kIconvWide, page.name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return QString::fromUtf8(bytes);
    }
    const QByteArray wide = convert(cd, bytes, [](QByteArray& out, size_t) -> size_t {
        out.append(static_cast<char>(kReplacement & 0xFF));
        out.append(static_cast<char>(kReplacement >> 8));
        return 1;
    });
    iconv_close(cd);
    return QString(reinterpret_cast<const QChar*>(wide.constData()), wide.size() / 2);
}

QByteArray encode(QStringView text) {
    const CodePage& page = codePage();
    if (page.isUtf8) {
        // Lone surrogates cannot be encoded: they become '?' like any unencodable character.
        QString cleaned = text.toString();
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
    iconv_t cd = iconv_open(page.name.constData(), kIconvWide);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return text.toUtf8();
    }
    const QByteArrayView wide(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QByteArray bytes = convert(cd, wide, [&](QByteArray& out, size_t left) -> size_t {
        out.append(kUnencodable);
        // Skip one character: a surrogate pair is two code units.
        const auto* unit = reinterpret_cast<const char16_t*>(wide.data() + wide.size() - left);
        return QChar::isHighSurrogate(*unit) && left >= 4 ? 4 : 2;
    });
    iconv_close(cd);
    return bytes;
}

} // namespace AnsiCodec
