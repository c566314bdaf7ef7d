/*
 * Looks up named settings, in the environment first and then in the INI file. When the environment
 * gives nothing, value() gets the path from file() and reads the file anew, so an edited file or a
 * new setFile path takes effect at the next lookup. A caller cannot tell a file that does not open
 * from a missing key: both give a null string.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

const QString FileName = QStringLiteral("quorvel.ini");

QString& chosenFile()
{
    static QString path;
    return path;
}

// The value of name in the INI text, or a null string.
QString iniValue(const QByteArray& text, const QString& name)
{
    bool inGeneral = true;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also takes off the CR of a CRLF line end.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGeneral = line.compare(QStringLiteral("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // The first matching line wins, and names are compared with case. Only the first '='
        // splits, so "Key=a=b" gives "a=b".
        if (inGeneral && eq > 0 && line.left(eq).trimmed() == name)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

QString Settings::file()
{
    if (!chosenFile().isEmpty())
        return chosenFile();
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString beside = dir.filePath(FileName);
    if (QFileInfo::exists(beside))
        return beside;
    // With no file in either place the path beside the executable is returned, and value() then
    // fails to open it.
    const QString above = QDir::cleanPath(dir.filePath(QStringLiteral("../") + FileName));
    return QFileInfo::exists(above) ? above : beside;
}

void Settings::setFile(const QString& path)
{
    chosenFile() = path;
}

QString Settings::value(const QString& name, const char* envVar)
{
    const QString fromEnvironment = qEnvironmentVariable(envVar);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile f(file());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return iniValue(f.readAll(), name);
}

QString Settings::Key()
{
    return value(QStringLiteral("Key"), "QUORVEL_KEY");
}

QString Settings::UpdateHost()
{
    return value(QStringLiteral("UpdateHost"), "QUORVEL_UPDATE_HOST");
}

QString Settings::HomePage()
{
    return value(QStringLiteral("HomePage"), "QUORVEL_HOME_PAGE");
}

QString Settings::DictionaryFiles()
{
    return value(QStringLiteral("DictionaryFiles"), "QUORVEL_DICTIONARY_FILES");
}

} // namespace platform
