/*
 * Hands out a 16-bit number for each font family name and finds a name from its number, through
 * one registry built on first use and kept for the whole run. The registry's two tables are filled
 * together, so that each number in use has one name. Picking the installed family that draws a
 * book face and making fonts sized in pixels are separate jobs that do not touch the registry.
 */
#include "FontNumbers.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>

namespace platform {
namespace {

constexpr std::uint32_t kFirst = 1024;
constexpr std::uint32_t kEnd = 32768; // one past the last number

std::int16_t baseNumber(const QString& folded)
{
    std::uint32_t h = 2166136261u;
    for (const char c : folded.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // There are 31744 numbers to share out: a remainder of 0 gives 1024 and the largest, 31743,
    // gives 32767, the top of the signed 16-bit range.
    return static_cast<std::int16_t>(kFirst + h % (kEnd - kFirst));
}

class Registry {
public:
    Registry()
    {
        for (const QString& name : knownFontFamilies())
            add(name);
        // The installed families need a GUI application; a tool without one gets the known names.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QStringList installed = QFontDatabase::families();
            std::sort(installed.begin(), installed.end(), [](const QString& a, const QString& b) {
                const int c = a.compare(b, Qt::CaseInsensitive);
                // Names that differ only in case are equal in the first test; the second settles
                // their order, so the spelling that add() keeps does not depend on the order Qt
                // lists them in.
                return c != 0 ? c < 0 : a < b;
            });
            for (const QString& name : installed)
                add(name);
        }
    }

    std::int16_t add(const QString& name)
    {
        if (name.isEmpty())
            return 0;
        const QString folded = name.toCaseFolded();
        if (const auto it = numbers_.constFind(folded); it != numbers_.constEnd())
            return *it;
        std::int16_t n = baseNumber(folded);
        // A taken number moves to the next one up: from 32767 the sum is 32768, which equals kEnd,
        // so the search goes on at 1024. The sum is an int and cannot overflow.
        while (names_.contains(n))
            n = static_cast<std::int16_t>(n + 1 == static_cast<int>(kEnd) ? kFirst : n + 1);
        numbers_.insert(folded, n);
        names_.insert(n, name);
        return n;
    }

    QString name(std::int16_t n) const { return names_.value(n); }

private:
    QHash<QString, std::int16_t> numbers_; // case-folded name -> number
    QHash<std::int16_t, QString> names_;   // number -> name as registered
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

const QStringList& knownFontFamilies()
{
    static const QStringList names{
        QStringLiteral("Baskerville"), QStringLiteral("Chicago"),  QStringLiteral("New York"),
        QStringLiteral("Geneva"),      QStringLiteral("Monaco"),   QStringLiteral("Times"),
        QStringLiteral("Helvetica"),   QStringLiteral("Courier"),  QStringLiteral("Symbol"),
        QStringLiteral("Lucida Grande"), QStringLiteral("Times New Roman"),
        QStringLiteral("Arial"),       QStringLiteral("Courier New"), QStringLiteral("Verdana"),
        QStringLiteral("Georgia"),
    };
    return names;
}

std::int16_t GetFNum(const QString& familyName)
{
    return registry().add(familyName);
}

QString fontFamilyName(std::int16_t number)
{
    return number == 0 ? QString() : registry().name(number);
}

QString bookFontFamily(const QString& familyName)
{
    if (familyName.isEmpty())
        return {};
    static QHash<QString, QString> drawn; // case-folded name -> family that draws it
    const QString folded = familyName.toCaseFolded();
    // An empty answer is remembered too, so each name is looked up once per run and a font
    // installed later is not noticed.
    if (const auto it = drawn.constFind(folded); it != drawn.constEnd())
        return *it;
    const QStringList installed = QFontDatabase::families();
    auto installedName = [&installed](const QString& name) -> QString {
        for (const QString& family : installed)
            if (family.compare(name, Qt::CaseInsensitive) == 0)
                return family;
        return {};
    };
    QString family = installedName(familyName);
    if (family.isEmpty()) {
        static const char* const standIns[] = {"C059", "P052", "Nimbus Roman", "DejaVu Serif"};
        // With only P052 and DejaVu Serif installed, C059 gives an empty name, P052 is found and
        // the loop stops there.
        for (const char* standIn : standIns) {
            family = installedName(QLatin1String(standIn));
            if (!family.isEmpty())
                break;
        }
        if (!family.isEmpty())
            QFont::insertSubstitution(familyName, family);
    }
    drawn.insert(folded, family);
    return family;
}

QFont screenFont(const QString& familyName, int points)
{
    QFont font = familyName.isEmpty() ? QGuiApplication::font() : QFont(familyName);
    font.setPixelSize(points);
    return font;
}

} // namespace platform
