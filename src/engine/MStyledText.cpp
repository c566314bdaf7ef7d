/*
 * Maps font names to family numbers and back through the platform's font functions.
 */
#include "MStyledText.h"

#include "platform/FontNumbers.h"

std::int16_t MStyledText::GetFontFamilyID(const QString& fontName)
{
    return platform::GetFNum(fontName);
}

QString MStyledText::GetFontName(std::int16_t familyID)
{
    return platform::fontFamilyName(familyID);
}
