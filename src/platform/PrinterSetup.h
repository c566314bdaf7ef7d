#pragma once
// A printer setup: the printer, the paper, its orientation and margins, made afresh for each
// print or page-setup command. Its setup text (SetupString) is the setup in a text form of our
// own that setSetupString turns back into the same page layout and printer; the application
// keeps it in its preferences.
//
// The page measures are whole numbers in the printer's device units (dots at its resolution),
// for painting on the whole sheet (the printer's origin is the paper's corner):
//   PageWidth, PageHeight  the paper's size
//   MarginLeft             the left margin of the page layout
//   MarginsVertical        the top and bottom margins of the page layout together
//
// Test seam: setPrintOutputFile sends every print job (StyledTextPrinter) to that PDF file
// instead of the printer chosen; the environment variable QUORVEL_PRINT_OUTPUT_FILE gives the
// file at start (for runs of the whole program).

#include <QString>
#include <memory>

class QPrinter;

namespace platform {

// An empty path (the default) prints on the printer chosen.
void setPrintOutputFile(const QString& path);
QString printOutputFile();

} // namespace platform

class PrinterSetup {
public:
    // The printing system's default setup.
    PrinterSetup();
    ~PrinterSetup();
    PrinterSetup(const PrinterSetup&) = delete;
    PrinterSetup& operator=(const PrinterSetup&) = delete;

    QString SetupString() const;
    // Restores a setup from its text. A text that is not a setup text (or names a printer that
    // is gone) changes what it cannot read nothing of; returns whether the text was read whole.
    bool setSetupString(const QString& text);

    int PageWidth() const;
    int PageHeight() const;
    int MarginLeft() const;
    int MarginsVertical() const;

    // What the print and page-setup dialogs work on.
    QPrinter* printer() const { return printer_.get(); }

private:
    std::unique_ptr<QPrinter> printer_;
};
