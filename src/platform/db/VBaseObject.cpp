/*
 * Keeps a table's name, its fields in the order they were added and its lookup order, and passes
 * record work on to the database. Tables and fields register themselves here and with the
 * database, and their destructors undo that. Names are checked before anything is registered, so a
 * refused name leaves no trace in the lists.
 */
#include "VBaseObject.h"

#include "VDataBase.h"
#include "VException.h"
#include "VField.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

void checkName(const QString& what, const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // RecID is the key column that each table gets by itself, and vx_ begins the names of the
    // engine's own tables such as vx_meta. Case is ignored because SQLite ignores it in names.
    if (!re.match(name).hasMatch() || name.compare(u"RecID", Qt::CaseInsensitive) == 0 ||
        name.startsWith(u"vx_", Qt::CaseInsensitive))
        throw VException(QStringLiteral("%1 name \"%2\" is not allowed (letters, digits and _; "
                                        "not RecID, not starting with vx_)")
                             .arg(what, name),
                         VErr::Schema);
}

} // namespace

VBaseObject::VBaseObject(VDataBase* db, const QString& name) : db_(db), name_(name)
{
    checkName(QStringLiteral("Table"), name);
    if (db_)
        db_->addTable(this);
}

VBaseObject::~VBaseObject()
{
    // First out of the database, which stops a copy of the table being made in memory (it reads
    // the fields), then the fields.
    if (db_)
        db_->removeTable(this);
    // The loop ends because each deleted field leaves fields_ through removeField; it goes from
    // the back, so the erasing moves no other entries.
    while (!fields_.empty())
        delete fields_.back(); // each removes itself
}

void VBaseObject::addField(VField* f)
{
    checkName(QStringLiteral("Field"), f->Name());
    // Field ignores case, so "Title" and "title" count as the same field.
    if (Field(f->Name())) {
        f->table_ = nullptr;
        throw VException(QStringLiteral("Table %1 has a field %2 already").arg(name_, f->Name()),
                         VErr::Schema);
    }
    fields_.push_back(f);
}

void VBaseObject::removeField(VField* f)
{
    fields_.erase(std::remove(fields_.begin(), fields_.end(), f), fields_.end());
    // The lookup order holds plain pointers, so a field left in it would dangle once deleted.
    lookupOrder_.erase(std::remove(lookupOrder_.begin(), lookupOrder_.end(), f), lookupOrder_.end());
}

void VBaseObject::SetLookupOrder(std::vector<VField*> fields)
{
    // The whole list is checked before it is stored, so a refused one leaves the former order in
    // place.
    for (VField* f : fields)
        if (!f || f->Table() != this || f->Type() == VFieldType::DateTime)
            throw VException(QStringLiteral("The lookup order of %1 takes its own number, pointer and text fields")
                                 .arg(name_),
                             VErr::Schema);
    lookupOrder_ = std::move(fields);
}

VField* VBaseObject::Field(const QString& name) const
{
    for (VField* f : fields_)
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

void VBaseObject::SetBlank()
{
    for (VField* f : fields_)
        f->SetBlank();
}

uint32_t VBaseObject::AddRecord()
{
    // Null when the table was made without a database or has been detached from it.
    if (!db_)
        throw VException(QStringLiteral("Table %1 belongs to no database").arg(name_),
                         VErr::Closed);
    return db_->addRecord(this);
}

int64_t VBaseObject::RecordCount()
{
    if (!db_)
        throw VException(QStringLiteral("Table %1 belongs to no database").arg(name_),
                         VErr::Closed);
    return db_->recordCount(this);
}
