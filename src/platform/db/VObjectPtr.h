#pragma once
// A pointer to a record of another table: its value is the target's RecID (0 = none, stored as
// blank). Deletion control 1 (the only one offered): deleting a target record deletes the records
// that point to it, at any depth.

#include "VULong.h"

class VObjectPtr : public VULong {
public:
    static constexpr int Cascade = 1;

    VObjectPtr(VBaseObject* table, const QString& name, VBaseObject* target, int deletionControl);

    VBaseObject* Target() const { return target_; }
    int DeletionControl() const { return deletionControl_; }

private:
    VBaseObject* target_;
    int deletionControl_;
};
