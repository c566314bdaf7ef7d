/*
 * Prints a private copy of a styled text in successive slices. The constructor directs the printer
 * to its output, converts pixel sizes, lays the text out at the printer's resolution and starts
 * the job. Each DrawBlock then draws from done_ down to a line boundary found by breakBefore and
 * moves done_ there, until atEnd sees it reach height_. The caller starts new pages in between,
 * and the destructor ends the job.
 */
#include "StyledTextPrinter.h"

#include "PrinterSetup.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace {

// Sizes given in pixels are the screen's points (72 to the inch): they print at that many
// points, not at that many of the printer's dots.
void pixelSizesToPoints(QTextDocument& document)
{
    QFont base = document.defaultFont();
    // pixelSize is -1 for a font set in points, which is left as it is.
    if (base.pixelSize() > 0) {
        base.setPointSizeF(base.pixelSize());
        document.setDefaultFont(base);
    }
    QTextCursor cursor(&document);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::FontPixelSize))
                continue;
            const int pixels = format.intProperty(QTextFormat::FontPixelSize);
            format.clearProperty(QTextFormat::FontPixelSize);
            format.setFontPointSize(pixels);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

} // namespace

// The clone keeps the caller's document unchanged. The width is at least 1, because a negative
// text width would turn wrapping off.
StyledTextPrinter::StyledTextPrinter(const QTextDocument& text, PrinterSetup& setup, int width)
    : document_(text.clone()), setup_(setup), width_(std::max(1, width))
{
    QPrinter* printer = setup.printer();
    const QString file = platform::printOutputFile();
    if (!file.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
    }
    // Fonts are measured at the printer's resolution, so that point sizes print at their size.
    pixelSizesToPoints(*document_);
    document_->documentLayout()->setPaintDevice(printer);
    document_->setDocumentMargin(0);
    document_->setTextWidth(width_);
    height_ = document_->documentLayout()->documentSize().height();
    // The output format and file name have to be set before this, since it starts the job.
    painter_.begin(printer);
}

StyledTextPrinter::~StyledTextPrinter()
{
    if (painter_.isActive())
        painter_.end();
}

qreal StyledTextPrinter::breakBefore(qreal y) const
{
    const QAbstractTextDocumentLayout* layout = document_->documentLayout();
    for (QTextBlock b = document_->begin(); b.isValid(); b = b.next()) {
        const QRectF box = layout->blockBoundingRect(b);
        if (box.bottom() <= y)
            continue;
        const QTextLayout* lines = b.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal top = box.top() + line.y();
            // The minimum matters when the line starts below y, after a gap: the slice then ends
            // at y.
            if (top + line.height() > y)
                return std::min(top, y);
        }
        return std::min(box.bottom(), y);
    }
    return y;
}

void StyledTextPrinter::DrawBlock(int left, int top, int height)
{
    if (!painter_.isActive() || atEnd() || height <= 0)
        return;
    qreal end = breakBefore(done_ + height);
    if (end <= done_)
        end = done_ + height; // one line taller than the block: cut it
    painter_.save();
    // Shifts the text so that the part at done_ lands at top; the clip rectangle keeps the
    // neighbouring lines out.
    painter_.translate(left, top - done_);
    document_->drawContents(&painter_, QRectF(0, done_, width_, end - done_));
    painter_.restore();
    done_ = end;
}

bool StyledTextPrinter::atEnd() const
{
    return !painter_.isActive() || done_ >= height_;
}

void StyledTextPrinter::NewPage()
{
    if (painter_.isActive())
        setup_.printer()->newPage();
}
