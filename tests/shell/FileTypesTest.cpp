// The application's file types: the four of the start-up, known by extension without regard to
// case.
#include "platform/FileTypes.h"
#include "shell/App.h"

#include <gtest/gtest.h>

// Fills the process-wide type table through the application's own registration and compares it
// with literal strings, so order, spelling and count are all pinned.
TEST(FileTypesTest, TheStartUpRegistersFourTypesInOrder)
{
    // The table is static and outlives a test, so it is emptied first; types left there by another
    // test would change the order and the count.
    FileTypes::clear();
    App::registerFileTypes();
    QStringList names;
    for (const FileType& type : FileTypes::all())
        names << type.Name + " " + type.MacCreator + " " + type.MacType + " " + type.Extensions;
    // Empty fields keep their separating space: "virtualvolume/data  bina " has two spaces for its
    // empty creator and a trailing one for its empty extensions.
    EXPECT_EQ(names, QStringList({"application/prefs DA1v pref .prefs;.pref;.inf",
                                  "virtualvolume/data  bina ",
                                  "Dictionary/StartupData DA1v stdt ",
                                  "text/tab-separated-values ???? TEXT .tsv"}));
    // Registering again replaces, it does not add.
    App::registerFileTypes();
    EXPECT_EQ(FileTypes::all().size(), 4);
}

TEST(FileTypesTest, AFilesTypeIsKnownByItsExtension)
{
    FileTypes::clear();
    App::registerFileTypes();
    struct Case {
        const char* file;
        const char* type; // "" for none
    };
    const Case cases[] = {
        {"Main Dictionary.tsv", "text/tab-separated-values"},
        {"/some/folder/Phrase Book.TSV", "text/tab-separated-values"},
        {"Settings.Prefs", "application/prefs"},
        {"old.inf", "application/prefs"},
        {"Preferences", ""},
        {"notes.tsv.txt", ""},
        {".tsv", ""},
    };
    for (const Case& c : cases) {
        const FileType* type = FileTypes::forFile(c.file);
        // An unknown type gives a null QString, which Qt compares equal to the empty string of the
        // "" cases.
        EXPECT_EQ(type ? type->Name : QString(), QString(c.type)) << c.file;
    }
    EXPECT_TRUE(FileTypes::isOfType("a.TsV", "TEXT/Tab-Separated-Values"));
    EXPECT_FALSE(FileTypes::isOfType("a.tsv", "application/prefs"));
    EXPECT_EQ(FileTypes::byName("dictionary/startupdata")->MacType, "stdt");
}
