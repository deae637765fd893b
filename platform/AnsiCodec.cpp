#include "platform/AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <map>
#include <mutex>
#include <optional>

namespace {

constexpr char kUtf8[] = "UTF-8";
constexpr char kIconvWide[] = "UTF-16LE";
constexpr char16_t kReplacement = u'\uFFFD';
constexpr char kUnencodable = '?';
constexpr qsizetype kEncodeSlack = 8; // beyond two bytes a code unit, for longer sequences

constexpr char kCodePageSetting[] = "PADPROG_CODEPAGE";

bool namesUtf8(const QByteArray& name) {
    return name.compare(kUtf8, Qt::CaseInsensitive) == 0 ||
           name.compare("UTF8", Qt::CaseInsensitive) == 0;
}

const iconv_t kNotOpened = reinterpret_cast<iconv_t>(-1);

// The two conversions of one code page, opened once for the run: opening one loads iconv's
// module for the code page, which costs far more than a slot file's conversion. They are
// closed when the run ends, so that a leak check at exit (the sanitizers, fuzzing) finds
// nothing of them.
struct Converters {
    iconv_t toWide;
    iconv_t fromWide;

    Converters(iconv_t toWideOpened, iconv_t fromWideOpened)
        : toWide(toWideOpened), fromWide(fromWideOpened) {}
    ~Converters() {
        for (const iconv_t cd : {toWide, fromWide}) {
            if (cd != kNotOpened) {
                iconv_close(cd);
            }
        }
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    bool opened() const { return toWide != kNotOpened && fromWide != kNotOpened; }
};

std::mutex& convertersMutex() {
    static std::mutex mutex;
    return mutex;
}

// The conversions of `name`, or nullptr when iconv does not know it. Call with
// convertersMutex() held; the conversions are used under it too, as they keep state. They stay
// open, at the same address, for the rest of the run.
const Converters* convertersOf(const QByteArray& name) {
    static std::map<QByteArray, Converters> opened;
    auto found = opened.find(name);
    if (found == opened.end()) {
        found = opened
                    .try_emplace(name, iconv_open(kIconvWide, name.constData()),
                                 iconv_open(name.constData(), kIconvWide))
                    .first;
    }
    return found->second.opened() ? &found->second : nullptr;
}

const Converters* openConverters(const QByteArray& name) {
    const std::lock_guard lock(convertersMutex());
    return convertersOf(name);
}

struct CodePage {
    QByteArray name;
    bool isUtf8 = true;
    std::optional<QString> problem; // why the setting cannot be used
    // Looked up once with the code page rather than on every conversion; nullptr for UTF-8 and
    // for a locale character set that iconv does not know (taken as UTF-8 then).
    const Converters* converters = nullptr;
};

CodePage settingCodePage(const QByteArray& name) {
    if (namesUtf8(name)) {
        return CodePage{kUtf8, true, std::nullopt};
    }
    const Converters* converters = openConverters(name);
    if (converters == nullptr) {
        return CodePage{kUtf8, true,
                        QStringLiteral("The code page \"%1\" that %2 names is not known on this "
                                       "system (\"iconv --list\" lists the known ones).")
                            .arg(QString::fromLatin1(name), QLatin1String(kCodePageSetting))};
    }
    return CodePage{name, false, std::nullopt, converters};
}

CodePage localeCodePage() {
    const QByteArray name = nl_langinfo(CODESET);
    // The C/POSIX locale reports plain ASCII; it is taken as UTF-8.
    const bool isAscii = name == "ANSI_X3.4-1968" || name == "ASCII" || name.isEmpty();
    if (isAscii || namesUtf8(name)) {
        return CodePage{kUtf8, true, std::nullopt};
    }
    return CodePage{name, false, std::nullopt, openConverters(name)};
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

void appendOutput(QByteArray& output, const char* bytes, size_t size) {
    output.append(bytes, static_cast<qsizetype>(size));
}

// iconv writes whole UTF-16LE code units, the form QString holds on this little-endian platform.
void appendOutput(QString& output, const char* bytes, size_t size) {
    output.append(reinterpret_cast<const QChar*>(bytes), static_cast<qsizetype>(size / 2));
}

// Runs iconv over the whole input, appending to `output` (a QByteArray or QString); on a
// sequence it cannot convert it calls `onInvalid`, which writes a replacement and says how many
// input bytes to skip.
template <typename Output, typename OnInvalid>
void convert(iconv_t cd, QByteArrayView input, Output& output, OnInvalid onInvalid) {
    char* in = const_cast<char*>(input.data());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[512];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        appendOutput(output, buffer, static_cast<size_t>(out - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL (a truncated sequence at the end).
        const size_t skip = onInvalid(output, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Also leaves the conversion in its initial state for the next one.
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    appendOutput(output, buffer, static_cast<size_t>(out - buffer));
}

// Appends the code page's bytes for `text` to `output`, through `converters`.
void encodeWith(const Converters& converters, QStringView text, QByteArray& output) {
    const QByteArrayView wide(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    convert(converters.fromWide, wide, output, [&](QByteArray& out, size_t left) -> size_t {
        out.append(kUnencodable);
        // Skip one character: a surrogate pair is two code units.
        const auto* unit = reinterpret_cast<const char16_t*>(wide.data() + wide.size() - left);
        return QChar::isHighSurrogate(*unit) && left >= 4 ? 4 : 2;
    });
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
    if (page.isUtf8 || page.converters == nullptr) {
        return QString::fromUtf8(bytes);
    }
    const std::lock_guard lock(convertersMutex());
    QString text;
    text.reserve(bytes.size()); // a byte gives at most one code unit
    convert(page.converters->toWide, bytes, text, [](QString& out, size_t) -> size_t {
        out.append(QChar(kReplacement));
        return 1;
    });
    return text;
}

QByteArray encode(QStringView text) {
    const CodePage& page = codePage();
    if (page.isUtf8) {
        if (text.isValidUtf16()) {
            return text.toUtf8();
        }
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
    if (page.converters == nullptr) {
        return text.toUtf8();
    }
    const std::lock_guard lock(convertersMutex());
    QByteArray bytes;
    bytes.reserve(text.size() * 2 + kEncodeSlack);
    encodeWith(*page.converters, text, bytes);
    return bytes;
}

void encode(QStringView text, QByteArray& into) {
    into.resize(0); // keeps its memory
    const CodePage& page = codePage();
    if (page.isUtf8 && text.isValidUtf16()) {
        QStringEncoder encoder(QStringConverter::Utf8);
        into.resize(encoder.requiredSpace(text.size()));
        into.truncate(encoder.appendToBuffer(into.data(), text) - into.constData());
        return;
    }
    if (!page.isUtf8 && page.converters != nullptr) {
        const std::lock_guard lock(convertersMutex());
        encodeWith(*page.converters, text, into);
        return;
    }
    into = encode(text);
}

} // namespace AnsiCodec
