// encipher_dictionary: writes the enciphered variant of a plain dictionary file.
//
//   encipher_dictionary [--key KEY] PLAIN.tsv ENCIPHERED.tsv
//
// The output's first line begins with "@", its second line is a note the import does not read,
// and every entry line of the input (a line holding a TAB) follows with each field enciphered
// and escaped. Lines without a TAB are left out, as the import would skip them. The key is
// --key, else the environment variable QUORVEL_KEY, else "Key" in quorvel.ini beside this tool.

#include "engine/SafeEncrypt.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTextStream>
#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "encipher_dictionary: %s\n", qPrintable(message));
    return 1;
}

QString settingsKey()
{
    const QString fromEnvironment = qEnvironmentVariable("QUORVEL_KEY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QSettings ini(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel.ini"),
                        QSettings::IniFormat);
    return ini.value(QStringLiteral("Key")).toString(); // in the [General] section
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the enciphered variant of a plain dictionary file."));
    parser.addHelpOption();
    const QCommandLineOption keyOption(QStringLiteral("key"),
                                       QStringLiteral("The key (default: the settings' key)."),
                                       QStringLiteral("KEY"));
    parser.addOption(keyOption);
    parser.addPositionalArgument(QStringLiteral("plain"),
                                 QStringLiteral("The plain dictionary file."));
    parser.addPositionalArgument(QStringLiteral("enciphered"),
                                 QStringLiteral("The file to write."));
    parser.process(app);
    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 2)
        parser.showHelp(1);

    const QString key = parser.isSet(keyOption) ? parser.value(keyOption) : settingsKey();
    if (key.isEmpty())
        return fail(QStringLiteral("no key: give --key or set QUORVEL_KEY or quorvel.ini's Key"));

    QFile in(paths[0]);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1: %2").arg(paths[0], in.errorString()));
    QTextStream reader(&in);
    reader.setEncoding(QStringConverter::Utf8);

    SafeEncrypt cipher;
    cipher.Init(key);

    QStringList lines{QStringLiteral("@Quorvel enciphered dictionary"),
                      QStringLiteral("Each field below is enciphered.")};
    bool first = true;
    while (!reader.atEnd()) {
        const QString line = reader.readLine();
        if (first && line.startsWith(QLatin1Char('@')))
            return fail(QStringLiteral("%1 is enciphered already").arg(paths[0]));
        first = false;
        if (!line.contains(QLatin1Char('\t')))
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        for (QString& field : fields)
            field = cipher.SafeEncode(field);
        lines.append(fields.join(QLatin1Char('\t')));
    }
    // The import reads a file only when its second and third lines together stay short.
    if (lines.size() > 2 && lines[1].size() + lines[2].size() >= 600)
        std::fprintf(stderr, "encipher_dictionary: warning: the first entry is too long; the "
                             "import will not take this file\n");

    QSaveFile out(paths[1]);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(paths[1], out.errorString()));
    QTextStream writer(&out);
    writer.setEncoding(QStringConverter::Utf8);
    for (const QString& line : lines)
        writer << line << '\n';
    writer.flush();
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(paths[1], out.errorString()));
    return 0;
}
