// The dialect's matching rules on word-indexed fields ("begin with", "equal", "contain"), text
// comparison without regard to case or accents, ordering and IN lists.
#include "db_support.h"

namespace {

// Runs dialect queries against a small fixed set of records and compares the headwords that come
// back, order included. SetUp fills two books; beginWith, equal and contain each wrap a term in
// one form of condition and pass it to lookup, which joins the book table and sorts by book, then
// headword. The tests share this data and count on its size: 15 records in the first book and 1 in
// the second. Adding or removing an entry therefore changes expected lists and the totals 14, 15
// and 16 further down.
class DbMatching : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        book = db->books->add(QStringLiteral("Main dictionary"), QStringLiteral("Main Dictionary"));
        other = db->books->add(QStringLiteral("Phrase book"), QStringLiteral("Phrase Book"));
        const struct {
            const char* o;
            const char* t;
            const char* alt;
        } entries[] = {
            {"apple", "manzana; poma", ""},
            {"Apple pie", "tarta de manzana", ""},
            {"café", "coffee shop", ""},
            {"cafe", "café", ""},
            {"o'clock", "en punto", ""},
            {"well-known", "conocido", ""},
            {"c++", "lenguaje de programación", ""},
            {"c", "letra c", ""},
            {"ice cream", "helado", ""},
            {"iced tea", "té helado", ""},
            {"niño", "child", ""},
            {"Straße", "street", ""},
            {"encyclopædia", "enciclopedia", ""},
            {"hidden", "oculto", "secretword"},
            {"Ábaco", "abacus", ""},
        };
        for (const auto& e : entries)
            db->dic->add(QString::fromUtf8(e.o), QString::fromUtf8(e.t), QString::fromUtf8(e.alt), book);
        // The same headword again, in the second book: lists sorted by book show it as a second
        // "apple" at the end, and it is the one record left when the first book is emptied.
        db->dic->add(QStringLiteral("apple"), QStringLiteral("manzana (frase)"), QString(), other);
    }

    QStringList lookup(const QString& condition)
    {
        // The condition is pasted in after an AND, which binds tighter than OR, so a condition
        // with OR at its top level must bring its own parentheses. Otherwise the join with the
        // books would hold for its first part alone.
        return select(QStringLiteral("SELECT d.original, d.translated, b.bookName FROM [Dictionary] d, "
                                     "[books] b WHERE d.myBook=b.RecID AND ") +
                      condition + QStringLiteral(" ORDER BY d.myBook, d.original"));
    }
    QStringList beginWith(const QString& escapedTerm)
    {
        // LEFT with length 0 is how the dialect writes "a word begins with". The term goes in
        // unchanged, so quotes and plus signs must already be escaped by the caller.
        return lookup(QStringLiteral("(LEFT(d.searchIn,0)='") + escapedTerm + QStringLiteral("')"));
    }
    QStringList equal(const QString& escapedTerm)
    {
        // Equality on searchInVisible asks for whole words and leaves out the extra search text,
        // unlike the searchIn field used by the two other helpers.
        return lookup(QStringLiteral("(d.searchInVisible='") + escapedTerm + QStringLiteral("')"));
    }
    QStringList contain(const QString& pattern)
    {
        // LIKE takes a regular expression here, not SQL wildcards, and no_case after the literal
        // makes it ignore case.
        return lookup(QStringLiteral("d.searchIn LIKE '") + pattern + QStringLiteral("' no_case"));
    }

    uint32_t book = 0, other = 0;
};

struct Case {
    const char* term; // as the lookup writes it into the query (escaped, lower case)
    QStringList expected;
};

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

