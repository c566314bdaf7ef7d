/*
 * Keeps a field in its table's list for as long as it lives, and holds a computed field's formula
 * both parsed and as text.
 */
#include "VField.h"

#include "VBaseObject.h"

VField::VField(VBaseObject* table, const QString& name, VFieldType type)
    : table_(table), name_(name), type_(type)
{
    if (table_)
        table_->addField(this);
}

VField::~VField()
{
    if (table_)
        table_->removeField(this);
}

void VField::SetMethod(const QString& formula)
{
    // Parsing comes first, so a formula that throws leaves the former one in place.
    formula_ = std::make_unique<VFormula>(VFormula::parse(formula));
    method_ = formula;
}

void VField::SetBlank()
{
    clearValue();
    null_ = true;
}
