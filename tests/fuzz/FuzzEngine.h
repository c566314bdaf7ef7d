#pragma once
// What the targets that run the dictionary engine need first, made once per process.

#include "FuzzSupport.h"

#include "core/Globals.h"
#include "core/PrefsIntArray.h"
#include "platform/FolderItem.h"
#include "platform/db/VDataBase.h"

#include <memory>

namespace fuzz {

// An empty "Dictionary Files" folder in the work folder, the database engine started and an
// empty book selection.
inline void startEngine()
{
    FolderItem(folder() + "/Dictionary Files").createAsFolder();
    qputenv("QUORVEL_DICTIONARY_FILES", (folder() + "/Dictionary Files").toUtf8());
    if (VDataBase::Init(3145728) != 0)
        violated("the database engine did not start");
    Globals::seldict2 = std::make_shared<PrefsIntArray>();
}

} // namespace fuzz
