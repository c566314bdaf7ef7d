// The enciphered-field decoder on any field, and its escape on any bytes. Oracles: the escape
// comes back unchanged through unescape and never holds a TAB, a line end or another control
// byte; any text enciphered and escaped decodes to itself; a field made of the input decodes to
// nothing or to a text, never fails.
#include "FuzzSupport.h"

#include "engine/EIdb.h"
#include "engine/SafeEncrypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SafeEncrypt* codec = [] {
        fuzz::folder();
        auto* c = new SafeEncrypt;
        c->Init(EIdb::structureKey());
        return c;
    }();
    const QByteArray input = fuzz::bytes(data, size);

    const QByteArray escaped = codec->escape(input);
    for (char c : escaped)
        fuzz::check(quint8(c) >= 0x20 && quint8(c) != 0x7F, "the escape holds a control byte");
    fuzz::check(codec->unescape(escaped) == input, "unescape did not undo the escape");

    (void)codec->SafeDecode(QString::fromLatin1(input));

    const QString text = QString::fromUtf8(input);
    const std::optional<QString> back = codec->SafeDecode(codec->SafeEncode(text));
    fuzz::check(back.has_value() && *back == text, "an enciphered text did not decode to itself");
    return 0;
}
