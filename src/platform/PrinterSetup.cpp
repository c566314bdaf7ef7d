/*
 * Wraps a QPrinter and turns its page setup into a short text and back, covering printer, paper,
 * orientation and margins. SetupString() writes a header and one name=value line per setting;
 * setSetupString() finds them by name and applies what it can. Both use the same unit table, so
 * the two must change together. The page measures are computed from the printer's current layout
 * at each call, so they follow a newly applied setup.
 */
#include "PrinterSetup.h"

#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>

namespace platform {

namespace {
QString& outputFile()
{
    // The environment is read once, at the first call; a later setPrintOutputFile() replaces the
    // value, which reaches only the PrinterSetup objects made after it.
    static QString path = qEnvironmentVariable("QUORVEL_PRINT_OUTPUT_FILE");
    return path;
}
} // namespace

void setPrintOutputFile(const QString& path)
{
    outputFile() = path;
}

QString printOutputFile()
{
    return outputFile();
}

} // namespace platform

namespace {

// The first line of every setup text, with the form's version.
const QString kHeader = QStringLiteral("quorvel-page-setup 1");

// These names are written into the setup text, so changing one makes texts that hold the old name
// lose that setting when read.
const struct {
    QPageLayout::Unit unit;
    const char* name;
} kUnits[] = {
    {QPageLayout::Millimeter, "mm"}, {QPageLayout::Point, "pt"},   {QPageLayout::Inch, "in"},
    {QPageLayout::Pica, "pica"},     {QPageLayout::Didot, "didot"}, {QPageLayout::Cicero, "cicero"},
};

QString unitName(QPageLayout::Unit unit)
{
    for (const auto& u : kUnits)
        if (u.unit == unit)
            return QLatin1String(u.name);
    return QStringLiteral("pt");
}

bool unitOf(const QString& name, QPageLayout::Unit& unit)
{
    for (const auto& u : kUnits)
        if (name == QLatin1String(u.name)) {
            unit = u.unit;
            return true;
        }
    return false;
}

// A number that reads back as the same double.
QString exact(qreal v)
{
    // 17 significant digits are enough for any double: 0.1 becomes 0.10000000000000001. The
    // decimal sign is always a point, so it cannot be mistaken for the commas between the numbers.
    return QString::number(v, 'g', 17);
}

// Needs exactly count numbers: "1,,2" splits into three parts and fails for a count of 2. After a
// failure out may hold some of the numbers, so callers use it only on True.
bool numbers(const QString& text, int count, QList<qreal>& out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    out.clear();
    for (const QString& p : parts) {
        bool ok = false;
        out << p.toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

QPageSize::PageSizeId pageSizeId(const QString& key, bool& found)
{
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto pageId = QPageSize::PageSizeId(id);
        if (pageId != QPageSize::Custom && QPageSize::key(pageId) == key) {
            found = true;
            return pageId;
        }
    }
    found = false;
    return QPageSize::Custom;
}

} // namespace

PrinterSetup::PrinterSetup() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // Coordinates start at the corner of the sheet, not of the printable area, which matches the
    // full-sheet measures of PageWidth() and PageHeight().
    printer_->setFullPage(true);
    // The seam's file is the one the print dialog offers too.
    const QString file = platform::printOutputFile();
    if (!file.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(file);
    }
}

PrinterSetup::~PrinterSetup() = default;

