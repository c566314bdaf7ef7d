#pragma once
// Prints a styled text (its fonts, sizes, styles and colours) block by block: the text is laid
// out for the printer, wrapped to a width, and each DrawBlock draws as much of what is left as
// fits into a block of a given height, never cutting a line. The print job runs from the
// constructor to the destructor, on the printer of a PrinterSetup (or on the PDF file of the
// printer seam, PrinterSetup.h). Positions and sizes are the printer's device units.
//
//   StyledTextPrinter stp(*field->document(), setup, width);
//   stp.DrawBlock(left, top, height);
//   while (!stp.atEnd()) { stp.NewPage(); stp.DrawBlock(left, top, height); }

#include <QPainter>
#include <memory>

class PrinterSetup;
class QTextDocument;

class StyledTextPrinter {
public:
    StyledTextPrinter(const QTextDocument& text, PrinterSetup& setup, int width);
    ~StyledTextPrinter();
    StyledTextPrinter(const StyledTextPrinter&) = delete;
    StyledTextPrinter& operator=(const StyledTextPrinter&) = delete;

    // The job could start (the printer or the file can be written).
    bool isActive() const { return painter_.isActive(); }
    // Draws the next lines that fit into the block; a line taller than the block is drawn cut.
    void DrawBlock(int left, int top, int height);
    // All the text has been drawn.
    bool atEnd() const;
    // Begins a new page of the job.
    void NewPage();

private:
    // Where the first line that does not end at or above y begins (y when it begins above).
    qreal breakBefore(qreal y) const;

    std::unique_ptr<QTextDocument> document_;
    QPainter painter_;
    PrinterSetup& setup_;
    int width_;
    qreal done_ = 0;   // how far down the laid-out text has been drawn
    qreal height_ = 0; // the laid-out text's height
};
