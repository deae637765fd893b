#pragma once

#include <QString>
#include <string_view>

// The tables hold their texts as UTF-8 views; the windows work on QString.
inline QString fromUtf8View(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
