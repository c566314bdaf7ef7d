// Printer setups: the setup text turns back into the same page layout and printer, and the
// styled-text printer fills pages block by block on the PDF file of the printer seam.
#include "common/TestSupport.h"
#include "platform/PrinterSetup.h"
#include "platform/StyledTextPrinter.h"

#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Three tests drive PrinterSetup and one drives StyledTextPrinter. The setup tests give the
// printer a layout, pass it through SetupString and setSetupString or read its measures, and
// compare numbers. The printing test names an output file, makes a printer on a document and a
// setup, and draws a block per page until the text runs out. The output file is state outside the
// printer, so it is named before a printer is made and cleared once that printer is gone. The
// function here then counts the pages in the finished file.
int pdfPages(const QString& path)
{
    // Latin-1 maps every byte to one character, so the binary streams of a PDF cannot upset the
    // conversion.
    const QString pdf = QString::fromLatin1(testsupport::readFile(path));
    // The page tree's own node has the type /Pages. The lookahead refuses a letter after "Page",
    // so only single pages count.
    return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

TEST(PrinterSetup, TheSetupTextTurnsBackIntoTheSameSetup)
{
    // The first case has four different margins, so two sides swapped in the text would show.
    struct Case {
        const char* name;
        QPageLayout layout;
    } cases[] = {
        {"A5 landscape in millimetres",
         QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(12.5, 7, 9, 30.25),
                     QPageLayout::Millimeter)},
        {"Letter portrait in points",
         QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(36, 72, 36, 18),
                     QPageLayout::Point)},
        {"a custom paper in inches",
         QPageLayout(QPageSize(QSizeF(5.5, 8.25), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                     QPageLayout::Portrait, QMarginsF(0.5, 0.25, 0.5, 0.75), QPageLayout::Inch)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSetup first;
        first.printer()->setOutputFormat(QPrinter::PdfFormat);
        first.printer()->setPageLayout(c.layout);
        const QString text = first.SetupString();

        PrinterSetup second;
        EXPECT_TRUE(second.setSetupString(text)) << text.toStdString();
        const QPageLayout back = second.printer()->pageLayout();
        // Equivalence compares the paper's size and not its name, which suits the custom paper
        // that has no standard name.
        EXPECT_TRUE(back.pageSize().isEquivalentTo(c.layout.pageSize()));
        EXPECT_EQ(back.orientation(), c.layout.orientation());
        EXPECT_EQ(back.units(), c.layout.units());
        EXPECT_EQ(back.margins(), c.layout.margins());
        EXPECT_EQ(second.printer()->outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(second.printer()->printerName(), first.printer()->printerName());
        // Writing the text again must give the same text, so that repeated saving and loading does
        // not drift through rounding.
        EXPECT_EQ(second.SetupString(), text);
        EXPECT_EQ(second.PageWidth(), first.PageWidth());
        EXPECT_EQ(second.PageHeight(), first.PageHeight());
        EXPECT_EQ(second.MarginLeft(), first.MarginLeft());
        EXPECT_EQ(second.MarginsVertical(), first.MarginsVertical());
    }

    // A printer of the system comes back by its name.
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // A machine without printers skips this part.
    if (!printers.isEmpty()) {
        PrinterSetup first;
        // Where the last printer is not the default one, a setup that ignored the name would fail
        // here.
        first.printer()->setPrinterName(printers.last());
        PrinterSetup second;
        EXPECT_TRUE(second.setSetupString(first.SetupString()));
        EXPECT_EQ(second.printer()->printerName(), printers.last());
    }
}

TEST(PrinterSetup, ATextThatIsNoSetupLeavesTheDefaults)
{
    PrinterSetup defaults;
    // The last text begins like a setup and breaks only at its paper. It too must be refused, with
    // the default paper left in place.
    for (const char* text : {"", "garbage", "quorvel-page-setup 1\noutput=pdf\npaper=nonsense\n"}) {
        SCOPED_TRACE(text);
        PrinterSetup setup;
        EXPECT_FALSE(setup.setSetupString(QString::fromLatin1(text)));
        EXPECT_TRUE(setup.printer()->pageLayout().pageSize().isEquivalentTo(
            defaults.printer()->pageLayout().pageSize()));
    }
}

TEST(PrinterSetup, MeasuresAreThePapersAndTheMarginsInPrinterDots)
{
    PrinterSetup setup;
    setup.printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                               QMarginsF(72, 36, 72, 108), QPageLayout::Point));
    const int dpi = setup.printer()->resolution();
    // A4 is 595 by 842 points. At 1200 dots per inch the width would be 595 / 72 * 1200, about
    // 9917 dots; the tolerance of 2 allows for rounding.
    EXPECT_NEAR(setup.PageWidth(), 595.0 / 72 * dpi, 2);
    EXPECT_NEAR(setup.PageHeight(), 842.0 / 72 * dpi, 2);
    EXPECT_EQ(setup.MarginLeft(), dpi);
    // Top and bottom together are 36 + 108 = 144 points, which is two inches. The left margin
    // above is 72 points, one inch.
    EXPECT_EQ(setup.MarginsVertical(), 2 * dpi);
}

TEST(StyledTextPrinter, BlocksFillPagesWithoutCuttingLines)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    platform::setPrintOutputFile(pdf);
    QTextDocument text;
    QFont font;
    font.setPixelSize(12); // the screen's 12 points
    text.setDefaultFont(font);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    text.setPlainText(lines.join('\n'));

    PrinterSetup setup;
    setup.printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                               QMarginsF(36, 36, 36, 36), QPageLayout::Point));
    const int dpi = setup.printer()->resolution();
    // The job opens with a page, so the count starts at 1 and grows only with NewPage.
    int pages = 1;
    {
        // The inner scope ends the printer before the pages are counted.
        StyledTextPrinter printer(text, setup, 4 * dpi);
        ASSERT_TRUE(printer.isActive());
        // Blocks of one inch: 72 points hold 5 lines of 12 points (with their leading).
        printer.DrawBlock(dpi, dpi / 2, dpi);
        // A new page is begun only while text is left, so no empty page ends the file.
        while (!printer.atEnd()) {
            printer.NewPage();
            printer.DrawBlock(dpi, dpi / 2, dpi);
            ++pages;
            // A block that took no text would keep the loop going forever; this bound turns that
            // into a failure.
            ASSERT_LT(pages, 1000);
        }
    }
    platform::setPrintOutputFile({});
    EXPECT_EQ(pdfPages(pdf), pages);
    // Five lines a block would give 40 pages. The bounds allow six to four lines, 33 to 50 pages,
    // since fonts differ in leading.
    EXPECT_GE(pages, 200 / 6);
    EXPECT_LE(pages, 200 / 4);

    // A short text fills one block of one page.
    platform::setPrintOutputFile(pdf);
    text.setPlainText("one line");
    {
        StyledTextPrinter printer(text, setup, 4 * dpi);
        printer.DrawBlock(dpi, dpi / 2, dpi);
        EXPECT_TRUE(printer.atEnd());
    }
    platform::setPrintOutputFile({});
    EXPECT_EQ(pdfPages(pdf), 1);

    // A file that cannot be written: the job does not start.
    platform::setPrintOutputFile(dir.filePath("no such folder/out.pdf"));
    {
        StyledTextPrinter printer(text, setup, 4 * dpi);
        EXPECT_FALSE(printer.isActive());
        // An inactive printer reports its end at once, so a loop like the one above would not run.
        EXPECT_TRUE(printer.atEnd());
    }
    platform::setPrintOutputFile({});
}

} // namespace
