/*
 * Number and text conversions, sleeping and path composition for the runtime layer, built on Qt
 * and the standard library. StrToInt is TryStrToInt with its nullopt turned into ConvertError; the
 * other functions stand alone.
 */
#include "platform/RunTime.h"

#include "platform/Errors.h"

#include <chrono>
#include <climits>
#include <thread>

QString IntToStr(long long value) {
    return QString::number(value);
}

std::optional<std::int32_t> TryStrToInt(QStringView text) {
    qsizetype pos = 0;
    // Only spaces are skipped; a tab, or any blank after the digits, makes the text invalid.
    while (pos < text.size() && text[pos] == u' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // Covers empty text, text of blanks only, and a lone sign.
    if (pos == text.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t ch = text[pos].unicode();
        if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (ch - u'0');
        // Capped at INT32_MAX + 1 so the sum cannot grow further and "-2147483648" still passes;
        // "2147483648" passes here and is refused below unless it is negative.
        if (value > static_cast<long long>(INT32_MAX) + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX || value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t StrToInt(QStringView text) {
    if (const std::optional<std::int32_t> value = TryStrToInt(text)) {
        return *value;
    }
    throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QString IntToHex(unsigned long long value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

void Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SleepAfterDoing(unsigned milliseconds, const std::function<void()>& work) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    work();
    // When `work` ran past the end time, this returns at once.
    std::this_thread::sleep_until(end);
}

FilePath FilePathOf(const AnsiString& appPath, std::string_view relative) {
    QByteArray path = QByteArray::fromStdString(appPath);
    QByteArray tail(relative.data(), static_cast<qsizetype>(relative.size()));
    // Only the relative tail is rewritten; backslashes inside appPath stay as they are.
    tail.replace('\\', '/');
    return FilePath(path + tail);
}
