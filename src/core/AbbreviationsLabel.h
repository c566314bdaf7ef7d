#pragma once
// The abbreviations text of every build (the Qt resource ":/TEXT/168.txt", UTF-8), read at the
// first call and kept for the rest of the run.

#include <QString>

QString AbbreviationsLabel();
