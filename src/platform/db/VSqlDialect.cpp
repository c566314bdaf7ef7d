#include "VSqlDialect.h"

#include "VBaseObject.h"
#include "VDataBase.h"
#include "VException.h"
#include "VField.h"
#include "VQueryPlan.h"
#include "VSqlFunctions.h"
#include "VTextFold.h"
#include "VVarChar.h"

#include <QDate>
#include <functional>
#include <map>
#include <QTime>
#include <cctype>
#include <cstdio>

namespace {

struct Token {
    enum Type { Ident, Name, String, Number, Sym, End } type = End;
    QString text; // identifier, bracketed name, decoded literal, symbol
    QString raw;  // a literal as written between its quotes
    int64_t number = 0;
    qsizetype pos = 0;
};

[[noreturn]] void syntax(const QString& sql, qsizetype pos, const QString& what)
{
    throw VException(QStringLiteral("SQL: %1 at character %2 of \"%3\"").arg(what).arg(pos + 1).arg(sql),
                     VErr::Syntax);
}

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
            t.number = s.mid(b, i - b).toLongLong(&ok);
            if (!ok)
                syntax(s, b, QStringLiteral("number out of range"));
            t.type = Token::Number;
            t.text = s.mid(b, i - b);
        } else if (c == u'\'') {
            ++i;
            const qsizetype b = i;
            while (i < n && s[i] != u'\'') {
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
            const qsizetype close = s.indexOf(u']', i);
            if (close < 0)
                syntax(s, i, QStringLiteral("unterminated [name]"));
            t.type = Token::Name;
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
        } else {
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

struct Scope {
    VBaseObject* table;
    QString alias;
    std::string sql; // quoted alias (or table name)
};

using PlanNode = VQueryPlan::Node;

// A condition: its SQLite text, and the same as a plan node (none when the plan cannot hold it).
struct Cond {
    std::string sql;
    std::unique_ptr<PlanNode> node;
    // A comparison of one column with a literal: the column as SQLite text (folded for text),
    // the operator and the literal (folded text or a number), so that a long run of them can be
    // asked as one IN list.
    std::string key, op;
    bool isText = false;
    std::string text;
    int64_t number = 0;
};

// A condition SQLite alone answers.
Cond sqlOnly(std::string sql)
{
    Cond c;
    c.sql = std::move(sql);
    return c;
}

std::unique_ptr<PlanNode> planNode(PlanNode::Kind kind)
{
    auto n = std::make_unique<PlanNode>();
    n->kind = kind;
    return n;
}

// A text as a JSON string.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// The SQLite text of terms joined by AND or OR, nested as a balanced tree: SQLite bounds the
// depth of an expression, and a chain of thousands of terms written flat would pass it.
std::string joinedSql(const std::vector<Cond>& terms, size_t lo, size_t hi, const char* op)
{
    if (hi - lo == 1)
        return terms[lo].sql;
    const size_t mid = lo + (hi - lo) / 2;
    return "(" + joinedSql(terms, lo, mid, op) + op + joinedSql(terms, mid, hi, op) + ")";
}

// Terms joined by AND or OR: one node with every term as a child (a term of the same kind gives
// its children), so that no walk of the tree goes deeper with the number of terms. In SQLite's
// text, many comparisons of one column with literals ("x = a OR x = b", "x <> a AND x <> b")
// become one IN list bound as a JSON array: the same meaning, NULL included, and one parameter.
Cond combined(PlanNode::Kind kind, std::vector<Cond> terms, const std::function<std::string(std::vector<int64_t>, std::string)>& listParam)
{
    if (terms.size() == 1)
        return std::move(terms.front());
    Cond c;
    const bool planned = std::all_of(terms.begin(), terms.end(), [](const Cond& t) { return t.node != nullptr; });
    if (planned) {
        c.node = planNode(kind);
        for (Cond& t : terms) {
            if (t.node->kind == kind)
                for (auto& child : t.node->children)
                    c.node->children.push_back(std::move(child));
            else
                c.node->children.push_back(std::move(t.node));
        }
    }
    constexpr size_t ListAt = 8;
    const char* listed = kind == PlanNode::Or ? "=" : "<>";
    std::map<std::pair<std::string, bool>, std::vector<size_t>> runs;
    for (size_t k = 0; k < terms.size(); ++k)
        if (terms[k].op == listed)
            runs[{terms[k].key, terms[k].isText}].push_back(k);
    std::vector<Cond> kept;
    std::vector<bool> inList(terms.size(), false);
    for (const auto& [key, members] : runs) {
        if (members.size() < ListAt)
            continue;
        std::vector<int64_t> numbers;
        std::string texts = "[";
        for (size_t k : members) {
            inList[k] = true;
            if (key.second) {
                if (texts.size() > 1)
                    texts += ',';
                texts += jsonString(terms[k].text);
            } else {
                numbers.push_back(terms[k].number);
            }
        }
        Cond list;
        list.sql = "(" + key.first + (kind == PlanNode::Or ? " IN " : " NOT IN ") +
                   "(SELECT value FROM json_each(" + listParam(std::move(numbers), key.second ? texts + "]" : std::string()) +
                   ")))";
        kept.push_back(std::move(list));
    }
    for (size_t k = 0; k < terms.size(); ++k)
        if (!inList[k])
            kept.push_back(std::move(terms[k]));
    c.sql = kept.size() == 1 ? kept.front().sql
                             : joinedSql(kept, 0, kept.size(), kind == PlanNode::And ? " AND " : " OR ");
    return c;
}

Cond negated(Cond a)
{
    Cond c;
    c.sql = "(NOT " + a.sql + ")";
    if (a.node) {
        c.node = planNode(PlanNode::Not);
        c.node->children.push_back(std::move(a.node));
    }
    return c;
}

struct Operand {
    enum Kind { Field, RecId, Str, Num, Left } kind = Str;
    const Scope* scope = nullptr;
    VField* field = nullptr;
    QString str, raw;
    int64_t number = 0;
    qsizetype pos = 0;

    bool isRef() const { return kind == Field || kind == RecId; }
    bool isNumeric() const
    {
        return kind == RecId ||
               (kind == Field && (field->Type() == VFieldType::ULong ||
                                  field->Type() == VFieldType::ObjectPtr));
    }
    bool isText() const { return kind == Field && field->Type() == VFieldType::VarChar; }
    bool isDate() const { return kind == Field && field->Type() == VFieldType::DateTime; }
};

class Parser {
public:
    Parser(const QString& text, const VDataBase& db, VSqlDialect::Index& index)
        : sql_(text), db_(db), index_(index), toks_(tokenize(text))
    {
    }

    VSqlDialect::Statement run()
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
        acceptSym(";");
        if (cur().type != Token::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(cur().text));
        renumber();
        return std::move(st_);
    }

private:
    // Numbers the parameters the text uses 1, 2, ... in order and drops the others (the literals
    // that went into an IN list): SQLite takes parameter numbers up to a bound only.
    void renumber()
    {
        std::string sql;
        std::vector<VSqlDialect::Bind> binds;
        std::map<size_t, size_t> renamed;
        const std::string& in = st_.sql;
        for (size_t i = 0; i < in.size();) {
            if (in[i] != '?') {
                sql += in[i++];
                continue;
            }
            size_t end = i + 1, old = 0;
            while (end < in.size() && std::isdigit(static_cast<unsigned char>(in[end])))
                old = old * 10 + size_t(in[end++] - '0');
            auto [it, added] = renamed.emplace(old, binds.size() + 1);
            if (added)
                binds.push_back(std::move(st_.binds[old - 1]));
            sql += '?';
            sql += std::to_string(it->second);
            i = end;
        }
        st_.sql = std::move(sql);
        st_.binds = std::move(binds);
        if (st_.plan && !st_.plan->selectsSql.empty()) {
            // The same condition on one record: its parameters as renumbered, the RecID after them.
            std::string& one = st_.plan->selectsSql;
            std::string out;
            for (size_t i = 0; i < one.size();) {
                if (one[i] != '?') {
                    out += one[i++];
                    continue;
                }
                size_t end = i + 1, old = 0;
                while (end < one.size() && std::isdigit(static_cast<unsigned char>(one[end])))
                    old = old * 10 + size_t(one[end++] - '0');
                out += '?';
                out += std::to_string(end == i + 1 ? st_.binds.size() + 1 : renamed.at(old));
                i = end;
            }
            one = std::move(out);
        }
    }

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

    std::string param(VSqlDialect::Bind b)
    {
        st_.binds.push_back(std::move(b));
        return "?" + std::to_string(st_.binds.size());
    }
    std::string textParam(const std::string& s)
    {
        VSqlDialect::Bind b;
        b.isText = true;
        b.text = s;
        return param(std::move(b));
    }
    std::string textParam(const QString& s) { return textParam(s.toStdString()); }
    std::string numParam(int64_t v)
    {
        VSqlDialect::Bind b;
        b.number = v;
        return param(std::move(b));
    }

    // A parameter holding a JSON array: of the numbers, or the text given as one.
    std::function<std::string(std::vector<int64_t>, std::string)> listParam()
    {
        return [this](std::vector<int64_t> numbers, std::string json) {
            VSqlDialect::Bind b;
            if (json.empty()) {
                b.isIdList = true;
                b.ids = std::move(numbers);
            } else {
                b.isText = true;
                b.text = std::move(json);
            }
            return param(std::move(b));
        };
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
        if (cur().type == Token::Ident && isKeyword(cur().text))
            fail(QStringLiteral("table name expected"));
        Scope s;
        s.table = tableNamed(cur().text);
        s.alias = s.table->Name();
        ++pos_;
        const bool as = acceptWord("AS");
        if (cur().type == Token::Ident && !isKeyword(cur().text)) {
            s.alias = cur().text;
            ++pos_;
        } else if (as) {
            fail(QStringLiteral("alias expected"));
        }
        for (const Scope& o : scopes_)
            if (o.alias.compare(s.alias, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("\"%1\" named twice in FROM").arg(s.alias));
        s.sql = VSqlDialect::quote(s.alias);
        scopes_.push_back(s);
    }

    static bool isRecId(const QString& s) { return s.compare(u"RecID", Qt::CaseInsensitive) == 0; }

    // A field reference at the current token: name, alias.name, RecID, alias.RecID.
    Operand parseRef()
    {
        Operand o;
        o.pos = cur().pos;
        if (cur().type != Token::Ident || isKeyword(cur().text))
            fail(QStringLiteral("field expected"));
        QString first = cur().text;
        ++pos_;
        QString name = first;
        const Scope* scope = nullptr;
        if (acceptSym(".")) {
            if (cur().type != Token::Ident)
                fail(QStringLiteral("field name expected after \"%1.\"").arg(first));
            name = cur().text;
            ++pos_;
            for (const Scope& s : scopes_)
                if (s.alias.compare(first, Qt::CaseInsensitive) == 0)
                    scope = &s;
            if (!scope)
                throw VException(QStringLiteral("SQL: unknown table alias \"%1\" in \"%2\"").arg(first, sql_),
                                 VErr::Schema);
        } else {
            for (const Scope& s : scopes_) {
                if (isRecId(name) || s.table->Field(name)) {
                    if (scope)
                        throw VException(QStringLiteral("SQL: \"%1\" is ambiguous in \"%2\"").arg(name, sql_),
                                         VErr::Schema);
                    scope = &s;
                }
            }
        }
        if (scope && isRecId(name)) {
            o.kind = Operand::RecId;
        } else if (scope && scope->table->Field(name)) {
            o.kind = Operand::Field;
            o.field = scope->table->Field(name);
        } else {
            throw VException(QStringLiteral("SQL: unknown field \"%1\" in \"%2\"").arg(name, sql_),
                             VErr::Schema);
        }
        o.scope = scope;
        return o;
    }

    std::string column(const Operand& o) const
    {
        return o.scope->sql + "." + (o.kind == Operand::RecId ? std::string("\"RecID\"")
                                                               : VSqlDialect::quote(o.field->Name()));
    }
    std::string recIdOf(const Scope* s) const { return s->sql + ".\"RecID\""; }

    // --- SELECT
    void parseSelect()
    {
        st_.kind = VSqlDialect::Kind::Select;
        // The columns are read once the tables of FROM are known.
        const size_t columnsAt = pos_;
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
        pos_ = columnsAt;
        std::string cols;
        bool counted = false;
        std::vector<VQueryPlan::Source> sources;
        do {
            if (!cols.empty())
                cols += ", ";
            VCursor::Column c;
            if (acceptWord("COUNT")) {
                counted = true;
                expectSym("(");
                expectSym("*");
                expectSym(")");
                cols += "count(*)";
                c.type = VFieldType::ULong;
                c.name = QStringLiteral("COUNT");
            } else {
                if (peekSym("*"))
                    fail(QStringLiteral("name the columns (SELECT * is not offered)"));
                const Operand o = parseRef();
                cols += column(o);
                sources.push_back({scopeOf(o), columnOf(o)});
                c.type = o.kind == Operand::RecId ? VFieldType::ULong : o.field->Type();
                c.name = o.kind == Operand::RecId ? QStringLiteral("RecID") : o.field->Name();
            }
            if (acceptWord("AS")) {
                if (cur().type != Token::Ident)
                    fail(QStringLiteral("column alias expected"));
                c.name = cur().text;
                ++pos_;
            }
            st_.columns.push_back(c);
        } while (acceptSym(","));
        if (!peekWord("FROM"))
            fail(QStringLiteral("\",\" or FROM expected"));
        pos_ = afterFrom;

        std::string from;
        for (const Scope& s : scopes_) {
            if (!from.empty())
                from += ", ";
            from += VSqlDialect::quote(s.table->Name()) + " AS " + s.sql;
        }
        st_.sql = "SELECT " + cols + " FROM " + from;
        auto plan = std::make_shared<VQueryPlan>();
        bool plannable = !counted;
        if (acceptWord("WHERE")) {
            Cond where = parseOr();
            st_.sql += " WHERE " + where.sql;
            where_ = where.sql;
            plan->where = std::move(where.node);
        }
        std::vector<int> orderScopes;
        if (acceptWord("ORDER")) {
            expectWord("BY");
            std::string order;
            do {
                const Operand o = parseRef();
                std::string dir;
                if (acceptWord("DESC"))
                    dir = " DESC";
                else
                    acceptWord("ASC");
                if (!order.empty())
                    order += ", ";
                // Text sorts by its fold, ties broken by the plain text.
                if (o.isText())
                    order += "vx_fold(" + column(o) + ")" + dir + ", " + column(o) + dir;
                else
                    order += column(o) + dir;
                plannable = plannable && (o.isText() || o.isNumeric());
                plan->order.push_back({columnOf(o), o.isText(), !dir.empty()});
                orderScopes.push_back(scopeOf(o));
            } while (acceptSym(","));
            // Full ties come in RecID order: the driving table's (the one the word conditions
            // read, else the first ordered on), then the others'.
            int driving = textScope_ >= 0 ? textScope_ : orderScopes.front();
            order += ", " + recIdOf(&scopes_[size_t(driving)]);
            for (size_t k = 0; k < scopes_.size(); ++k)
                if (int(k) != driving)
                    order += ", " + recIdOf(&scopes_[k]);
            st_.sql += " ORDER BY " + order;
        }
        for (const Scope& s : scopes_)
            plan->tables.push_back(s.table);
        if (plannable && plan->settle() &&
            std::all_of(orderScopes.begin(), orderScopes.end(),
                        [&](int s) { return s == plan->driving; })) {
            const std::string id = recIdOf(&scopes_[size_t(plan->driving)]);
            plan->fetchSql = "SELECT " + cols + ", " + id + " FROM " + from + " WHERE " + id +
                             " IN (SELECT value FROM json_each(?1))";
            std::vector<const PlanNode*> terms{plan->where.get()};
            for (size_t k = 0; k < terms.size(); ++k) {
                if (terms[k]->kind == PlanNode::And)
                    for (const auto& c : terms[k]->children)
                        terms.push_back(c.get());
                else if (terms[k]->kind == PlanNode::Join)
                    plan->fetchSql += " AND " + terms[k]->joinSql;
            }
            plan->columns = st_.columns;
            plan->sources = std::move(sources);
            plan->from = from;
            const Scope& d = scopes_[size_t(plan->driving)];
            plan->drivingFrom = VSqlDialect::quote(d.table->Name()) + " AS " + d.sql;
            plan->recIdSql = id;
            plan->selectsSql = "SELECT 1 FROM " + from + " WHERE (" + where_ + ") AND " + id + " = ?";
            st_.plan = std::move(plan);
        }
    }

    int scopeOf(const Operand& o) const { return int(o.scope - scopes_.data()); }
    int columnOf(const Operand& o) const
    {
        if (!o.field || o.kind == Operand::RecId)
            return -1;
        const auto& fields = o.scope->table->Fields();
        return int(std::find(fields.begin(), fields.end(), o.field) - fields.begin());
    }

    // --- DELETE and UPDATE
    void parseSingleTable()
    {
        if (cur().type != Token::Ident && cur().type != Token::Name)
            fail(QStringLiteral("table name expected"));
        Scope s;
        s.table = tableNamed(cur().text);
        s.alias = s.table->Name();
        s.sql = VSqlDialect::quote(s.alias);
        scopes_.push_back(s);
        st_.table = s.table;
        ++pos_;
    }

    void parseDelete()
    {
        st_.kind = VSqlDialect::Kind::Delete;
        expectWord("FROM");
        parseSingleTable();
        if (acceptWord("WHERE"))
            st_.sql = parseOr().sql;
    }

    void parseUpdate()
    {
        st_.kind = VSqlDialect::Kind::Update;
        parseSingleTable();
        expectWord("SET");
        std::string sets;
        do {
            const Operand f = parseRef();
            if (f.kind != Operand::Field)
                fail(QStringLiteral("RecID cannot be set"));
            expectSym("=");
            const Operand v = parseValue();
            if (!sets.empty())
                sets += ", ";
            sets += VSqlDialect::quote(f.field->Name()) + " = " + storedValue(f.field, v);
            st_.setFields.push_back(f.field);
        } while (acceptSym(","));
        st_.sql = "UPDATE " + scopes_.front().sql + " SET " + sets;
        if (acceptWord("WHERE"))
            st_.sql += " WHERE " + parseOr().sql;
    }

    // The parameter for storing literal v in field f.
    std::string storedValue(VField* f, const Operand& v)
    {
        switch (f->Type()) {
        case VFieldType::VarChar: {
            if (v.kind != Operand::Str)
                typeError(v, QStringLiteral("text"));
            const int max = static_cast<VVarChar*>(f)->MaxLength();
            QString s = v.str;
            if (max > 0 && s.size() > max)
                s.truncate(s[max - 1].isHighSurrogate() ? max - 1 : max);
            return textParam(s);
        }
        case VFieldType::DateTime:
            return textParam(dateOf(v));
        case VFieldType::ULong:
        case VFieldType::ObjectPtr:
            if (v.kind != Operand::Num)
                typeError(v, QStringLiteral("number"));
            if (f->Type() == VFieldType::ObjectPtr && v.number == 0)
                return "NULL";
            return numParam(v.number);
        }
        return "NULL";
    }

    // --- conditions
    // Parentheses nest at most this deep: the parse, every walk of the condition and SQLite's
    // parser then stay within their stacks whatever the text (a chain of NOTs is one NOT or
    // none, AND and OR chains are flat).
    static constexpr int MaxNesting = 16;

    Cond parseOr()
    {
        std::vector<Cond> terms;
        terms.push_back(parseAnd());
        while (acceptWord("OR"))
            terms.push_back(parseAnd());
        return combined(PlanNode::Or, std::move(terms), listParam());
    }
    Cond parseAnd()
    {
        std::vector<Cond> terms;
        terms.push_back(parseNot());
        while (acceptWord("AND"))
            terms.push_back(parseNot());
        return combined(PlanNode::And, std::move(terms), listParam());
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
            o.raw = cur().raw;
            ++pos_;
        } else if (cur().type == Token::Number ||
                   (peekSym("-") && toks_[pos_ + 1].type == Token::Number)) {
            const bool neg = acceptSym("-");
            o.kind = Operand::Num;
            o.number = neg ? -cur().number : cur().number;
            ++pos_;
        } else {
            fail(QStringLiteral("literal expected"));
        }
        return o;
    }

    Operand parseOperand()
    {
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
            o.kind = Operand::Left;
            return o;
        }
        return parseRef();
    }

    Cond parsePrimary()
    {
        if (peekSym("(")) {
            if (nesting_ >= MaxNesting)
                fail(QStringLiteral("conditions nested more than %1 deep").arg(MaxNesting));
            ++pos_;
            ++nesting_;
            Cond s = parseOr();
            --nesting_;
            expectSym(")");
            return s; // its text is in parentheses already
        }
        const Operand lhs = parseOperand();
        const bool negate = acceptWord("NOT");
        if (acceptWord("LIKE")) {
            if (cur().type != Token::String)
                fail(QStringLiteral("pattern literal expected after LIKE"));
            const QString pattern = cur().raw;
            ++pos_;
            const bool caseless = acceptWord("NO_CASE");
            Cond s = like(lhs, pattern, caseless);
            return negate ? negated(std::move(s)) : std::move(s);
        }
        if (acceptWord("IN")) {
            expectSym("(");
            std::vector<Cond> terms;
            do
                terms.push_back(compare(lhs, "=", parseValue()));
            while (acceptSym(","));
            expectSym(")");
            Cond s = combined(PlanNode::Or, std::move(terms), listParam());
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
        if (std::find(std::begin(ops), std::end(ops), op) == std::end(ops))
            fail(QStringLiteral("comparison expected"));
        ++pos_;
        const Operand rhs = parseOperand();
        return compare(lhs, op == u"!=" ? "<>" : op.toStdString(), rhs);
    }

    [[noreturn]] void typeError(const Operand& at, const QString& wanted) const
    {
        throw VException(QStringLiteral("SQL: %1 expected at character %2 of \"%3\"").arg(wanted).arg(at.pos + 1).arg(sql_),
                         VErr::Type);
    }

    QString dateOf(const Operand& v) const
    {
        if (v.kind != Operand::Str)
            typeError(v, QStringLiteral("date literal"));
        const QString d = VSqlDialect::dateLiteral(v.str, db_.DateFormat(), db_.DateSep(), db_.TimeSep());
        if (d.isEmpty())
            typeError(v, QStringLiteral("date literal"));
        return d;
    }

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

    static PlanNode::Op opOf(const std::string& op)
    {
        static const std::pair<const char*, PlanNode::Op> ops[] = {
            {"=", PlanNode::Eq}, {"<>", PlanNode::Ne}, {"<", PlanNode::Lt},
            {">", PlanNode::Gt}, {"<=", PlanNode::Le}, {">=", PlanNode::Ge}};
        for (const auto& [text, o] : ops)
            if (op == text)
                return o;
        return PlanNode::Eq;
    }

    // The plan node of a comparison between numbers; none when the plan cannot hold it.
    std::unique_ptr<PlanNode> numberNode(const Operand& lhs, const std::string& op, const Operand& rhs,
                                         const std::string& sql)
    {
        auto n = planNode(PlanNode::Compare);
        n->scope = scopeOf(lhs);
        n->column = columnOf(lhs);
        n->op = opOf(op);
        if (rhs.kind == Operand::Num) {
            n->value = rhs.number;
            return n;
        }
        if (scopeOf(rhs) == n->scope) {
            n->kind = PlanNode::Columns;
            n->column2 = columnOf(rhs);
            return n;
        }
        if (op != "=")
            return nullptr;
        // A join: one side is the RecID of another table.
        const Operand& field = rhs.kind == Operand::RecId ? lhs : rhs;
        const Operand& id = rhs.kind == Operand::RecId ? rhs : lhs;
        if (id.kind != Operand::RecId)
            return nullptr;
        n->kind = PlanNode::Join;
        n->scope = scopeOf(field);
        n->column = columnOf(field);
        n->other = scopeOf(id);
        n->joinSql = sql;
        return n;
    }

    Cond compare(Operand lhs, std::string op, Operand rhs)
    {
        if (!lhs.isRef() && lhs.kind != Operand::Left)
            std::swap(lhs, rhs), op = flipped(op);
        if (!lhs.isRef() && lhs.kind != Operand::Left)
            fail(QStringLiteral("a comparison needs a field"));
        if (rhs.kind == Operand::Left)
            fail(QStringLiteral("LEFT(field, 0) is compared with a text literal"));
        const bool equality = op == "=" || op == "<>";
        const auto wrap = [&](Cond cond) { return op == "<>" ? negated(std::move(cond)) : std::move(cond); };

        if (lhs.kind == Operand::Left) {
            if (!equality || rhs.kind != Operand::Str)
                fail(QStringLiteral("LEFT(field, 0) is compared with = or <> and a text literal"));
            return wrap(wordCondition(lhs, rhs.str, false));
        }
        if (lhs.isText()) {
            if (!equality)
                fail(QStringLiteral("text is compared with = or <>"));
            if (rhs.kind == Operand::Str) {
                if (static_cast<VVarChar*>(lhs.field)->IsIndexedByWords())
                    return wrap(wordCondition(lhs, rhs.str, true));
            {
                Cond c;
                c.text = VTextFold::fold(rhs.str.toStdString());
                c.sql = "(vx_fold(" + column(lhs) + ") " + op + " " + textParam(c.text) + ")";
                c.key = "vx_fold(" + column(lhs) + ")";
                c.op = op;
                c.isText = true;
                return c;
            }
            }
            if (rhs.isText())
                return sqlOnly("(vx_fold(" + column(lhs) + ") " + op + " vx_fold(" + column(rhs) + "))");
            typeError(rhs, QStringLiteral("text"));
        }
        if (lhs.isNumeric()) {
            Cond c;
            if (rhs.kind == Operand::Num) {
                c.sql = "(" + column(lhs) + " " + op + " " + numParam(rhs.number) + ")";
                c.key = column(lhs);
                c.op = op;
                c.number = rhs.number;
            }
            else if (rhs.isNumeric())
                c.sql = "(" + column(lhs) + " " + op + " " + column(rhs) + ")";
            else
                typeError(rhs, QStringLiteral("number"));
            c.node = numberNode(lhs, op, rhs, c.sql);
            return c;
        }
        // date-time
        if (rhs.isDate())
            return sqlOnly("(" + column(lhs) + " " + op + " " + column(rhs) + ")");
        return sqlOnly("(" + column(lhs) + " " + op + " " + textParam(dateOf(rhs)) + ")");
    }

    std::string candidatesIn(const Operand& f, const std::shared_ptr<const VWordIndex::Candidates>& c)
    {
        if (c->empty())
            return "0";
        VSqlDialect::Bind b;
        b.isIdList = true;
        b.candidates = c;
        return recIdOf(f.scope) + " IN (SELECT value FROM json_each(" + param(std::move(b)) + "))";
    }

    // The plan node of a word condition or LIKE on field f, with the index's candidates and the
    // condition's own check ("?1" its text).
    std::unique_ptr<PlanNode> textNode(PlanNode::Kind kind, const Operand& f,
                                       const std::shared_ptr<const VWordIndex::Candidates>& c,
                                       std::string check, std::string checkText)
    {
        auto n = planNode(kind);
        n->scope = scopeOf(f);
        n->column = columnOf(f);
        if (c->indexed) {
            n->indexed = true;
            n->exact = c->exact;
            n->candidates = c;
        }
        n->checkSql = std::move(check);
        n->checkText = std::move(checkText);
        return n;
    }

    // LEFT(f,0)='term' (equal false) or f='term' on a word-indexed field (equal true).
    Cond wordCondition(const Operand& f, const QString& term, bool equal)
    {
        const std::string folded = VTextFold::fold(term.toStdString());
        const std::string check =
            "vx_words(" + column(f) + ", " + textParam(folded) + ", " + (equal ? "1" : "0") + ")";
        auto* field = static_cast<VVarChar*>(f.field);
        if (textScope_ < 0)
            textScope_ = scopeOf(f);
        Cond out;
        auto c = std::make_shared<VWordIndex::Candidates>();
        if (field->IsIndexedByWords())
            *c = index_.words(field, folded, equal);
        if (!c->indexed)
            out.sql = "(" + check + ")";
        else if (c->exact || c->empty())
            out.sql = "(" + candidatesIn(f, c) + ")";
        else
            out.sql = "(" + candidatesIn(f, c) + " AND " + check + ")";
        if (c->indexed && c->empty())
            c->exact = true;
        out.node = textNode(PlanNode::Words, f, c,
                            "vx_words(" + column(f) + ", ?1, " + (equal ? "1" : "0") + ")", folded);
        return out;
    }

    Cond like(const Operand& f, const QString& pattern, bool caseless)
    {
        if (!f.isText())
            fail(QStringLiteral("LIKE takes a text field"));
        const QString error = VSqlFunctions::patternError(pattern);
        if (!error.isEmpty())
            throw VException(QStringLiteral("SQL: the pattern '%1' is not a regular expression: %2").arg(pattern, error),
                             VErr::Syntax);
        const std::string check = "vx_regexp(" + column(f) + ", " + textParam(pattern) + ", " +
                                  (caseless ? "1" : "0") + ")";
        auto* field = static_cast<VVarChar*>(f.field);
        if (textScope_ < 0)
            textScope_ = scopeOf(f);
        Cond out;
        auto c = std::make_shared<VWordIndex::Candidates>();
        if (field->IsIndexedByWords())
            *c = index_.like(field, pattern);
        out.sql = c->indexed ? "(" + candidatesIn(f, c) + " AND " + check + ")" : "(" + check + ")";
        out.node = textNode(PlanNode::Like, f, c,
                            "vx_regexp(" + column(f) + ", ?1, " + (caseless ? "1" : "0") + ")",
                            pattern.toStdString());
        return out;
    }

    QString sql_;
    std::string where_; // a SELECT's condition as SQLite text
    const VDataBase& db_;
    VSqlDialect::Index& index_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int nesting_ = 0;
    int textScope_ = -1; // the scope of the first word condition or LIKE
    std::vector<Scope> scopes_;
    VSqlDialect::Statement st_;
};

} // namespace