QString PrinterSetup::SetupString() const
{
    const QPageLayout layout = printer_->pageLayout();
    const QPageSize size = layout.pageSize();
    const QSizeF points = size.definitionSize();
    const QMarginsF m = layout.margins();
    QStringList lines{kHeader};
    lines << QStringLiteral("output=") +
                 (printer_->outputFormat() == QPrinter::PdfFormat ? QStringLiteral("pdf")
                                                                  : QStringLiteral("printer"));
    lines << QStringLiteral("printer=") + printer_->printerName();
    if (size.id() == QPageSize::Custom)
        lines << QStringLiteral("paper=custom %1,%2 %3")
                     .arg(exact(points.width()), exact(points.height()),
                          unitName(QPageLayout::Unit(size.definitionUnits())));
    else
        lines << QStringLiteral("paper=") + QPageSize::key(size.id());
    lines << QStringLiteral("orientation=") + (layout.orientation() == QPageLayout::Landscape
                                                   ? QStringLiteral("landscape")
                                                   : QStringLiteral("portrait"));
    lines << QStringLiteral("margins=%1,%2,%3,%4 %5")
                 .arg(exact(m.left()), exact(m.top()), exact(m.right()), exact(m.bottom()),
                      unitName(layout.units()));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Returns True only when every setting was found and understood. A wrong header changes nothing;
// after that each setting stands alone, so a text naming an unknown printer still sets the paper,
// and an unreadable setting leaves the layout's present value.
bool PrinterSetup::setSetupString(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.takeFirst() != kHeader)
        return false;
    QHash<QString, QString> values;
    for (const QString& line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Only the first = divides, so a printer name may contain one. Of repeated names the last
        // wins.
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    bool whole = true;

    // The printer first: choosing a printer can reset the page layout to its defaults.
    if (values.value(QStringLiteral("output")) == QLatin1String("pdf")) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
    } else {
        const QString name = values.value(QStringLiteral("printer"));
        if (QPrinterInfo::availablePrinterNames().contains(name)) {
            printer_->setOutputFormat(QPrinter::NativeFormat);
            printer_->setPrinterName(name);
        } else {
            whole = false;
        }
    }

    QPageLayout layout = printer_->pageLayout();
    const QString paper = values.value(QStringLiteral("paper"));
    if (paper.startsWith(QLatin1String("custom "))) {
        // The prefix is 7 characters long: "custom 300,400 pt" leaves "300,400" for the size and
        // "pt" for its unit.
        const QStringList parts = paper.mid(7).split(QLatin1Char(' '));
        QList<qreal> wh;
        QPageLayout::Unit unit;
        if (parts.size() == 2 && numbers(parts[0], 2, wh) && unitOf(parts[1], unit))
            layout.setPageSize(QPageSize(QSizeF(wh[0], wh[1]), QPageSize::Unit(unit)));
        else
            whole = false;
    } else {
        bool found = false;
        const QPageSize::PageSizeId id = pageSizeId(paper, found);
        if (found)
            layout.setPageSize(QPageSize(id));
        else
            whole = false;
    }
    const QString orientation = values.value(QStringLiteral("orientation"));
    if (orientation == QLatin1String("landscape"))
        layout.setOrientation(QPageLayout::Landscape);
    else if (orientation == QLatin1String("portrait"))
        layout.setOrientation(QPageLayout::Portrait);
    else
        whole = false;
    const QStringList margins = values.value(QStringLiteral("margins")).split(QLatin1Char(' '));
    QList<qreal> m;
    QPageLayout::Unit unit;
    if (margins.size() == 2 && numbers(margins[0], 4, m) && unitOf(margins[1], unit)) {
        // The units go first because the margins are numbers in those units; clearing the minimum
        // keeps the layout from refusing small margins.
        layout.setUnits(unit);
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(QMarginsF(m[0], m[1], m[2], m[3]));
    } else {
        whole = false;
    }
    printer_->setPageLayout(layout);
    return whole;
}

int PrinterSetup::PageWidth() const
{
    // The whole sheet, margins included, at the printer's resolution: upright Letter, 8.5 inches
    // wide, at 1200 dots per inch gives 10200; turned to landscape, 13200.
    return printer_->pageLayout().fullRectPixels(printer_->resolution()).width();
}

int PrinterSetup::PageHeight() const
{
    return printer_->pageLayout().fullRectPixels(printer_->resolution()).height();
}

int PrinterSetup::MarginLeft() const
{
    return printer_->pageLayout().marginsPixels(printer_->resolution()).left();
}

int PrinterSetup::MarginsVertical() const
{
    // At 1200 dots per inch a top margin of 0.5 inch and a bottom one of 1 inch give 600 + 1200 =
    // 1800.
    const QMargins m = printer_->pageLayout().marginsPixels(printer_->resolution());
    return m.top() + m.bottom();
}
