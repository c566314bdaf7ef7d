// Settings: the INI file beside the executable, another file, environment overrides.
#include "common/TestSupport.h"
#include "platform/Settings.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::Settings;

// Restores an environment variable when it goes.
class EnvGuard {
public:
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
    // was set is kept apart.
    explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)),
                                          old_(qgetenv(name)) {}
    ~EnvGuard()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(Settings, TheInstalledFileIsFoundFromTheTestFolder)
{
    // The guards come before the first change, so they hold the outer values and put them back
    // even if an assertion leaves the test early.
    EnvGuard settingsVar("QUORVEL_SETTINGS");
    EnvGuard keyVar("QUORVEL_KEY");
    qunsetenv("QUORVEL_SETTINGS");
    qunsetenv("QUORVEL_KEY");
    // An empty name drops any file set earlier. With the variable unset too, the installed file is
    // what remains.
    Settings::setFile({});
    // Canonical paths are compared, since one file can be reached through links or relative parts.
    EXPECT_EQ(QFileInfo(Settings::file()).canonicalFilePath(),
              QFileInfo(QStringLiteral(QUORVEL_BINARY_DIR "/quorvel.ini")).canonicalFilePath());
    // The installed defaults: a key of 25 characters, a host, a home page, no folder.
    EXPECT_EQ(Settings::Key().size(), 25);
    EXPECT_FALSE(Settings::UpdateHost().isEmpty());
    EXPECT_TRUE(Settings::HomePage().startsWith(QStringLiteral("http")));
    EXPECT_EQ(Settings::DictionaryFiles(), QString());
}

TEST(Settings, AnotherFileAndEnvironmentOverrides)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("other.ini");
    // The Key line has spaces around its value, the home page has a second "=" and a comma, and
    // [Other] repeats Key. The values must come back trimmed, whole and from [General].
    testsupport::writeFile(ini, "; a comment\n"
                                "[General]\n"
                                "Key = abc \n"
                                "UpdateHost=host.example\n"
                                "HomePage=http://a.example/x?y=1,2\n"
                                "DictionaryFiles=/data/Dictionary Files, old\n"
                                "[Other]\n"
                                "Key=not this one\n");
    EnvGuard settingsVar("QUORVEL_SETTINGS");
    EnvGuard hostVar("QUORVEL_UPDATE_HOST");
    EnvGuard keyVar("QUORVEL_KEY");
    qunsetenv("QUORVEL_KEY");
    qunsetenv("QUORVEL_UPDATE_HOST");

    qputenv("QUORVEL_SETTINGS", ini.toUtf8());
    EXPECT_EQ(Settings::file(), ini);
    EXPECT_EQ(Settings::Key(), QStringLiteral("abc"));
    EXPECT_EQ(Settings::HomePage(), QStringLiteral("http://a.example/x?y=1,2"));
    EXPECT_EQ(Settings::DictionaryFiles(), QStringLiteral("/data/Dictionary Files, old"));

    struct Case {
        QByteArray env;
        QString expected;
    };
    // An empty variable counts as not set, so the file's host is used.
    const Case cases[] = {{"override.example", QStringLiteral("override.example")},
                          {"", QStringLiteral("host.example")}};
    for (const Case& c : cases) {
        qputenv("QUORVEL_UPDATE_HOST", c.env);
        EXPECT_EQ(Settings::UpdateHost(), c.expected) << c.env.constData();
    }

    // setFile wins over the variable; a missing file gives empty values.
    Settings::setFile(dir.filePath("missing.ini"));
    EXPECT_EQ(Settings::Key(), QString());
    Settings::setFile({});
    // Clearing the name brings back the file that the variable gives, with no restart.
    EXPECT_EQ(Settings::Key(), QStringLiteral("abc"));
}

} // namespace