TEST_F(DbMatching, BeginWithFindsWordStartsWithoutRegardToCaseOrAccents)
{
    // A term of several words must match them in sequence, the last one as a beginning: "ice c"
    // finds "ice cream" but not "iced tea", while "ice" finds both. The fold may lengthen a
    // letter, so "strasse" reaches "Straße" and "encyclopae" reaches "encyclopædia". "elado" and
    // "pple" occur inside words only and must find nothing.
    const Case cases[] = {
        {"appl", L({"apple", "Apple pie", "apple"})},
        {"apple pie", L({"Apple pie"})},
        {"manzana", L({"apple", "Apple pie", "apple"})},
        {"cafe", L({"cafe", "café"})},
        {"caf\xc3\xa9", L({"cafe", "café"})},
        {"o\\'clock", L({"o'clock"})},
        {"clock", L({"o'clock"})},
        {"well", L({"well-known"})},
        {"known", L({"well-known"})},
        {"well-kn", L({"well-known"})},
        {"c\\+\\+", L({"c++"})},
        {"c\\+", L({"c++"})},
        {"ice c", L({"ice cream"})},
        {"ice", L({"ice cream", "iced tea"})},
        {"nino", L({"niño"})},
        {"strasse", L({"Straße"})},
        {"encyclopae", L({"encyclopædia"})},
        {"secret", L({"hidden"})},
        {"abac", L({"Ábaco"})},
        {"elado", L({})},
        {"pple", L({})},
        {"zzz", L({})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(beginWith(QString::fromUtf8(c.term)), c.expected) << c.term;
}

TEST_F(DbMatching, EqualFindsWholeWordsOfHeadwordAndTranslations)
{
    // The term has to end where a word ends: "ice" finds "ice cream" but no longer "iced tea", and
    // "appl" finds nothing. It need not fill the field, so "apple" also brings "Apple pie".
    const Case cases[] = {
        {"apple", L({"apple", "Apple pie", "apple"})},
        {"appl", L({})},
        {"c\\+\\+", L({"c++"})},
        {"c", L({"c", "c++"})}, // "c" stands as a word of "c++" ('+' is no letter)
        {"c\\+", L({"c++"})},
        {"o\\'clock", L({"o'clock"})},
        {"clock", L({"o'clock"})},
        {"well-known", L({"well-known"})},
        {"well", L({"well-known"})},
        {"ice cream", L({"ice cream"})},
        {"ice", L({"ice cream"})},
        {"caf\xc3\xa9", L({"cafe", "café"})},
        {"te", L({"iced tea"})}, // té
        {"helado", L({"ice cream", "iced tea"})},
        {"secretword", L({})}, // only in the extra search text, which equal does not look at
        {"nino", L({"niño"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equal(QString::fromUtf8(c.term)), c.expected) << c.term;
}

TEST_F(DbMatching, ContainMatchesTheRegularExpressionAnywhere)
{
    // Here accents count, since the pattern runs as a regular expression: both spellings must be
    // named in it, as in "ni[nñ]o". "e c" finds the record cafe/café across the join of headword
    // and translation, so the searched text holds the two one space apart.
    const Case cases[] = {
        // The accent pattern of the lookup: c, the class of a, f, the class of e.
        {"[c\xc3\xa7][a\xc3\xa1\xc3\xa0\xc3\xa2\xc3\xa4\xc3\xa3\xc3\xa5]f[e\xc3\xa9\xc3\xa8\xc3\xaa\xc3\xab]",
         L({"cafe", "café"})},
        {"anzan", L({"apple", "Apple pie", "apple"})},
        {"ELAD", L({"ice cream", "iced tea"})},
        {"c\\+\\+", L({"c++"})},
        {"o\\'cl", L({"o'clock"})},
        {"l-k", L({"well-known"})},
        {"stra(ss|\xc3\x9f)e", L({"Straße"})},
        {"cretw", L({"hidden"})},
        {"ni[n\xc3\xb1]o", L({"niño"})},
        {"pp", L({"apple", "Apple pie", "apple"})}, // too short for the index: a scan
        {"^app", L({"apple", "Apple pie", "apple"})}, // other syntax: a scan
        {"qqq", L({})},
        {"e c", L({"cafe", "ice cream"})}, // not "café coffee": é is no e here
    };
    for (const Case& c : cases)
        EXPECT_EQ(contain(QString::fromUtf8(c.term)), c.expected) << c.term;
}

TEST_F(DbMatching, ContainWithoutNoCaseRespectsCase)
{
    // Without no_case the capital counts: "App" is in "Apple pie" but in neither of the two
    // "apple" records.
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE original LIKE 'App' ORDER BY original")),
              L({"Apple pie"}));
}

TEST_F(DbMatching, ResultsComeByBookThenHeadwordIgnoringCaseAndAccents)
{
    // Selects the book name instead of the headword, because the headwords alone would not tell
    // which book a row came from. Two records of the first book have a word beginning with
    // "apple", and one of the second.
    const QStringList books = select(
        QStringLiteral("SELECT b.bookName FROM [Dictionary] d, [books] b WHERE d.myBook=b.RecID AND "
                       "(LEFT(d.searchIn,0)='apple') ORDER BY d.myBook, d.original"));
    EXPECT_EQ(books, L({"Main dictionary", "Main dictionary", "Phrase book"}));
    // By plain character codes "Apple pie" would come first and "Ábaco" last; the fold compares
    // them as "abaco", "apple" and "apple pie".
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE myBook=%1 AND "
                                    "(LEFT(searchIn,0)='a') ORDER BY original")
                         .arg(book)),
              L({"Ábaco", "apple", "Apple pie"}));
    // Ties of the fold are broken by the plain text, the same way every time.
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE LEFT(original,0)='caf' "
                                    "ORDER BY original DESC")),
              L({"café", "cafe"}));
}

