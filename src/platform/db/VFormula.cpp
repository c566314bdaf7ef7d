/*
 * Turns a computed field's formula into a tree of nodes and works out its value for a table's
 * record. The parser descends by recursion, one parseExpr call for each node, and a failure raises
 * VException with the place counted from 1. The tree is then walked in two ways: evaluate reads
 * the fields themselves, while evaluateUtf8 appends to the caller's buffer from values already in
 * UTF-8. Field names are looked up at evaluation, so an unknown one passes parse and fails later.
 */
#include "VFormula.h"

#include "VBaseObject.h"
#include "VException.h"
#include "VField.h"

#include "VTextFold.h"

#include <algorithm>

namespace {

struct FormulaParser {
    const QString& s;
    qsizetype pos = 0;

    [[noreturn]] void fail(const QString& what) const
    {
        throw VException(QStringLiteral("Formula \"%1\": %2 at character %3")
                             .arg(s, what)
                             .arg(pos + 1),
                         VErr::Syntax);
    }
    void skipBlanks()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    bool take(QChar c)
    {
        skipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    VFormula parseExpr()
    {
        skipBlanks();
        VFormula f;
        if (pos < s.size() && s[pos] == u'\'') {
            ++pos;
            while (pos < s.size() && s[pos] != u'\'') {
                // The backslash is dropped and the next character taken as it is, so 'it\'s' gives
                // it's. A backslash that ends the formula is kept, and the literal then fails as
                // unterminated.
                if (s[pos] == u'\\' && pos + 1 < s.size())
                    ++pos;
                f.text += s[pos++];
            }
            if (pos >= s.size())
                fail(QStringLiteral("unterminated text literal"));
            ++pos;
            f.kind = VFormula::Kind::Literal;
            f.literalUtf8 = f.text.toStdString();
            return f;
        }
        const qsizetype start = pos;
        while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'_'))
            ++pos;
        if (pos == start)
            fail(QStringLiteral("a field name, LOWER, CONCAT or a literal expected"));
        const QString name = s.mid(start, pos - start);
        // Without an opening bracket the word is a field name, even if it reads LOWER or CONCAT.
        // Blanks before the bracket are allowed.
        if (!take(u'(')) {
            f.kind = VFormula::Kind::Field;
            f.text = name;
            return f;
        }
        if (name.compare(u"LOWER", Qt::CaseInsensitive) == 0)
            f.kind = VFormula::Kind::Lower;
        else if (name.compare(u"CONCAT", Qt::CaseInsensitive) == 0)
            f.kind = VFormula::Kind::Concat;
        else
            fail(QStringLiteral("unknown function %1 (LOWER and CONCAT are offered)").arg(name));
        // At least one argument is needed: in CONCAT() the inner parseExpr meets the closing
        // bracket where a name should start, and fails.
        do
            f.args.push_back(parseExpr());
        while (take(u','));
        if (!take(u')'))
            fail(QStringLiteral("\")\" expected"));
        // Both evaluations read args[0] of a LOWER without a check, so the count has to be settled
        // here.
        if (f.kind == VFormula::Kind::Lower && f.args.size() != 1)
            fail(QStringLiteral("LOWER takes one argument"));
        return f;
    }
};

} // namespace

VFormula VFormula::parse(const QString& formula)
{
    FormulaParser p{formula};
    VFormula f = p.parseExpr();
    p.skipBlanks();
    // One expression must use up the whole text: a,b stops after a and fails at character 2.
    if (p.pos != formula.size())
        p.fail(QStringLiteral("unexpected text"));
    return f;
}

QString VFormula::evaluate(const VBaseObject& table) const
{
    switch (kind) {
    case Kind::Literal:
        return text;
    case Kind::Field: {
        if (!field || field->Table() != &table)
            field = table.Field(text);
        const VField* f = field;
        if (!f)
            throw VException(QStringLiteral("Formula of table %1 names the unknown field %2")
                                 .arg(table.Name(), text),
                             VErr::Schema);
        return f->GetString();
    }
    case Kind::Lower:
        return args[0].evaluate(table).toLower();
    case Kind::Concat: {
        QString out;
        out.reserve(256);
        for (const VFormula& a : args)
            out += a.evaluate(table);
        return out;
    }
    }
    return {};
}

void VFormula::evaluateUtf8(const VBaseObject& table, const std::vector<std::string_view>& utf8,
                            std::string& out) const
{
    switch (kind) {
    case Kind::Literal:
        out += literalUtf8;
        return;
    case Kind::Field: {
        if (!field || field->Table() != &table) {
            field = table.Field(text);
            if (!field)
                throw VException(QStringLiteral("Formula of table %1 names the unknown field %2")
                                     .arg(table.Name(), text),
                                 VErr::Schema);
            const auto& fs = table.Fields();
            fieldPos = size_t(std::find(fs.begin(), fs.end(), field) - fs.begin());
        }
        out += utf8[fieldPos];
        return;
    }
    case Kind::Lower: {
        // The argument is worked out at the end of `out`, then put back lowered.
        const size_t from = out.size();
        args[0].evaluateUtf8(table, utf8, out);
        // Nested LOWERs on a thread share this buffer, so it is filled only once the argument's
        // own evaluation has returned. With ab in out and an argument CD, from is 2: CD is copied
        // to inner, out is cut back to ab, and cd is appended.
        thread_local std::string inner;
        inner.assign(out, from);
        out.resize(from);
        VTextFold::lowerUtf8(inner, out);
        return;
    }
    case Kind::Concat:
        for (const VFormula& a : args)
            a.evaluateUtf8(table, utf8, out);
        return;
    }
}

void VFormula::fieldNames(std::vector<QString>& out) const
{
    // A field read twice is listed twice: CONCAT(a,b,a) gives a, b, a.
    if (kind == Kind::Field)
        out.push_back(text);
    for (const VFormula& a : args)
        a.fieldNames(out);
}
