/*
 * Derives one key from a password and then uses it to seal and open byte arrays. Init has to
 * succeed first: it sets ready_, without which Encode throws and Decode returns nothing. Encode
 * puts the nonce in front of the cipher text and Decode reads it from there, so the layout and
 * overhead must change together in both.
 */
#include "EncryptMBS.h"

#include "Exceptions.h"

#include <sodium.h>

namespace {

// Argon2id parameters of the key derivation. They are part of the file format: changing any of
// them makes every enciphered dictionary file unreadable.
constexpr unsigned long long kOpsLimit = 2;
// In bytes: 16 shifted left by 20 is 16,777,216, or 16 MiB.
constexpr size_t kMemLimit = 16u << 20;
// The salt is the first bytes of the BLAKE2b hash of this text.
constexpr char kSaltSource[] = "Quorvel dictionary files, key salt 1";

// The header writes the sizes as plain numbers and needs no libsodium include; this stops the
// build if they differ from the library's.
static_assert(EncryptMBS::overhead == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES
                                          + crypto_aead_xchacha20poly1305_ietf_ABYTES);

void startSodium()
{
    // sodium_init returns 1 when the library is already started, hence the test for >= 0. The
    // static keeps the first result, so after a failure later calls throw without trying again.
    static const bool started = sodium_init() >= 0;
    if (!started)
        throw RuntimeException(QStringLiteral("The cipher library could not be started."));
}

} // namespace

EncryptMBS::~EncryptMBS()
{
    sodium_memzero(key_.data(), key_.size());
}

void EncryptMBS::Init(const QString& text)
{
    const QByteArray password = text.toUtf8();
    startSodium();
    // Cleared before key_ is overwritten, so a repeated Init whose derivation fails leaves an
    // object that refuses to encipher.
    ready_ = false;
    unsigned char salt[crypto_pwhash_SALTBYTES];
    crypto_generichash(salt, sizeof salt, reinterpret_cast<const unsigned char*>(kSaltSource),
                       sizeof kSaltSource - 1, nullptr, 0);
    if (crypto_pwhash(key_.data(), key_.size(), password.constData(),
                      static_cast<unsigned long long>(password.size()), salt, kOpsLimit, kMemLimit,
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw RuntimeException(QStringLiteral("The cipher key could not be derived."));
    ready_ = true;
}

QByteArray EncryptMBS::Encode(const QByteArray& data) const
{
    if (!ready_)
        throw RuntimeException(QStringLiteral("EncryptMBS.Encode before Init."));
    constexpr auto nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    QByteArray out(static_cast<qsizetype>(nonceBytes) + data.size()
                       + crypto_aead_xchacha20poly1305_ietf_ABYTES,
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, nonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + nonceBytes, &written, reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<unsigned long long>(data.size()), nullptr, 0, nullptr, nonce, key_.data());
    // written counts the cipher text and tag but not the nonce: 100 plain bytes give 116, and 140
    // in all.
    out.resize(static_cast<qsizetype>(nonceBytes + written));
    return out;
}

std::optional<QByteArray> EncryptMBS::Decode(const QByteArray& data) const
{
    // Exactly 40 bytes is valid input: it is an enciphered empty array and yields an empty result,
    // which differs from nullopt.
    if (!ready_ || data.size() < overhead)
        return std::nullopt;
    constexpr auto nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
    QByteArray plain(data.size() - overhead, Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr, nonce + nonceBytes,
            static_cast<unsigned long long>(data.size()) - nonceBytes, nullptr, 0, nonce,
            key_.data())
        != 0)
        return std::nullopt;
    plain.resize(static_cast<qsizetype>(length));
    return plain;
}