TEST_F(DbMatching, BookFilterAndInListsSelectBooks)
{
    EXPECT_EQ(lookup(QStringLiteral("(d.myBook=%1) AND (d.searchInVisible='apple')").arg(other)), L({"apple"}));
    EXPECT_EQ(lookup(QStringLiteral("(d.myBook=%1 OR d.myBook=%2) AND (d.searchInVisible='apple')")
                         .arg(book)
                         .arg(other)),
              L({"apple", "Apple pie", "apple"}));
    EXPECT_EQ(lookup(QStringLiteral("d.myBook IN (%1) AND (d.searchInVisible='apple')").arg(other)), L({"apple"}));
    // Text in an IN list follows the same fold as "=": both names are written here in another case
    // than the one stored.
    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books WHERE fileName IN ('main dictionary', "
                                    "'PHRASE BOOK') ORDER BY bookName")),
              L({"Main dictionary", "Phrase book"}));
    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books WHERE fileName NOT IN ('Phrase Book')")),
              L({"Main dictionary"}));
}

TEST_F(DbMatching, ConditionsOfAnyLengthWork)
{
    // Thousands of terms joined by AND, by OR and in an IN list, on every path: a delete, a
    // lookup with a book filter, a plain select.
    constexpr int Terms = 16000;
    QString notThese, books, list;
    for (int i = 0; i < Terms; ++i) {
        // Each of these terms is true for both books, so they leave the outcome to the one
        // condition added at the delete.
        notThese += (i ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) +
                    QStringLiteral("fileName<>'gone %1'").arg(i);
        // The one book number that exists sits in the middle, at term 8000, among numbers no book
        // has. A condition cut short or evaluated in part would miss it. The parenthesis opened by
        // the first term is closed where the text is used.
        books += (i ? QStringLiteral(" OR d.myBook=") : QStringLiteral("(d.myBook=")) +
                 QString::number(i == Terms / 2 ? other : book + 1000 + i);
        // In this list the real number comes last, at term 15999, so the whole list has to be read
        // to find it.
        list += (i ? QStringLiteral(", ") : QString()) + QString::number(i == Terms - 1 ? other : 5000 + i);
    }
    EXPECT_EQ(lookup(books + QStringLiteral(") AND (d.searchInVisible='apple')")), L({"apple"}));
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Dictionary d WHERE d.myBook IN (%1)").arg(list)), L({"1"}));
    // An odd number of NOTs comes down to one: of the 16 records the two "apple" headwords drop
    // out, which leaves 14.
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Dictionary WHERE ") + QStringLiteral("NOT ").repeated(20001) +
                     QStringLiteral("(original='apple')")),
              L({"14"}));
    // Up to the bound of nesting every path answers, word conditions and NOT included.
    QString nested = QStringLiteral("(LEFT(d.searchIn,0)='apple')");
    // Each round wraps the text in "not in the second book, or ...". Records of the first book
    // pass at the outermost level; the one in the second book passes only if the innermost word
    // condition is reached and holds. All 16 records must therefore come back, with that one last.
    for (int i = 1; i < 16; ++i) // 16 levels of parentheses with the innermost
        nested = QStringLiteral("(NOT (d.myBook=%1) OR %2)").arg(other).arg(nested);
    EXPECT_EQ(lookup(nested).size(), 16);
    EXPECT_EQ(lookup(nested).back(), QStringLiteral("apple"));
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Dictionary d WHERE ") + nested), L({"16"}));
    // Comes after the counts above, since it removes the first book. The long chain spares both
    // books and the added condition spares the second, so exactly one row goes.
    EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM books") + notThese + QStringLiteral(" AND fileName<>'Phrase Book'")), 1);
    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books")), L({"Phrase book"}));

    // Parentheses nest up to a bound: deeper text is refused with an exception, never a crash.
    const QString deep = QString(QStringLiteral("(")).repeated(5000) + QStringLiteral("d.myBook=1") +
                         QString(QStringLiteral(")")).repeated(5000);
    // The condition inside the 5000 parentheses is a plain valid one, so the depth alone is what
    // gets it refused.
    EXPECT_THROW(db->SqlSelect(QStringLiteral("SELECT d.RecID FROM Dictionary d WHERE ") + deep), VException);
}

