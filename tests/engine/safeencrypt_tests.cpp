// Enciphered dictionary fields: the escape, round trips through a UTF-8 dictionary file, and
// fields that do not decode under the key; the encipher_dictionary tool end to end.
#include "engine/SafeEncrypt.h"

#include "common/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The second key in FieldsThatDoNotDecodeAreReported is this one with its last character changed,
// so the two must be edited together.
const QString kKey = QStringLiteral("q7m2x9kd4tr8wz3pa6vn5hc1e");

// Rejects the control characters, TAB and line feed among them, since either one inside a field
// would split it or its line in the TAB-separated file. Characters from 0x80 up pass, and so does
// an empty field.
bool textSafe(const QString& field)
{
    for (const QChar c : field)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// One codec serves all the tests and gets its key once, before the first of them runs. A test that
// needs another key makes its own SafeEncrypt, because calling Init on the shared one would change
// the key for the tests after it.
class Fields : public ::testing::Test {
protected:
    static void SetUpTestSuite() { codec.Init(kKey); }
    static SafeEncrypt codec;
};
SafeEncrypt Fields::codec;

TEST_F(Fields, EscapeWritesControlBytesAndPercentAsHex)
{
    // The bytes are A, TAB, percent, CR and B. Percent has to be escaped along with the control
    // bytes, or unescape would take a literal percent for the start of an escape.
    const QByteArray bytes = QByteArray::fromHex("4109250d42");
    EXPECT_EQ(codec.escape(bytes), QByteArray("A%09%25%0DB"));
    EXPECT_EQ(codec.unescape("A%09%25%0DB"), bytes);
    // 0x1F and 0x20 are the two sides of the limit: the first becomes %1F, the second stays a
    // space.
    EXPECT_EQ(codec.escape(QByteArray::fromHex("007f1f20")), QByteArray("%00%7F%1F "));

    // Without a byte to escape, both directions leave the bytes alone.
    const QByteArray plain("abc \x80\xFF~");
    EXPECT_EQ(codec.escape(plain), plain);
    EXPECT_EQ(codec.unescape(plain), plain);

    // Every byte value occurs once, from 255 down to 0. Reading the result as Latin-1 gives each
    // byte the character of the same number, so textSafe tests the bytes themselves.
    QByteArray all;
    for (int i = 255; i >= 0; --i)
        all.append(static_cast<char>(i));
    const QByteArray escaped = codec.escape(all);
    EXPECT_TRUE(textSafe(QString::fromLatin1(escaped)));
    EXPECT_EQ(codec.unescape(escaped), all);
}

TEST_F(Fields, RoundTripThroughADictionaryLine)
{
    // The cases cover an empty text, plain ASCII, letters of several UTF-8 bytes, a literal
    // percent, and a text of 300 characters.
    const QString cases[] = {
        QString(),
        QStringLiteral("apple"),
        QStringLiteral("manzana; poma"),
        QStringLiteral("acción, ñandú, Straße, 100% €"),
        QString(300, QLatin1Char('a')),
    };
    QStringList line;
    for (const QString& plain : cases) {
        const QString field = codec.SafeEncode(plain);
        EXPECT_TRUE(textSafe(field)) << plain.toStdString();
        line.append(field);
    }
    // The fields survive being written to and read from a UTF-8 file, TAB-separated.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.tsv"));
    testsupport::writeFile(path, line.join(QLatin1Char('\t')).toUtf8() + "\n");
    // The chop takes off the final newline, which would otherwise cling to the last field. The
    // split keeps empty parts, so field i still belongs to cases[i] even if a field is empty.
    const QStringList read =
        QString::fromUtf8(testsupport::readFile(path)).chopped(1).split(QLatin1Char('\t'));
    ASSERT_EQ(read.size(), static_cast<qsizetype>(std::size(cases)));
    for (qsizetype i = 0; i < read.size(); ++i) {
        const auto plain = codec.SafeDecode(read[i]);
        ASSERT_TRUE(plain.has_value()) << i;
        EXPECT_EQ(*plain, cases[i]);
    }
}

TEST_F(Fields, FieldsThatDoNotDecodeAreReported)
{
    const QString field = codec.SafeEncode(QStringLiteral("manzana"));
    SafeEncrypt otherKey;
    otherKey.Init(QStringLiteral("q7m2x9kd4tr8wz3pa6vn5hc1f"));
    QString damaged = field;
    // Choosing between two letters makes sure that the character really changes: an 'a' becomes
    // 'b', anything else becomes 'a'. The index needs a field of more than 30 characters.
    damaged[30] = QChar(damaged[30].unicode() == 'a' ? 'b' : 'a');

    // The results are computed while the array is filled, and the loop below only looks at them.
    // The last two cases keep a valid field and add one fault to it: a character that fits no
    // single byte, or an escape whose G is no hex digit.
    const struct {
        const char* name;
        std::optional<QString> result;
    } cases[] = {
        {"another key", otherKey.SafeDecode(field)},
        {"a changed character", codec.SafeDecode(damaged)},
        {"a character lost", codec.SafeDecode(field.chopped(1))},
        {"a plain field", codec.SafeDecode(QStringLiteral("apple"))},
        {"a character outside one byte", codec.SafeDecode(field + QChar(0x20AC))},
        {"a broken escape", codec.SafeDecode(QStringLiteral("%G1") + field)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.result.has_value()) << c.name;
    // An empty field is a missing one, not a damaged one.
    EXPECT_EQ(codec.SafeDecode(QString()), QString());
}

// Runs the tool (with QUORVEL_KEY set to envKey when given); returns its exit code.
int encipher(const QStringList& arguments, QString* errors = nullptr, const QString& envKey = {})
{
    QProcess tool;
    if (!envKey.isEmpty()) {
        // The new environment replaces the inherited one as a whole, so it starts as a copy of the
        // system's. Without envKey the tool inherits the environment of the test, including a
        // QUORVEL_KEY set there.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_KEY"), envKey);
        tool.setProcessEnvironment(env);
    }
    tool.start(QStringLiteral(QUORVEL_BINARY_DIR "/encipher_dictionary"), arguments);
    // A fatal assertion cannot be used here, because those need a function that returns void.
    EXPECT_TRUE(tool.waitForFinished(30000));
    if (errors)
        *errors = QString::fromUtf8(tool.readAllStandardError());
    // A crash becomes -1, which also counts as "not 0"; a test for a refusal should therefore
    // check the error text too.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

TEST_F(Fields, ToolWritesTheEncipheredVariant)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.tsv"));
    const QString out = dir.filePath(QStringLiteral("enciphered.tsv"));
    testsupport::writeFile(plain, QStringLiteral("apple\tmanzana; poma\tfruit\n"
                                                 "no tab on this line\n"
                                                 "acción\taction\n")
                                      .toUtf8());
    ASSERT_EQ(encipher({QStringLiteral("--key"), kKey, plain, out}), 0);

    const QStringList lines =
        QString::fromUtf8(testsupport::readFile(out)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three lines go in and four come out: two leading lines, then the two entries from index 2
    // on. The line without a TAB is dropped.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QLatin1Char('@')));
    EXPECT_LT(lines[1].size() + lines[2].size(), 600);
    const QList<QStringList> expected{{"apple", "manzana; poma", "fruit"}, {"acción", "action"}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The TABs stay in the clear between fields that are enciphered one by one, so the split
        // works before anything is decoded.
        const QStringList fields = lines[i + 2].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), expected[i].size());
        for (qsizetype f = 0; f < fields.size(); ++f) {
            EXPECT_TRUE(textSafe(fields[f]));
            EXPECT_EQ(codec.SafeDecode(fields[f]), expected[i][f]);
        }
    }

    // An enciphered file is not enciphered twice.
    QString errors;
    const QString again = dir.filePath(QStringLiteral("again.tsv"));
    EXPECT_NE(encipher({QStringLiteral("--key"), kKey, out, again}, &errors), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("enciphered already"))) << errors.toStdString();

    // Without --key the settings' key is used.
    const QString otherKey = QStringLiteral("k3y0fan0th3rbu1ld00000000");
    // The output file exists from the first run, so this also shows that the tool writes over it.
    ASSERT_EQ(encipher({plain, out}, nullptr, otherKey), 0);
    const QString line = QString::fromUtf8(testsupport::readFile(out)).split('\n')[2];
    const QString field = line.split('\t')[0];
    SafeEncrypt other;
    other.Init(otherKey);
    EXPECT_EQ(other.SafeDecode(field), QStringLiteral("apple"));
    // The shared codec has to fail here, which proves that the key came from the environment and
    // not from the earlier run.
    EXPECT_FALSE(codec.SafeDecode(field).has_value());
}

} // namespace
