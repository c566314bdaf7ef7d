#pragma once
// The styled-text helpers of the style table.

#include <QString>
#include <cstdint>

namespace MStyledText {

// The font family number of a font name, as the style table stores it.
std::int16_t GetFontFamilyID(const QString& fontName);

// The font name of a family number read from a style table; empty when the number is unknown.
QString GetFontName(std::int16_t familyID);

} // namespace MStyledText
