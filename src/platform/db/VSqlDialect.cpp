#include "VSqlDialect.h"

#include "VBaseObject.h"
#include "VField.h"
#include "VQueryPlan.h"
#include "VSqliteStatement.h"
#include "VTextFold.h"
#include "VVarChar.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using PlanNode = VQueryPlan::Node;

// A condition: its SQLite text, and the same as a plan node (none when the plan cannot hold it).
struct Written {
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
Written sqlOnly(std::string sql)
{
    Written c;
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
std::string joinedSql(const std::vector<Written>& terms, size_t lo, size_t hi, const char* op)
{
    if (hi - lo == 1)
        return terms[lo].sql;
    const size_t mid = lo + (hi - lo) / 2;
    std::string out = "(";
    out += joinedSql(terms, lo, mid, op);
    out += op;
    out += joinedSql(terms, mid, hi, op);
    out += ')';
    return out;
}

// Terms joined by AND or OR: one node with every term as a child (a term of the same kind gives
// its children), so that no walk of the tree goes deeper with the number of terms. In SQLite's
// text, many comparisons of one column with literals ("x = a OR x = b", "x <> a AND x <> b")
// become one IN list bound as a JSON array: the same meaning, NULL included, and one parameter.
Written combined(PlanNode::Kind kind, std::vector<Written> terms, const std::function<std::string(std::vector<int64_t>, std::string)>& listParam)
{
    if (terms.size() == 1)
        return std::move(terms.front());
    Written c;
    const bool planned = std::all_of(terms.begin(), terms.end(), [](const Written& t) { return t.node != nullptr; });
    if (planned) {
        c.node = planNode(kind);
        for (Written& t : terms) {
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
    std::vector<Written> kept;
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
        Written list;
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

Written negated(Written a)
{
    Written c;
    c.sql = "(NOT " + a.sql + ")";
    if (a.node) {
        c.node = planNode(PlanNode::Not);
        c.node->children.push_back(std::move(a.node));
    }
    return c;
}

using Ref = VSqlParse::Ref;

class Writer {
public:
    Writer(const VSqlParse::Statement& parsed, VSqlDialect::Index& index) : p_(parsed), index_(index)
    {
        for (const VSqlParse::Scope& s : p_.scopes)
            scopes_.push_back(VSqlDialect::quote(s.alias));
    }

    VSqlDialect::Statement run()
    {
        st_.kind = p_.kind;
        if (p_.kind == VSqlDialect::Kind::Select) {
            writeSelect();
        } else {
            st_.table = p_.scopes.front().table;
            if (p_.kind == VSqlDialect::Kind::Update)
                writeUpdate();
            else if (p_.where)
                st_.sql = write(*p_.where).sql;
        }
        renumber();
        return std::move(st_);
    }

private:
    // Numbers the parameters the text uses 1, 2, ... in order and drops the others (the literals
    // that went into an IN list): SQLite takes parameter numbers up to a bound only.
    void renumber()
    {
        std::vector<VSqlDialect::Bind> binds;
        std::map<size_t, size_t> numbers;
        st_.sql = renamed(st_.sql, [&](size_t old) {
            auto [it, added] = numbers.emplace(old, binds.size() + 1);
            if (added)
                binds.push_back(std::move(st_.binds[old - 1]));
            return it->second;
        });
        st_.binds = std::move(binds);
        // The same condition on one record: its parameters as renumbered, the RecID after them.
        if (st_.plan && !st_.plan->selectsSql.empty())
            st_.plan->selectsSql = renamed(st_.plan->selectsSql, [&](size_t old) {
                return old ? numbers.at(old) : st_.binds.size() + 1;
            });
    }

    // The text with each parameter ?n named ?to(n) instead (n is 0 for a bare "?").
    template <class To>
    static std::string renamed(const std::string& in, To to)
    {
        std::string out;
        for (size_t i = 0; i < in.size();) {
            if (in[i] != '?') {
                out += in[i++];
                continue;
            }
            size_t end = i + 1, old = 0;
            while (end < in.size() && std::isdigit(static_cast<unsigned char>(in[end])))
                old = old * 10 + size_t(in[end++] - '0');
            out += '?';
            out += std::to_string(to(old));
            i = end;
        }
        return out;
    }

    std::string param(VSqlDialect::Bind b)
    {
        st_.binds.push_back(std::move(b));
        std::string name = "?";
        name += std::to_string(st_.binds.size());
        return name;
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

    std::string column(const Ref& r) const
    {
        return scopes_[size_t(r.scope)] + "." +
               (r.field ? VSqlDialect::quote(r.field->Name()) : std::string("\"RecID\""));
    }
    std::string recIdOf(int scope) const { return scopes_[size_t(scope)] + ".\"RecID\""; }
    // A field's position in its table, -1 for RecID.
    int columnOf(const Ref& r) const
    {
        if (!r.field)
            return -1;
        const auto& fields = p_.scopes[size_t(r.scope)].table->Fields();
        return int(std::find(fields.begin(), fields.end(), r.field) - fields.begin());
    }

    // --- SELECT
    void writeSelect()
    {
        std::string cols;
        bool counted = false;
        for (const VSqlParse::Column& c : p_.columns) {
            if (!cols.empty())
                cols += ", ";
            if (c.count) {
                counted = true;
                cols += "count(*)";
            } else {
                cols += column(c.ref);
            }
            st_.columns.push_back(c.column);
        }
        std::string from;
        for (size_t k = 0; k < p_.scopes.size(); ++k) {
            if (!from.empty())
                from += ", ";
            from += VSqlDialect::quote(p_.scopes[k].table->Name()) + " AS " + scopes_[k];
        }
        st_.sql = "SELECT " + cols + " FROM " + from;
        auto plan = std::make_shared<VQueryPlan>();
        bool plannable = !counted;
        std::string where;
        if (p_.where) {
            Written w = write(*p_.where);
            where = w.sql;
            st_.sql += " WHERE " + where;
            plan->where = std::move(w.node);
        }
        std::vector<int> orderScopes;
        if (!p_.order.empty()) {
            std::string order;
            for (const VSqlParse::OrderKey& k : p_.order) {
                const std::string dir = k.desc ? " DESC" : "";
                if (!order.empty())
                    order += ", ";
                // Text sorts by its fold, ties broken by the plain text.
                if (k.ref.isText())
                    order += "vx_fold(" + column(k.ref) + ")" + dir + ", " + column(k.ref) + dir;
                else
                    order += column(k.ref) + dir;
                plannable = plannable && (k.ref.isText() || k.ref.isNumeric());
                plan->order.push_back({columnOf(k.ref), k.ref.isText(), k.desc});
                orderScopes.push_back(k.ref.scope);
            }
            // Full ties come in RecID order: the driving table's (the one the word conditions
            // read, else the first ordered on), then the others'.
            const int driving = textScope_ >= 0 ? textScope_ : orderScopes.front();
            order += ", " + recIdOf(driving);
            for (int k = 0; k < int(scopes_.size()); ++k)
                if (k != driving)
                    order += ", " + recIdOf(k);
            st_.sql += " ORDER BY " + order;
        }
        for (const VSqlParse::Scope& s : p_.scopes)
            plan->tables.push_back(s.table);
        if (plannable && plan->settle() &&
            std::all_of(orderScopes.begin(), orderScopes.end(),
                        [&](int s) { return s == plan->driving; })) {
            const std::string id = recIdOf(plan->driving);
            // The list drives the join: each RecID is looked up in turn, with no table of them
            // built first.
            plan->fetchSql = "SELECT " + cols + ", " + id + " FROM json_each(?1) AS vx_ids CROSS JOIN " + from +
                             " WHERE " + id + " = vx_ids.value";
            for (const PlanNode* term : plan->conjuncts())
                if (term->kind == PlanNode::Join)
                    plan->fetchSql += " AND " + term->joinSql;
            plan->columns = st_.columns;
            plan->from = from;
            plan->drivingFrom = VSqlDialect::quote(p_.scopes[size_t(plan->driving)].table->Name()) + " AS " +
                                scopes_[size_t(plan->driving)];
            plan->recIdSql = id;
            plan->selectsSql = "SELECT 1 FROM " + from + " WHERE (" + where + ") AND " + id + " = ?";
            st_.plan = std::move(plan);
        }
    }

    // --- UPDATE
    void writeUpdate()
    {
        std::string sets;
        for (const VSqlParse::Set& s : p_.sets) {
            if (!sets.empty())
                sets += ", ";
            // A pointer set to 0 points nowhere: it is stored blank.
            const VFieldType type = s.field->Type();
            sets += VSqlDialect::quote(s.field->Name()) + " = " +
                    (type == VFieldType::VarChar || type == VFieldType::DateTime ? textParam(s.text)
                     : type == VFieldType::ObjectPtr && s.number == 0          ? std::string("NULL")
                                                                               : numParam(s.number));
            st_.setFields.push_back(s.field);
        }
        st_.sql = "UPDATE " + scopes_.front() + " SET " + sets;
        if (p_.where)
            st_.sql += " WHERE " + write(*p_.where).sql;
    }

    // --- conditions
    Written write(const VSqlParse::Cond& c)
    {
        switch (c.kind) {
        case VSqlParse::Cond::And:
        case VSqlParse::Cond::Or: {
            std::vector<Written> terms;
            for (const VSqlParse::Cond& t : c.children)
                terms.push_back(write(t));
            return combined(c.kind == VSqlParse::Cond::And ? PlanNode::And : PlanNode::Or, std::move(terms),
                            listParam());
        }
        case VSqlParse::Cond::Not:
            return negated(write(c.children.front()));
        case VSqlParse::Cond::Compare:
            return compare(c);
        case VSqlParse::Cond::Words:
            return wordCondition(c.lhs, c.text, c.equal);
        case VSqlParse::Cond::Like:
            break;
        }
        return like(c.lhs, c.text, c.caseless);
    }

    // The plan node of a comparison between numbers; none when the plan cannot hold it.
    std::unique_ptr<PlanNode> numberNode(const VSqlParse::Cond& c, const std::string& sql) const
    {
        auto n = planNode(PlanNode::Compare);
        n->scope = c.lhs.scope;
        n->column = columnOf(c.lhs);
        if (!c.rhsIsRef)
            return n;
        if (c.rhs.scope == n->scope) {
            n->kind = PlanNode::Columns;
            n->column2 = columnOf(c.rhs);
            return n;
        }
        if (c.op != "=")
            return nullptr;
        // A join: one side is the RecID of another table.
        const Ref& field = c.rhs.field ? c.rhs : c.lhs;
        const Ref& id = c.rhs.field ? c.lhs : c.rhs;
        if (id.field)
            return nullptr;
        n->kind = PlanNode::Join;
        n->scope = field.scope;
        n->column = columnOf(field);
        n->other = id.scope;
        n->joinSql = sql;
        return n;
    }

    Written compare(const VSqlParse::Cond& c)
    {
        const std::string lhs = column(c.lhs), rhs = c.rhsIsRef ? column(c.rhs) : std::string();
        if (c.lhs.isText()) {
            if (c.rhsIsRef)
                return sqlOnly("(vx_fold(" + lhs + ") " + c.op + " vx_fold(" + rhs + "))");
            Written w;
            w.text = VTextFold::fold(c.text.toStdString());
            w.sql = "(vx_fold(" + lhs + ") " + c.op + " " + textParam(w.text) + ")";
            w.key = "vx_fold(" + lhs + ")";
            w.op = c.op;
            w.isText = true;
            return w;
        }
        if (c.lhs.isNumeric()) {
            Written w;
            if (c.rhsIsRef) {
                w.sql = "(" + lhs + " " + c.op + " " + rhs + ")";
            } else {
                w.sql = "(" + lhs + " " + c.op + " " + numParam(c.number) + ")";
                w.key = lhs;
                w.op = c.op;
                w.number = c.number;
            }
            w.node = numberNode(c, w.sql);
            return w;
        }
        // date-time
        return sqlOnly("(" + lhs + " " + c.op + " " + (c.rhsIsRef ? rhs : textParam(c.text)) + ")");
    }

    std::string candidatesIn(const Ref& f, const std::shared_ptr<const VWordIndex::Candidates>& c)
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
    std::unique_ptr<PlanNode> textNode(PlanNode::Kind kind, const Ref& f,
                                       const std::shared_ptr<const VWordIndex::Candidates>& c,
                                       std::string check, std::string checkText) const
    {
        auto n = planNode(kind);
        n->scope = f.scope;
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
    Written wordCondition(const Ref& f, const QString& term, bool equal)
    {
        const std::string folded = VTextFold::fold(term.toStdString());
        const std::string check =
            "vx_words(" + column(f) + ", " + textParam(folded) + ", " + (equal ? "1" : "0") + ")";
        auto* field = static_cast<VVarChar*>(f.field);
        if (textScope_ < 0)
            textScope_ = f.scope;
        Written out;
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

    Written like(const Ref& f, const QString& pattern, bool caseless)
    {
        const std::string check = "vx_regexp(" + column(f) + ", " + textParam(pattern) + ", " +
                                  (caseless ? "1" : "0") + ")";
        auto* field = static_cast<VVarChar*>(f.field);
        if (textScope_ < 0)
            textScope_ = f.scope;
        Written out;
        auto c = std::make_shared<VWordIndex::Candidates>();
        if (field->IsIndexedByWords())
            *c = index_.like(field, pattern, caseless);
        out.sql = c->indexed ? "(" + candidatesIn(f, c) + " AND " + check + ")" : "(" + check + ")";
        out.node = textNode(PlanNode::Like, f, c,
                            "vx_regexp(" + column(f) + ", ?1, " + (caseless ? "1" : "0") + ")",
                            pattern.toStdString());
        return out;
    }

    const VSqlParse::Statement& p_;
    VSqlDialect::Index& index_;
    std::vector<std::string> scopes_; // each scope's alias as SQLite names it
    int textScope_ = -1;              // the scope of the first word condition or LIKE
    VSqlDialect::Statement st_;
};

} // namespace

VSqlDialect::Statement VSqlDialect::translate(const QString& text, const VDataBase& db, Index& index)
{
    const VSqlParse::Statement parsed = VSqlParse::parse(text, db);
    return Writer(parsed, index).run();
}

void VSqlDialect::bindAll(VSqliteStatement& s, const std::vector<Bind>& binds, sqlite3* conn,
                          const std::vector<int64_t>* candidatesAs)
{
    for (size_t i = 0; i < binds.size(); ++i) {
        const Bind& b = binds[i];
        if (b.candidates)
            s.bindText(int(i) + 1, idList(candidatesAs ? *candidatesAs : b.candidates->recIds(conn)));
        else if (b.isIdList)
            s.bindText(int(i) + 1, idList(b.ids));
        else if (b.isText)
            s.bindText(int(i) + 1, b.text);
        else
            s.bindInt(int(i) + 1, b.number);
    }
}

std::string VSqlDialect::idList(std::span<const int64_t> ids)
{
    std::string list = "[";
    list.reserve(ids.size() * 8 + 2);
    char buf[24];
    for (int64_t id : ids) {
        if (list.size() > 1)
            list += ',';
        const auto end = std::to_chars(buf, buf + sizeof buf, id).ptr;
        list.append(buf, size_t(end - buf));
    }
    list += ']';
    return list;
}

std::string VSqlDialect::quote(const QString& name) { return '"' + name.toStdString() + '"'; }
