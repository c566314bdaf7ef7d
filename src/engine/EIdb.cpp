#include "EIdb.h"

#include "DicException.h"
#include "platform/Settings.h"

EIdb::EIdb()
{
    books = std::make_unique<BooksTable>(this);
    dic = std::make_unique<DicTable>(this, books.get());
    SetSchemaVersion(2);
    SetStructureEncryption(structureKey());
    SetDateFormat(1);
}

EIdb::EIdb(const FolderItem& file) : EIdb()
{
    if (!Create(file.path(), 1, 65536))
        throw DicException();
}

EIdb::~EIdb()
{
    dic.reset();
    books.reset();
}

QString EIdb::structureKey()
{
    return platform::Settings::Key();
}
