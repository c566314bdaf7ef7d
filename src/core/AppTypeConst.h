#pragma once
// The build constants. One build serves one language pair; the build code ("es510": source
// language e, target language s, version 510; the CMake setting QUORVEL_BUILD_CODE) names the
// pair and the version, and every name that depends on them is derived from it here.

#include <QString>

class AppTypeConst {
public:
    explicit AppTypeConst(const QString& buildCode = QStringLiteral(QUORVEL_BUILD_CODE));

    QString ApplicationName;     // "English-Spanish Dictionary"
    QString versionCheckingTag;  // "esdictionary"
    QString version;             // "510"
    QString originalLanguage;    // getLanguageName of letter 1
    QString translatedLanguage;  // getLanguageName of letter 2
    QString originalLanguageE;   // getLanguageNameE of letter 1 (the database's word fields)
    QString translatedLanguageE; // getLanguageNameE of letter 2
    QString DictTypeE;           // "English-Spanish" (names the data folder)

    // The text with its first "%a" replaced by the application name.
    QString addAppName(const QString& text) const;
    // Language names of the letters i, e, s, g (and p, for getLanguageNameE only), without
    // regard to case; "" for any other letter.
    static QString getLanguageName(const QString& letter);
    static QString getLanguageNameE(const QString& letter);
    // This build's section of the abbreviations text (AbbreviationsLabel): the content of the
    // first element named after the language pair followed by "e" (<ese>...</ese>), or "".
    QString getAbbreviations() const;
    // The same, taken from the given text.
    QString getAbbreviations(const QString& text) const;

private:
    QString pair_; // the build code's first two characters
};