VSqlDialect::Statement VSqlDialect::translate(const QString& text, const VDataBase& db, Index& index)
{
    Parser p(text, db, index);
    return p.run();
}

std::string VSqlDialect::idList(std::span<const int64_t> ids)
{
    std::string list = "[";
    list.reserve(ids.size() * 8 + 2);
    char buf[24];
    for (int64_t id : ids) {
        if (list.size() > 1)
            list += ',';
        const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(id));
        list.append(buf, size_t(n));
    }
    list += ']';
    return list;
}

std::string VSqlDialect::quote(const QString& name) { return '"' + name.toStdString() + '"'; }

QString VSqlDialect::dateLiteral(const QString& text, int dateFormat, const QString& dateSep,
                                 const QString& timeSep)
{
    const QString t = text.trimmed();
    const qsizetype space = t.indexOf(u' ');
    const QStringList d = (space < 0 ? t : t.left(space)).split(dateSep);
    const QStringList h = space < 0 ? QStringList() : t.mid(space + 1).trimmed().split(timeSep);
    if (d.size() != 3 || h.size() == 1 || h.size() > 3)
        return {};
    int n[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = d[i].toInt(&ok);
        if (!ok || d[i].isEmpty() || !d[i].front().isDigit())
            return {};
    }
    for (int i = 0; i < int(h.size()); ++i) {
        bool ok = false;
        n[3 + i] = h[i].toInt(&ok);
        if (!ok || h[i].isEmpty() || !h[i].front().isDigit())
            return {};
    }
    int y = n[2], m = n[1], day = n[0];
    if (dateFormat == 0)
        m = n[0], day = n[1];
    else if (dateFormat == 2)
        y = n[0], m = n[1], day = n[2];
    const QDate date(y, m, day);
    const QTime time(n[3], n[4], n[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    return QStringLiteral("%1-%2-%3 %4")
        .arg(y, 4, 10, QChar(u'0'))
        .arg(m, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'))
        .arg(time.toString(QStringLiteral("HH:mm:ss")));
}
