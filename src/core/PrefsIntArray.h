#pragma once
// An array of 32-bit integers kept as one preferences value (the selected dictionaries: book
// record ids; empty means all). Held by shared reference: the store keeps the very object.

#include <QtGlobal>
#include <memory>
#include <vector>

class BinaryStream;

class PrefsIntArray {
public:
    std::vector<qint32> arr;

    // Reads the upper bound u (-1 when empty) and then u + 1 elements, big-endian, from the
    // stream's position. A bound below -1, or one that needs more bytes than the stream has
    // left, raises OutOfBoundsException and reads no element.
    void read(BinaryStream& stream);
    // Writes the upper bound and then each element.
    void write(BinaryStream& stream) const;
    std::shared_ptr<PrefsIntArray> clone() const;
};
