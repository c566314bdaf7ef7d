#pragma once
// The dictionary-file cipher: an authenticated cipher over libsodium.
//
// Init derives a 256-bit key from the password with Argon2id (fixed parameters and a fixed salt,
// so the same password always gives the same key; about 40 ms on a current machine, once per
// file). Encode enciphers with XChaCha20-Poly1305 under a fresh random nonce and returns
// nonce (24 bytes) followed by the cipher text and its 16-byte tag. Decode returns the plain
// bytes, or nothing when the data was enciphered under another key, is damaged or too short:
// a wrong key is detected, never turned into garbage.

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

class EncryptMBS {
public:
    EncryptMBS() = default;
    virtual ~EncryptMBS();
    EncryptMBS(const EncryptMBS&) = delete;
    EncryptMBS& operator=(const EncryptMBS&) = delete;

    // Derives the key from the password (its UTF-8 bytes). Raises a RuntimeException when the
    // cipher library cannot start or the derivation fails (out of memory).
    void Init(const QString& password);
    bool isInitialised() const { return ready_; }

    // Enciphers data. Raises a RuntimeException before Init.
    QByteArray Encode(const QByteArray& data) const;
    // Deciphers data; nothing when it does not authenticate under the key (or before Init).
    std::optional<QByteArray> Decode(const QByteArray& data) const;

    static constexpr int overhead = 24 + 16; // nonce and tag added by Encode

private:
    std::array<unsigned char, 32> key_{};
    bool ready_ = false;
};
