#pragma once
// Font family numbers: a stable 16-bit number per font family name, and the way back.
//
// A name's number comes from its case-folded UTF-8 bytes: the 32-bit FNV-1a hash mapped into
// 1024..32767. When that number already belongs to another name, the next free number up is
// taken (wrapping round to 1024). Names are registered in a fixed order: the families of
// knownFontFamilies(), then the installed families (QFontDatabase::families(), sorted), then any
// other name the first time it is asked for. So a number is the same in every run on the same
// machine, and on any machine for every name whose hash collides with no other registered name;
// a known family that is not installed (Baskerville on Linux) still round-trips.
// Number 0 stands for the empty name. Names compare without regard to case.
// The installed families are read at the first call, which needs a QGuiApplication by then
// (without one, only the known and asked-for names are registered).

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {

// The family number of a font name (the Mac's GetFNum); registers the name when it is new.
std::int16_t GetFNum(const QString& familyName);

// The family name of a number, as first registered; empty for 0 or an unknown number.
QString fontFamilyName(std::int16_t number);

// Family names always registered, installed or not (the classic Mac families and the
// families the system's settings name).
const QStringList& knownFontFamilies();

// A font of the family (the application's font when the name is empty) at a size given in the
// Mac's points, which are pixels on the screen.
QFont screenFont(const QString& familyName, int points);

// The installed family that draws text set in a book face chosen by name (the results, the
// Preferences preview). An installed family draws itself (found without regard to case). A
// missing one, such as the first-run "Baskerville" on Linux, would fall back to the plain sans
// of the system's font matching; instead an installed book serif stands in for it, a URW face
// where present (C059, P052, Nimbus Roman), else DejaVu Serif. The stand-in becomes Qt's
// substitute for the name, so that every font and text format of that name draws with it while
// the name itself stays what was stored. Empty for an empty name, or when no stand-in is
// installed either.
QString bookFontFamily(const QString& familyName);

} // namespace platform
