#pragma once
// The installation's settings: an INI file "quorvel.ini" beside the executable, each value
// overridable by an environment variable (a variable that is set and not empty wins).
//
//   Key              QUORVEL_KEY              the 25-character key
//   UpdateHost       QUORVEL_UPDATE_HOST      the update server's host name
//   HomePage         QUORVEL_HOME_PAGE        the home page's address
//   DictionaryFiles  QUORVEL_DICTIONARY_FILES the "Dictionary Files" folder (empty: the default)
//
// The file read is the one setFile names; else the one QUORVEL_SETTINGS names; else quorvel.ini
// in the executable's folder, or in the folder above it when there is none there (the test
// executables live one folder below the build's root, where the build puts the file). A missing
// file gives empty values. The file holds key=value lines, in the [General] section or before
// any section; lines starting with ';' or '#' are comments; keys and values are trimmed.

#include <QString>

namespace platform {

class Settings {
public:
    static QString Key();
    static QString UpdateHost();
    static QString HomePage();
    static QString DictionaryFiles();

    // The value of name in the file, unless the environment variable envVar overrides it.
    static QString value(const QString& name, const char* envVar);

    // The file that is read.
    static QString file();
    // Reads path from now on; an empty path goes back to the default search.
    static void setFile(const QString& path);
};

} // namespace platform
