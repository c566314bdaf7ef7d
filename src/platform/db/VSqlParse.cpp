/*
 * Turns the text of a SELECT, DELETE or UPDATE into a VSqlParse::Statement whose names are already
 * resolved to the tables and fields of the database. The whole text is cut into tokens first; a
 * recursive descent Parser then walks them with a single position, which only a SELECT moves back,
 * because its columns stand before the tables they refer to. Conditions are built bottom up from
 * parseOr down to parsePrimary, and compare() and like() check the operand types as each leaf is
 * made. Errors leave as a VException, so a caller gets a complete statement or none.
 */
#include "VSqlParse.h"

#include "VBaseObject.h"
#include "VDataBase.h"
#include "VException.h"
#include "VField.h"
#include "VSqlFunctions.h"
#include "VVarChar.h"

#include <QDate>
#include <QTime>
#include <algorithm>

namespace {

// For the literal 'a\.b' text is a.b and raw is a\.b: values use text, while LIKE takes raw so
// that its backslashes reach the regular expression.
struct Token {
    enum Type { Ident, Name, String, Number, Sym, End } type = End;
    QString text; // identifier, bracketed name, decoded literal, symbol
    QString raw;  // a literal as written between its quotes
    int64_t number = 0;
    qsizetype pos = 0;
};

// Positions count from 0 inside the parser and from 1 in messages.
[[noreturn]] void syntax(const QString& sql, qsizetype pos, const QString& what)
{
    throw VException(QStringLiteral("SQL: %1 at character %2 of \"%3\"").arg(what).arg(pos + 1).arg(sql),
                     VErr::Syntax);
}

// The list always ends with an End token. The parser relies on it: any other token has a
// successor, so looking one token ahead stays inside the list.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c.isLetter() || c == u'_') {
            const qsizetype b = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_'))
                ++i;
            t.type = Token::Ident;
            t.text = s.mid(b, i - b);
        } else if (c.isDigit()) {
            const qsizetype b = i;
            while (i < n && s[i].isDigit())
                ++i;
            bool ok = false;
            // The minus sign is a token of its own, so the digits alone must fit 64 bits:
            // 9223372036854775807 passes, one more is refused.
            t.number = s.mid(b, i - b).toLongLong(&ok);
            if (!ok)
                syntax(s, b, QStringLiteral("number out of range"));
            t.type = Token::Number;
            t.text = s.mid(b, i - b);
        } else if (c == u'\'') {
            ++i;
            const qsizetype b = i;
            while (i < n && s[i] != u'\'') {
                // A backslash takes the next character as it is, so 'it\'s' reads as it's and \n
                // is a plain n. A backslash at the very end of the text leaves the literal
                // unterminated.
                if (s[i] == u'\\') {
                    if (++i >= n)
                        break;
                }
                t.text += s[i++];
            }
            if (i >= n)
                syntax(s, t.pos, QStringLiteral("unterminated text literal"));
            t.raw = s.mid(b, i - b);
            ++i;
            t.type = Token::String;
        } else if (c == u'[') {
            // The first closing bracket ends the name; there is no escape for it. Such names are
            // accepted only where a table is named, and may hold spaces or spell a keyword.
            const qsizetype close = s.indexOf(u']', i);
            if (close < 0)
                syntax(s, i, QStringLiteral("unterminated [name]"));
            t.type = Token::Name;
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
        } else {
            // Two-character operators are tried first, otherwise <= would come out as < and =. The
            // length of text then says how far to advance.
            static const QString two[] = {QStringLiteral("<>"), QStringLiteral("!="),
                                          QStringLiteral("<="), QStringLiteral(">=")};
            t.type = Token::Sym;
            for (const QString& op : two)
                if (s.mid(i, 2) == op)
                    t.text = op;
            if (t.text.isEmpty()) {
                if (!QStringLiteral("=<>(),.*;-").contains(c))
                    syntax(s, i, QStringLiteral("unexpected character '%1'").arg(c));
                t.text = c;
            }
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// Words that cannot stand bare as a table name, a table alias or the start of a field reference.
// LEFT and COUNT are not among them: parseOperand and parseSelect look for those two themselves
// before they try a field.
const char* const Keywords[] = {"SELECT", "FROM",  "WHERE", "AND",   "OR",     "NOT",
                                "ORDER",  "BY",    "ASC",   "DESC",  "LIKE",   "IN",
                                "AS",     "DELETE", "UPDATE", "SET", "NO_CASE", "INSERT"};

bool isKeyword(const QString& s)
{
    for (const char* k : Keywords)
        if (s.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

using Ref = VSqlParse::Ref;
using Cond = VSqlParse::Cond;

// One side of a comparison. Left keeps the field in ref but is not isRef(), so the type tests are
// false for it and compare() has to handle it on its own.
struct Operand {
    enum Kind { Field, RecId, Str, Num, Left } kind = Str;
    Ref ref;
    QString str;
    int64_t number = 0;
    qsizetype pos = 0;

    bool isRef() const { return kind == Field || kind == RecId; }
    bool isText() const { return kind == Field && ref.isText(); }
    // A literal's ref has no field, which Ref::isNumeric would take for RecID, so isRef() is asked
    // first.
    bool isNumeric() const { return isRef() && ref.isNumeric(); }
    bool isDate() const { return kind == Field && ref.isDate(); }
};

Cond node(Cond::Kind kind)
{
    Cond c;
    c.kind = kind;
    return c;
}

Cond negated(Cond a)
{
    Cond c = node(Cond::Not);
    c.children.push_back(std::move(a));
    return c;
}

// Terms joined by AND or OR; one term stands alone.
Cond joined(Cond::Kind kind, std::vector<Cond> terms)
{
    if (terms.size() == 1)
        return std::move(terms.front());
    Cond c = node(kind);
    c.children = std::move(terms);
    return c;
}

// One instance parses one text, since run() moves st_ out. pos_ steps only over tokens known not
// to be End, so cur() is valid at any point.
class Parser {
public:
    Parser(const QString& text, const VDataBase& db) : sql_(text), db_(db), toks_(tokenize(text)) {}

    VSqlParse::Statement run()
    {
        if (acceptWord("SELECT"))
            parseSelect();
        else if (acceptWord("DELETE"))
            parseDelete();
        else if (acceptWord("UPDATE"))
            parseUpdate();
        else if (peekWord("INSERT"))
            fail(QStringLiteral("INSERT is not offered (records are added with AddRecord)"));
        else
            fail(QStringLiteral("SELECT, DELETE or UPDATE expected"));
        // One closing semicolon is allowed, and after it only the end, so a text holds exactly one
        // statement.
        acceptSym(";");
        if (cur().type != Token::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(cur().text));
        return std::move(st_);
    }

private:
    // --- tokens
    const Token& cur() const { return toks_[pos_]; }
    [[noreturn]] void fail(const QString& what) const { syntax(sql_, cur().pos, what); }
    bool peekWord(const char* w) const
    {
        return cur().type == Token::Ident && cur().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool acceptWord(const char* w)
    {
        if (!peekWord(w))
            return false;
        ++pos_;
        return true;
    }
    void expectWord(const char* w)
    {
        if (!acceptWord(w))
            fail(QStringLiteral("%1 expected").arg(QLatin1String(w)));
    }
    bool peekSym(const char* s) const { return cur().type == Token::Sym && cur().text == QLatin1String(s); }
    bool acceptSym(const char* s)
    {
        if (!peekSym(s))
            return false;
        ++pos_;
        return true;
    }
    void expectSym(const char* s)
    {
        if (!acceptSym(s))
            fail(QStringLiteral("\"%1\" expected").arg(QLatin1String(s)));
    }

    // --- tables and fields
    VBaseObject* tableNamed(const QString& name)
    {
        VBaseObject* t = db_.Table(name);
        if (!t)
            throw VException(QStringLiteral("SQL: unknown table \"%1\" in \"%2\"").arg(name, sql_),
                             VErr::Schema);
        return t;
    }

    void parseTableRef()
    {
        if (cur().type != Token::Ident && cur().type != Token::Name)
            fail(QStringLiteral("table name expected"));
        // Only a bare keyword is refused; in brackets, as [Order], it can name a table.
        if (cur().type == Token::Ident && isKeyword(cur().text))
            fail(QStringLiteral("table name expected"));
        VSqlParse::Scope s;
        s.table = tableNamed(cur().text);
        s.alias = s.table->Name();
        ++pos_;
        const bool as = acceptWord("AS");
        // The keyword test keeps WHERE in "FROM T WHERE" from being read as an alias. A given
        // alias replaces the table's name: after "FROM T a" a field is a.X, and T.X is unknown.
        if (cur().type == Token::Ident && !isKeyword(cur().text)) {
            s.alias = cur().text;
            ++pos_;
        } else if (as) {
            fail(QStringLiteral("alias expected"));
        }
        // parseRef finds a table by its alias without regard to case, so aliases must differ.
        // Joining a table to itself needs at least one alias: "FROM T, T" is refused, "FROM T, T
        // b" is not.
        for (const VSqlParse::Scope& o : st_.scopes)
            if (o.alias.compare(s.alias, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("\"%1\" named twice in FROM").arg(s.alias));
        st_.scopes.push_back(s);
    }

    static bool isRecId(const QString& s) { return s.compare(u"RecID", Qt::CaseInsensitive) == 0; }

    // A field reference at the current token: name, alias.name, RecID, alias.RecID.
    Operand parseRef()
    {
        // st_.scopes must be filled before this is called, as names are looked up in it.
        Operand o;
        o.pos = cur().pos;
        if (cur().type != Token::Ident || isKeyword(cur().text))
            fail(QStringLiteral("field expected"));
        QString first = cur().text;
        ++pos_;
        QString name = first;
        int scope = -1;
        const auto& scopes = st_.scopes;
        if (acceptSym(".")) {
            if (cur().type != Token::Ident)
                fail(QStringLiteral("field name expected after \"%1.\"").arg(first));
            name = cur().text;
            ++pos_;
            for (size_t k = 0; k < scopes.size(); ++k)
                if (scopes[k].alias.compare(first, Qt::CaseInsensitive) == 0)
                    scope = int(k);
            if (scope < 0)
                throw VException(QStringLiteral("SQL: unknown table alias \"%1\" in \"%2\"").arg(first, sql_),
                                 VErr::Schema);
        } else {
            // A bare name must belong to exactly one table. RecID counts as found in each of them,
            // so with two tables in FROM it needs an alias.
            for (size_t k = 0; k < scopes.size(); ++k) {
                if (isRecId(name) || scopes[k].table->Field(name)) {
                    if (scope >= 0)
                        throw VException(QStringLiteral("SQL: \"%1\" is ambiguous in \"%2\"").arg(name, sql_),
                                         VErr::Schema);
                    scope = int(k);
                }
            }
        }
        // RecID is tested before the fields and leaves ref.field null. That null is how
        // Ref::isNumeric and parseSelect recognise it later.
        if (scope >= 0 && isRecId(name)) {
            o.kind = Operand::RecId;
        } else if (scope >= 0 && scopes[size_t(scope)].table->Field(name)) {
            o.kind = Operand::Field;
            o.ref.field = scopes[size_t(scope)].table->Field(name);
        } else {
            // Reached by a bare name that no table has, with scope still -1, and by a qualified
            // one that its table lacks.
            throw VException(QStringLiteral("SQL: unknown field \"%1\" in \"%2\"").arg(name, sql_),
                             VErr::Schema);
        }
        o.ref.scope = scope;
        return o;
    }

    // --- SELECT
    void parseSelect()
    {
        st_.kind = VSqlParse::Kind::Select;
        // The columns are read once the tables of FROM are known.
        const size_t columnsAt = pos_;
        // The first pass only looks for FROM outside parentheses. Without one it stops at End, and
        // expectWord reports the error there.
        int depth = 0;
        while (cur().type != Token::End && !(depth == 0 && peekWord("FROM"))) {
            if (peekSym("("))
                ++depth;
            if (peekSym(")"))
                --depth;
            ++pos_;
        }
        expectWord("FROM");
        do
            parseTableRef();
        while (acceptSym(","));
        const size_t afterFrom = pos_;
        // Second pass, now with the scopes known: back to the columns, and afterwards on to the
        // token behind the tables.
        pos_ = columnsAt;
        do {
            VSqlParse::Column c;
            if (acceptWord("COUNT")) {
                c.count = true;
                expectSym("(");
                expectSym("*");
                expectSym(")");
                c.column.type = VFieldType::ULong;
                c.column.name = QStringLiteral("COUNT");
            } else {
                if (peekSym("*"))
                    fail(QStringLiteral("name the columns (SELECT * is not offered)"));
                c.ref = parseRef().ref;
                c.column.type = c.ref.field ? c.ref.field->Type() : VFieldType::ULong;
                c.column.name = c.ref.field ? c.ref.field->Name() : QStringLiteral("RecID");
            }
            if (acceptWord("AS")) {
                if (cur().type != Token::Ident)
                    fail(QStringLiteral("column alias expected"));
                c.column.name = cur().text;
                ++pos_;
            }
            st_.columns.push_back(c);
        } while (acceptSym(","));
        // The column list has to end at FROM. In "SELECT a b FROM T" the pass stops at b, which is
        // refused here.
        if (!peekWord("FROM"))
            fail(QStringLiteral("\",\" or FROM expected"));
        pos_ = afterFrom;

        if (acceptWord("WHERE"))
            st_.where = std::make_unique<Cond>(parseOr());
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                VSqlParse::OrderKey k;
                // Sort keys are resolved against the tables of FROM, so a column alias does not
                // work here, and a key need not be among the columns.
                k.ref = parseRef().ref;
                k.desc = acceptWord("DESC");
                // Ascending is the default; ASC is only consumed.
                if (!k.desc)
                    acceptWord("ASC");
                st_.order.push_back(k);
            } while (acceptSym(","));
        }
    }

    // --- DELETE and UPDATE
    void parseSingleTable()
    {
        // No alias is read here, so the statement has one scope, known by the table's own name.
        if (cur().type != Token::Ident && cur().type != Token::Name)
            fail(QStringLiteral("table name expected"));
        VSqlParse::Scope s;
        s.table = tableNamed(cur().text);
        s.alias = s.table->Name();
        st_.scopes.push_back(s);
        ++pos_;
    }

    void parseDelete()
    {
        st_.kind = VSqlParse::Kind::Delete;
        expectWord("FROM");
        parseSingleTable();
        if (acceptWord("WHERE"))
            st_.where = std::make_unique<Cond>(parseOr());
    }

    void parseUpdate()
    {
        st_.kind = VSqlParse::Kind::Update;
        parseSingleTable();
        expectWord("SET");
        do {
            const Operand f = parseRef();
            if (f.kind != Operand::Field)
                fail(QStringLiteral("RecID cannot be set"));
            expectSym("=");
            // The new value is a literal; another field or an expression is refused by parseValue.
            const Operand v = parseValue();
            VSqlParse::Set set;
            set.field = f.ref.field;
            switch (set.field->Type()) {
            case VFieldType::VarChar: {
                if (v.kind != Operand::Str)
                    typeError(v, QStringLiteral("text"));
                // Longer text is cut at the field's length, never inside a character.
                const int max = static_cast<VVarChar*>(set.field)->MaxLength();
                set.text = v.str;
                // The length counts UTF-16 units. With max = 3, "ab" and an emoji make 4 units;
                // the unit at index 2 is a high surrogate, so the text is cut to 2. A max of 0 or
                // less sets no limit.
                if (max > 0 && set.text.size() > max)
                    set.text.truncate(set.text[max - 1].isHighSurrogate() ? max - 1 : max);
                break;
            }
            case VFieldType::DateTime:
                set.text = dateOf(v);
                break;
            case VFieldType::ULong:
            case VFieldType::ObjectPtr:
                if (v.kind != Operand::Num)
                    typeError(v, QStringLiteral("number"));
                set.number = v.number;
                break;
            }
            st_.sets.push_back(set);
        } while (acceptSym(","));
        if (acceptWord("WHERE"))
            st_.where = std::make_unique<Cond>(parseOr());
    }

    // --- conditions
    // Parentheses nest at most this deep: the parse, every walk of the condition and SQLite's
    // parser then stay within their stacks whatever the text (a chain of NOTs is one NOT or
    // none, AND and OR chains are flat).
    static constexpr int MaxNesting = 16;

    // OR binds loosest, then AND, then NOT: "a = 1 OR b = 2 AND c = 3" becomes Or(a = 1, And(b =
    // 2, c = 3)). A chain gives one node with many children, not a nested one.
    Cond parseOr()
    {
        std::vector<Cond> terms;
        terms.push_back(parseAnd());
        while (acceptWord("OR"))
            terms.push_back(parseAnd());
        return joined(Cond::Or, std::move(terms));
    }
    Cond parseAnd()
    {
        std::vector<Cond> terms;
        terms.push_back(parseNot());
        while (acceptWord("AND"))
            terms.push_back(parseNot());
        return joined(Cond::And, std::move(terms));
    }
    Cond parseNot()
    {
        int nots = 0;
        while (acceptWord("NOT"))
            ++nots;
        Cond c = parsePrimary();
        // NOT NOT x is x (also in three-valued logic).
        return nots % 2 ? negated(std::move(c)) : std::move(c);
    }

    Operand parseValue()
    {
        Operand o;
        o.pos = cur().pos;
        if (cur().type == Token::String) {
            o.kind = Operand::Str;
            o.str = cur().text;
            ++pos_;
        } else if (cur().type == Token::Number ||
                   (peekSym("-") && toks_[pos_ + 1].type == Token::Number)) {
            const bool neg = acceptSym("-");
            o.kind = Operand::Num;
            // The tokenizer admits at most 9223372036854775807, so the negation cannot overflow.
            o.number = neg ? -cur().number : cur().number;
            ++pos_;
        } else {
            fail(QStringLiteral("literal expected"));
        }
        return o;
    }

    Operand parseOperand()
    {
        // A minus sign always goes to parseValue, which refuses it unless a number follows.
        if (cur().type == Token::String || cur().type == Token::Number || peekSym("-"))
            return parseValue();
        if (acceptWord("LEFT")) {
            expectSym("(");
            Operand o = parseRef();
            if (!o.isText())
                fail(QStringLiteral("LEFT takes a text field"));
            expectSym(",");
            if (cur().type != Token::Number || cur().number != 0)
                fail(QStringLiteral("LEFT(field, 0) is offered, other lengths are not"));
            ++pos_;
            expectSym(")");
            // kind is changed only after isText() was asked, since that test needs Operand::Field.
            o.kind = Operand::Left;
            return o;
        }
        return parseRef();
    }

    Cond parsePrimary()
    {
        if (peekSym("(")) {
            // Counts the parentheses open at this point, not all in the text: "(a = 1) AND (b =
            // 2)" is one deep. An error ends the parse, so nesting_ needs no reset on that way
            // out.
            if (nesting_ >= MaxNesting)
                fail(QStringLiteral("conditions nested more than %1 deep").arg(MaxNesting));
            ++pos_;
            ++nesting_;
            Cond s = parseOr();
            --nesting_;
            expectSym(")");
            return s;
        }
        const Operand lhs = parseOperand();
        const bool negate = acceptWord("NOT");
        if (acceptWord("LIKE")) {
            if (cur().type != Token::String)
                fail(QStringLiteral("pattern literal expected after LIKE"));
            // The raw form keeps the backslashes: '1\.5' must reach PCRE2 as 1\.5, since 1.5 would
            // also match 1x5.
            const QString pattern = cur().raw;
            ++pos_;
            const bool caseless = acceptWord("NO_CASE");
            Cond s = like(lhs, pattern, caseless);
            return negate ? negated(std::move(s)) : std::move(s);
        }
        if (acceptWord("IN")) {
            expectSym("(");
            // "x IN (1, 2)" becomes x = 1 OR x = 2, so each value goes through the type checks and
            // conversions of compare(). NOT IN negates the whole OR.
            std::vector<Cond> terms;
            do
                terms.push_back(compare(lhs, "=", parseValue()));
            while (acceptSym(","));
            expectSym(")");
            Cond s = joined(Cond::Or, std::move(terms));
            return negate ? negated(std::move(s)) : std::move(s);
        }
        if (negate)
            fail(QStringLiteral("LIKE or IN expected after NOT"));
        if (cur().type != Token::Sym)
            fail(QStringLiteral("comparison expected"));
        const QString op = cur().text;
        static const QString ops[] = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                      QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                      QStringLiteral(">=")};
        // Commas, dots and parentheses are Sym tokens too, hence the check against the list.
        if (std::find(std::begin(ops), std::end(ops), op) == std::end(ops))
            fail(QStringLiteral("comparison expected"));
        ++pos_;
        const Operand rhs = parseOperand();
        // != is turned into <>, so compare() knows a single spelling of it.
        return compare(lhs, op == u"!=" ? "<>" : op.toStdString(), rhs);
    }

    // Points at the operand itself, because cur() has already moved past it.
    [[noreturn]] void typeError(const Operand& at, const QString& wanted) const
    {
        throw VException(QStringLiteral("SQL: %1 expected at character %2 of \"%3\"").arg(wanted).arg(at.pos + 1).arg(sql_),
                         VErr::Type);
    }

    QString dateOf(const Operand& v) const
    {
        if (v.kind != Operand::Str)
            typeError(v, QStringLiteral("date literal"));
        const QString d = VSqlParse::dateLiteral(v.str, db_.DateFormat(), db_.DateSep(), db_.TimeSep());
        if (d.isEmpty())
            typeError(v, QStringLiteral("date literal"));
        return d;
    }

    // The operator for swapped sides: 5 < x becomes x > 5. Equality and inequality stay as they
    // are.
    static std::string flipped(const std::string& op)
    {
        if (op == "<")
            return ">";
        if (op == ">")
            return "<";
        if (op == "<=")
            return ">=";
        if (op == ">=")
            return "<=";
        return op;
    }

    // equal is false for LEFT(field, 0), and true for = on a field indexed by words.
    static Cond words(const Operand& f, const QString& term, bool equal)
    {
        Cond c = node(Cond::Words);
        c.lhs = f.ref;
        c.text = term;
        c.equal = equal;
        return c;
    }

    Cond compare(Operand lhs, std::string op, Operand rhs)
    {
        // Puts the field or LEFT on the left, so that the rest handles one order only. If neither
        // side is one, the next check refuses the comparison.
        if (!lhs.isRef() && lhs.kind != Operand::Left)
            std::swap(lhs, rhs), op = flipped(op);
        if (!lhs.isRef() && lhs.kind != Operand::Left)
            fail(QStringLiteral("a comparison needs a field"));
        if (rhs.kind == Operand::Left)
            fail(QStringLiteral("LEFT(field, 0) is compared with a text literal"));
        const bool equality = op == "=" || op == "<>";
        // A Words condition has no operator, so <> has to be expressed as a Not around it. Other
        // comparisons keep <> in op.
        const auto wrap = [&](Cond cond) { return op == "<>" ? negated(std::move(cond)) : std::move(cond); };

        if (lhs.kind == Operand::Left) {
            if (!equality || rhs.kind != Operand::Str)
                fail(QStringLiteral("LEFT(field, 0) is compared with = or <> and a text literal"));
            return wrap(words(lhs, rhs.str, false));
        }
        Cond c = node(Cond::Compare);
        c.lhs = lhs.ref;
        c.op = op;
        c.rhsIsRef = rhs.isRef();
        c.rhs = rhs.ref;
        if (lhs.isText()) {
            if (!equality)
                fail(QStringLiteral("text is compared with = or <>"));
            if (rhs.kind == Operand::Str) {
                // On a field indexed by words, = with a literal asks for whole words and not for
                // equality of the full text. Compared with another text field it remains a plain
                // Compare.
                if (static_cast<VVarChar*>(lhs.ref.field)->IsIndexedByWords())
                    return wrap(words(lhs, rhs.str, true));
                c.text = rhs.str;
            } else if (!rhs.isText()) {
                typeError(rhs, QStringLiteral("text"));
            }
        } else if (lhs.isNumeric()) {
            if (rhs.kind == Operand::Num)
                c.number = rhs.number;
            else if (!rhs.isNumeric())
                typeError(rhs, QStringLiteral("number"));
        } else if (!rhs.isDate()) {
            // Neither text nor numeric on the left, so a date literal is wanted; dateOf refuses a
            // number or a field of another type. The literal becomes yyyy-MM-dd HH:mm:ss, whose
            // text order is also the order in time, which < and > need.
            c.text = dateOf(rhs);
        }
        return c;
    }

    Cond like(const Operand& f, const QString& pattern, bool caseless)
    {
        if (!f.isText())
            fail(QStringLiteral("LIKE takes a text field"));
        // Compiling the pattern here reports a bad one as a syntax error, before the statement
        // runs. The pattern is a regular expression, so % and _ stand for themselves.
        const QString error = VSqlFunctions::patternError(pattern);
        if (!error.isEmpty())
            throw VException(QStringLiteral("SQL: the pattern '%1' is not a regular expression: %2").arg(pattern, error),
                             VErr::Syntax);
        Cond c = node(Cond::Like);
        c.lhs = f.ref;
        c.text = pattern;
        c.caseless = caseless;
        return c;
    }

    QString sql_;
    // Held by reference: the database must outlive the parser.
    const VDataBase& db_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int nesting_ = 0;
    VSqlParse::Statement st_;
};

} // namespace

bool VSqlParse::Ref::isText() const { return field && field->Type() == VFieldType::VarChar; }
bool VSqlParse::Ref::isNumeric() const
{
    // No field means RecID, which is a number.
    return !field || field->Type() == VFieldType::ULong || field->Type() == VFieldType::ObjectPtr;
}
bool VSqlParse::Ref::isDate() const { return field && field->Type() == VFieldType::DateTime; }

VSqlParse::Statement VSqlParse::parse(const QString& text, const VDataBase& db)
{
    return Parser(text, db).run();
}

// Gives yyyy-MM-dd HH:mm:ss whatever the input format, or an empty string when the text is no
// valid date. With dateFormat 0 and the separators / and :, "3/7/2024 9:05" splits into 3, 7, 2024
// and 9, 5, and yields "2024-03-07 09:05:00".
QString VSqlParse::dateLiteral(const QString& text, int dateFormat, const QString& dateSep,
                                 const QString& timeSep)
{
    const QString t = text.trimmed();
    const qsizetype space = t.indexOf(u' ');
    const QStringList d = (space < 0 ? t : t.left(space)).split(dateSep);
    const QStringList h = space < 0 ? QStringList() : t.mid(space + 1).trimmed().split(timeSep);
    // The time may be left out and is then midnight. If present it needs hours and minutes;
    // seconds default to 0.
    if (d.size() != 3 || h.size() == 1 || h.size() > 3)
        return {};
    int n[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = d[i].toInt(&ok);
        // toInt would accept a sign, as in "+3"; the test of the first character refuses it.
        if (!ok || d[i].isEmpty() || !d[i].front().isDigit())
            return {};
    }
    for (int i = 0; i < int(h.size()); ++i) {
        bool ok = false;
        n[3 + i] = h[i].toInt(&ok);
        if (!ok || h[i].isEmpty() || !h[i].front().isDigit())
            return {};
    }
    // Day, month, year is the order for any dateFormat other than 0 (month first) and 2 (year
    // first).
    int y = n[2], m = n[1], day = n[0];
    if (dateFormat == 0)
        m = n[0], day = n[1];
    else if (dateFormat == 2)
        y = n[0], m = n[1], day = n[2];
    const QDate date(y, m, day);
    const QTime time(n[3], n[4], n[5]);
    // Catches numbers that parse but do not exist, such as 31 February or 25:00.
    if (!date.isValid() || !time.isValid())
        return {};
    return QStringLiteral("%1-%2-%3 %4")
        .arg(y, 4, 10, QChar(u'0'))
        .arg(m, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'))
        .arg(time.toString(QStringLiteral("HH:mm:ss")));
}
