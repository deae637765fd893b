#include "platform/AnsiCodecOs.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <map>
#include <mutex>

namespace {

constexpr char kIconvWide[] = "UTF-16LE";
constexpr char16_t kReplacement = u'\uFFFD';

const iconv_t kNotOpened = reinterpret_cast<iconv_t>(-1);

} // namespace

// The two conversions of one code page, opened once for the run: opening one loads iconv's
// module for the code page, which costs far more than a slot file's conversion. They are
// closed when the run ends, so that a leak check at exit (the sanitizers, fuzzing) finds
// nothing of them.
struct AnsiCodec::CodePageConverters {
    iconv_t toWide;
    iconv_t fromWide;

    CodePageConverters(iconv_t toWideOpened, iconv_t fromWideOpened)
        : toWide(toWideOpened), fromWide(fromWideOpened) {}
    ~CodePageConverters() {
        for (const iconv_t cd : {toWide, fromWide}) {
            if (cd != kNotOpened) {
                iconv_close(cd);
            }
        }
    }
    CodePageConverters(const CodePageConverters&) = delete;
    CodePageConverters& operator=(const CodePageConverters&) = delete;

    bool opened() const { return toWide != kNotOpened && fromWide != kNotOpened; }
};

namespace {

using AnsiCodec::CodePageConverters;

std::mutex& convertersMutex() {
    static std::mutex mutex;
    return mutex;
}

// The conversions of `name`, or nullptr when iconv does not know it. Call with
// convertersMutex() held; the conversions are used under it too, as they keep state. They stay
// open, at the same address, for the rest of the run.
const CodePageConverters* convertersOf(const QByteArray& name) {
    static std::map<QByteArray, CodePageConverters> opened;
    auto found = opened.find(name);
    if (found == opened.end()) {
        found = opened
                    .try_emplace(name, iconv_open(kIconvWide, name.constData()),
                                 iconv_open(name.constData(), kIconvWide))
                    .first;
    }
    return found->second.opened() ? &found->second : nullptr;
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
void encodeWith(const CodePageConverters& converters, QStringView text, QByteArray& output) {
    const QByteArrayView wide(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    convert(converters.fromWide, wide, output, [&](QByteArray& out, size_t left) -> size_t {
        out.append(AnsiCodec::kUnencodable);
        // Skip one character: a surrogate pair is two code units.
        const auto* unit = reinterpret_cast<const char16_t*>(wide.data() + wide.size() - left);
        return QChar::isHighSurrogate(*unit) && left >= 4 ? 4 : 2;
    });
}

} // namespace

namespace AnsiCodec {

const CodePageConverters* OpenCodePage(const QByteArray& name) {
    const std::lock_guard lock(convertersMutex());
    return convertersOf(name);
}

QString DecodeWith(const CodePageConverters& converters, QByteArrayView bytes) {
    const std::lock_guard lock(convertersMutex());
    QString text;
    text.reserve(bytes.size()); // a byte gives at most one code unit
    convert(converters.toWide, bytes, text, [](QString& out, size_t) -> size_t {
        out.append(QChar(kReplacement));
        return 1;
    });
    return text;
}

void EncodeWith(const CodePageConverters& converters, QStringView text, QByteArray& output) {
    const std::lock_guard lock(convertersMutex());
    encodeWith(converters, text, output);
}

QString KnownCodePagesHint() {
    return QStringLiteral("\"iconv --list\" lists the known ones");
}

QByteArray LocaleCodePageName() {
    return nl_langinfo(CODESET);
}

} // namespace AnsiCodec
