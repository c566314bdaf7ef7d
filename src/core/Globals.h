#pragma once
// Small routines and state shared by several parts of the system. The loops below hand control
// to the scheduler once per pass.

#include "PrefsIntArray.h"
#include "platform/RegEx.h"

#include <QColor>
#include <QString>
#include <memory>
#include <vector>

class QComboBox;
class VoiceMBS;

namespace Globals {

// The application is quitting because the "Dictionary Files" folder is missing, unreadable or
// empty; the shut-down then skips its work.
extern bool quitProgram;
// The selected dictionaries as book record ids; empty means all dictionaries.
extern std::shared_ptr<PrefsIntArray> seldict2;
// The colours of matched letters and of dictionary names in the results (set by setBaseColors).
extern QColor colBlue;
extern QColor colGreen;
// The number of recent-search items now in the Recents menu.
extern int MenuRecentNum;
// The abbreviation panel is open.
extern bool valueAbbrevation;

// colBlue := (0, 0, 255), colGreen := (0, 180, 0).
void setBaseColors();

// The template with its first "%" followed by key replaced by value.
QString FormatString(const QString& templateText, const QString& key, const QString& value);

// Empties matches and collects every successive match of re in text from byte offset start on,
// each search starting just after the previous match. An empty match (which no caller's
// expression makes) moves the next search one character on, so the loop always ends.
void FindAllMatches(RegEx& re, const QByteArray& text, qsizetype start, std::vector<RegExMatch>& matches);

// The number (from 1) of the speech service's voice whose name equals the voice's, compared
// without regard to case; 0 when there is none (also for no voice, or no speech service). The
// service is App.theSpeech (AppLink); its voice count is read afresh at every step.
int getVoiceIndex(const std::shared_ptr<VoiceMBS>& voice);

// Operations on a pop-up menu's rows of text. SortedInsert keeps the rows in ascending order of
// a byte-wise comparison of their UTF-8 text (case matters: "Z" before "a") and adds no row
// twice; SearchWithListSorted finds a row in such a list by binary search; Search looks for a
// row from the top, without regard to case. Both searches give -1 when no row is equal.
void SortedInsert(QComboBox* menu, const QString& s);
int SearchWithListSorted(QComboBox* menu, const QString& s);
int Search(QComboBox* menu, const QString& s);

// The number the text begins with (leading blanks skipped; 0 when it begins with none),
// truncated toward zero and held to the range of an Integer.
int CInt(const QString& s);

} // namespace Globals
