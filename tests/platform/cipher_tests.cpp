// The dictionary-file cipher: round trips, and a wrong key or damaged data is detected.
#include "platform/EncryptMBS.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("q7m2x9kd4tr8wz3pa6vn5hc1e");

QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

class Cipher : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        writer.Init(kKey);
        reader.Init(kKey); // a second object with the same password: the key is deterministic
    }
    static EncryptMBS writer;
    static EncryptMBS reader;
};
EncryptMBS Cipher::writer;
EncryptMBS Cipher::reader;

TEST_F(Cipher, RoundTripsUnderTheSamePassword)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("apple"),
        QStringLiteral("manzana; poma; ñandú").toUtf8(),
        allBytes(),
        QByteArray(70000, 'x'),
    };
    for (const QByteArray& plain : cases) {
        const QByteArray cipher = writer.Encode(plain);
        EXPECT_EQ(cipher.size(), plain.size() + EncryptMBS::overhead);
        const auto back = reader.Decode(cipher);
        ASSERT_TRUE(back.has_value()) << plain.left(20).toStdString();
        EXPECT_EQ(*back, plain);
    }
    // A fresh nonce per field: the same text never gives the same cipher text twice.
    EXPECT_NE(writer.Encode("apple"), writer.Encode("apple"));
}

TEST_F(Cipher, WrongKeyIsDetected)
{
    EncryptMBS other;
    other.Init(QStringLiteral("q7m2x9kd4tr8wz3pa6vn5hc1f"));
    EXPECT_FALSE(other.Decode(writer.Encode("apple")).has_value());
    EXPECT_FALSE(reader.Decode(other.Encode("apple")).has_value());
}

TEST_F(Cipher, DamagedOrShortDataIsDetected)
{
    const QByteArray good = writer.Encode("manzana");
    // A flipped bit in the nonce, the cipher text and the tag; a byte lost; a byte added.
    for (const int at : {0, 23, 24, 24 + 3, static_cast<int>(good.size()) - 1}) {
        QByteArray bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        EXPECT_FALSE(reader.Decode(bad).has_value()) << "flipped byte " << at;
    }
    EXPECT_FALSE(reader.Decode(good.chopped(1)).has_value());
    EXPECT_FALSE(reader.Decode(good + 'x').has_value());
    EXPECT_FALSE(reader.Decode(QByteArray()).has_value());
    EXPECT_FALSE(reader.Decode(QByteArray(EncryptMBS::overhead - 1, 'a')).has_value());
    EXPECT_FALSE(reader.Decode("plain text of a plain dictionary").has_value());
}

TEST(CipherBeforeInit, EncodeRaisesAndDecodeFails)
{
    EncryptMBS fresh;
    EXPECT_FALSE(fresh.isInitialised());
    EXPECT_THROW(fresh.Encode("apple"), RuntimeException);
    EXPECT_FALSE(fresh.Decode(QByteArray(64, 'a')).has_value());
}

} // namespace
