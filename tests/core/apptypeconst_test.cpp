// The build constants and the abbreviations text.
#include "core/AbbreviationsLabel.h"
#include "core/AppTypeConst.h"

#include <QtCore/qresource.h>
#include <gtest/gtest.h>

// Qt's resource compiler generates both functions in the global namespace. Declared inside the
// anonymous namespace below, they would name other functions and the program would not link.
int qCleanupResources_resources();
int qInitResources_resources();

namespace {

TEST(AppTypeConstTest, ThisBuild)
{
    const AppTypeConst app;
    EXPECT_EQ(app.version, "510");
    EXPECT_EQ(app.versionCheckingTag, "esdictionary");
    EXPECT_EQ(app.originalLanguage, "English");
    EXPECT_EQ(app.translatedLanguage, "Spanish");
    EXPECT_EQ(app.originalLanguageE, "English");
    EXPECT_EQ(app.translatedLanguageE, "Spanish");
    EXPECT_EQ(app.DictTypeE, "English-Spanish");
    EXPECT_EQ(app.ApplicationName, "English-Spanish Dictionary");
    EXPECT_EQ(app.addAppName("About %a"), "About English-Spanish Dictionary");
    EXPECT_EQ(app.addAppName("%a Preferences %a"), "English-Spanish Dictionary Preferences %a");
    EXPECT_EQ(app.addAppName("no placeholder"), "no placeholder");
}

TEST(AppTypeConstTest, OtherBuildCodes)
{
    // The first two letters of the code choose the languages and the rest is the version: "ig400"
    // gives Italian, German and 400, and the tag is the letters plus "dictionary".
    const AppTypeConst ig("ig400");
    EXPECT_EQ(ig.ApplicationName, "Italian-German Dictionary");
    EXPECT_EQ(ig.versionCheckingTag, "igdictionary");
    EXPECT_EQ(ig.version, "400");
    // Capital letters are accepted too. ApplicationName is built from the plain language names and
    // DictTypeE from the E names, so they differ here.
    const AppTypeConst ep("EP6");
    EXPECT_EQ(ep.ApplicationName, "English- Dictionary"); // Portuguese has only a field language
    EXPECT_EQ(ep.DictTypeE, "English-Portuguese");
}

TEST(AppTypeConstTest, LanguageLetters)
{
    // Letter, plain name, E name. An unknown or empty letter gives an empty text from both
    // functions.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"i", "Italian", "Italian"}, {"e", "English", "English"}, {"E", "English", "English"},
        {"s", "Spanish", "Spanish"}, {"g", "German", "German"},   {"p", "", "Portuguese"},
        {"P", "", "Portuguese"},     {"x", "", ""},               {"", "", ""},
    };
    for (const auto& [letter, name, nameE] : cases) {
        EXPECT_EQ(AppTypeConst::getLanguageName(letter), QString(name)) << letter;
        EXPECT_EQ(AppTypeConst::getLanguageNameE(letter), QString(nameE)) << letter;
    }
}

TEST(AppTypeConstTest, AbbreviationsSection)
{
    const AppTypeConst app;
    const QString mine = app.getAbbreviations(); // from the resource, after the Italian build's section
    EXPECT_TRUE(mine.startsWith("adj.\tadjective\r")) << mine.toStdString();
    EXPECT_FALSE(mine.contains('<'));

    struct Case {
        const char* text;
        const char* section;
    };
    // This build reads the "ese" section. The first one wins even if it is empty, and a '<' inside
    // the section, as in "a<b", leaves nothing to find.
    const std::vector<Case> cases = {
        {"<eie>it</eie><ese>one\rtwo</ese>", "one\rtwo"},
        {"<ese>first</ese><ese>second</ese>", "first"},
        {"<eie>only Italian</eie>", ""},
        {"<ese></ese><ese>second</ese>", "second"},
        {"<ese>a<b</ese>", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app.getAbbreviations(c.text), QString(c.section)) << c.text;
    EXPECT_EQ(AppTypeConst("ig510").getAbbreviations(), "");
}

TEST(AppTypeConstTest, AbbreviationsTextIsReadOnce)
{
    const QString first = AbbreviationsLabel();
    // Two empty texts would also be equal, so the comparison below proves something only if the
    // first reading gave a text.
    ASSERT_FALSE(first.isEmpty());
    qCleanupResources_resources(); // the resource is gone: the kept text still comes back
    EXPECT_EQ(AbbreviationsLabel(), first);
    // Registered again for the tests that run later in the same process.
    qInitResources_resources();
}

} // namespace
