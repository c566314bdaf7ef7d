/*
 * Cuts the build code by position and derives the names from the pieces. The constructor's order
 * matters: the language names must be filled before DictTypeE and ApplicationName are joined from
 * them. The abbreviation lookup later reuses the stored pair to choose its section.
 */
#include "AppTypeConst.h"

#include "AbbreviationsLabel.h"
#include "Globals.h"

#include "platform/RegEx.h"

AppTypeConst::AppTypeConst(const QString& buildCode) : pair_(buildCode.left(2))
{
    version = buildCode.mid(2);
    versionCheckingTag = pair_ + "dictionary";
    originalLanguage = getLanguageName(buildCode.mid(0, 1));
    originalLanguageE = getLanguageNameE(buildCode.mid(0, 1));
    translatedLanguage = getLanguageName(buildCode.mid(1, 1));
    translatedLanguageE = getLanguageNameE(buildCode.mid(1, 1));
    DictTypeE = originalLanguageE + "-" + translatedLanguageE;
    ApplicationName = Globals::FormatString("%l Dictionary", "l", originalLanguage + "-" + translatedLanguage);
}

QString AppTypeConst::addAppName(const QString& text) const
{
    return Globals::FormatString(text, "a", ApplicationName);
}

QString AppTypeConst::getLanguageName(const QString& letter)
{
    const QString l = letter.toLower();
    if (l == "i")
        return "Italian";
    if (l == "e")
        return "English";
    if (l == "s")
        return "Spanish";
    if (l == "g")
        return "German";
    return {};
}

QString AppTypeConst::getLanguageNameE(const QString& letter)
{
    // Only this variant knows "p": a code starting "ep" gives translatedLanguageE "Portuguese" but
    // leaves translatedLanguage empty.
    return letter.compare("p", Qt::CaseInsensitive) == 0 ? QString("Portuguese") : getLanguageName(letter);
}

QString AppTypeConst::getAbbreviations() const
{
    return getAbbreviations(AbbreviationsLabel());
}

QString AppTypeConst::getAbbreviations(const QString& text) const
{
    const QString tag = pair_ + QString("English").left(1).toLower();
    RegEx re;
    // The content may not contain "<", so an element that is empty or has nested markup does not
    // match and is passed over.
    re.SearchPattern = "<" + tag + ">([^<]+)</" + tag + ">";
    const auto match = re.Search(text);
    return match ? match->SubExpressionString(1) : QString();
}
