/*
 * Stores the array as its upper bound followed by the elements; reading fills a separate vector
 * first, so a rejected bound leaves arr unchanged.
 */
#include "PrefsIntArray.h"

#include "platform/BinaryStream.h"
#include "platform/Exceptions.h"

#include <QString>

void PrefsIntArray::read(BinaryStream& stream)
{
    const qint32 upper = stream.readInt32();
    // Widened to 64 bits so that adding 1 to the largest bound cannot overflow.
    const qint64 count = qint64(upper) + 1;
    // Checked before allocating: bound 2 means 3 elements and needs 12 bytes.
    if (count < 0 || count * 4 > stream.length() - stream.position())
        throw OutOfBoundsException(QString("array bound %1 does not fit the stream").arg(upper));
    std::vector<qint32> values(count);
    for (auto& v : values)
        v = stream.readInt32();
    arr = std::move(values);
}

void PrefsIntArray::write(BinaryStream& stream) const
{
    stream.writeInt32(qint32(arr.size()) - 1);
    for (qint32 v : arr)
        stream.writeInt32(v);
}

std::shared_ptr<PrefsIntArray> PrefsIntArray::clone() const
{
    return std::make_shared<PrefsIntArray>(*this);
}
