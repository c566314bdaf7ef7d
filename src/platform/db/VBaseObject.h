#pragma once
// A table of the database. A table made in the database's constructor belongs to that database,
// in the order made (the database deletes the tables it still holds when it goes; a table
// deleted earlier leaves it by itself). Every table has the record id RecID (1, 2, ..., never
// reused), stored as its column "RecID".
//
// Inserting: SetBlank clears the record buffer, the fields' setters fill it, AddRecord inserts it
// (computing the computed fields first) and returns the new RecID. Inside another thread's open
// transaction AddRecord waits, yielding, for its commit (see VDataBase.h).

#include <QString>
#include <cstdint>
#include <vector>

class VDataBase;
class VField;

class VBaseObject {
public:
    VBaseObject(VDataBase* db, const QString& name);
    virtual ~VBaseObject();
    VBaseObject(const VBaseObject&) = delete;
    VBaseObject& operator=(const VBaseObject&) = delete;

    const QString& Name() const { return name_; }
    VDataBase* DataBase() const { return db_; }
    const std::vector<VField*>& Fields() const { return fields_; }
    VField* Field(const QString& name) const; // by name, case-insensitive; nullptr if none

    void SetBlank();
    uint32_t AddRecord();
    // The number of records (as the caller's connection sees them, see VDataBase.h).
    int64_t RecordCount();

    // The order the table's lookups show records in: its fields (numbers, pointers or texts),
    // each ascending, ties by RecID. The word indexes keep the records in this order, so that a
    // lookup ordered so is answered from them without SQLite sorting (VDataBase.h). Set before
    // Create or Open; VException for a field of another table or a date.
    void SetLookupOrder(std::vector<VField*> fields);
    const std::vector<VField*>& LookupOrder() const { return lookupOrder_; }

private:
    friend class VField;
    friend class VDataBase;
    void addField(VField* f);
    void removeField(VField* f);
    void detachFromDataBase() { db_ = nullptr; }

    VDataBase* db_;
    QString name_;
    std::vector<VField*> fields_;
    std::vector<VField*> lookupOrder_;
};

// The same class under the name of the engine's table class.
using VTable = VBaseObject;
