#pragma once
// An unsigned 32-bit number field; also the kind of a cursor column holding a RecID, an object
// pointer or COUNT(*).

#include "VField.h"

#include <cstdint>

class VULong : public VField {
public:
    VULong(VBaseObject* table, const QString& name) : VULong(table, name, VFieldType::ULong) {}

    uint32_t Value() const { return value_; }
    void setValue(uint32_t value)
    {
        value_ = value;
        null_ = false;
    }
    QString GetString() const override { return null_ ? QString() : QString::number(value_); }
    void SetString(const QString& value) override { setValue(value.trimmed().toUInt()); }

protected:
    VULong(VBaseObject* table, const QString& name, VFieldType type) : VField(table, name, type) {}
    void clearValue() override { value_ = 0; }

private:
    uint32_t value_ = 0;
};