TEST_F(DbMatching, PlainTextComparesWithoutRegardToCaseOrAccents)
{
    // Descending by name puts "Phrase Book" before "Main Dictionary", hence the second book's
    // RecID first.
    EXPECT_EQ(select(QStringLiteral("SELECT RecID FROM books WHERE fileName='Phrase Book' OR "
                                    "fileName='Main Dictionary' ORDER BY fileName DESC")),
              (QStringList{QString::number(other), QString::number(book)}));
    // "<>" uses the fold too: each name differs from the stored one in case alone, so it counts as
    // equal and both books are left out.
    EXPECT_EQ(select(QStringLiteral("SELECT bookName FROM books WHERE fileName<>'phrase book' AND "
                                    "fileName<>'MAIN DICTIONARY' ORDER BY bookName")),
              L({}));
    EXPECT_EQ(select(QStringLiteral("SELECT original FROM Dictionary WHERE original='CAFE' ORDER BY original")),
              L({"cafe", "café"}));
    // Equality on a plain field compares the whole text, so "Apple pie" stays in the count: 16
    // records less the two "apple".
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Dictionary WHERE NOT (original='apple')")),
              L({"14"}));
}

TEST_F(DbMatching, RecordsAddedLaterAreFoundAfterDeletes)
{
    EXPECT_EQ(db->SqlExecute(QStringLiteral("DELETE FROM Dictionary WHERE myBook=%1").arg(book)), 15);
    EXPECT_EQ(beginWith(QStringLiteral("appl")), L({"apple"}));
    // Checks that the fragment is absent before the record with it is added, so that the later hit
    // can only come from the new record.
    EXPECT_EQ(contain(QStringLiteral("esauc")), L({}));
    db->dic->add(QStringLiteral("applesauce"), QStringLiteral("compota de manzana"), QString(), book);
    // The new record sorts first because its book comes before the one that holds "apple", not
    // because of its spelling.
    EXPECT_EQ(beginWith(QStringLiteral("appl")), L({"applesauce", "apple"}));
    EXPECT_EQ(contain(QStringLiteral("esauc")), L({"applesauce"}));
    EXPECT_EQ(equal(QStringLiteral("compota")), L({"applesauce"}));
}

} // namespace
