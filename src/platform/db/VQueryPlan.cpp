/*
 * Decides whether a query's condition tree can be driven from one table, and lists the tree's
 * nodes or top-level terms for other code. settle picks the driving table from the first word
 * condition or LIKE, then accepts the plan only if the conditions and joins all start from that
 * table.
 */
#include "VQueryPlan.h"

#include <algorithm>

namespace {

using Node = VQueryPlan::Node;

void collect(const Node& n, std::vector<const Node*>& out)
{
    out.push_back(&n);
    for (const auto& c : n.children)
        collect(*c, out);
}

// The terms of the top-level AND.
void conjuncts(const Node& n, std::vector<const Node*>& out)
{
    // Nested ANDs are flattened, while an OR or NOT stays one term with its insides unseen.
    if (n.kind == Node::And)
        for (const auto& c : n.children)
            conjuncts(*c, out);
    else
        out.push_back(&n);
}

} // namespace

bool VQueryPlan::settle()
{
    if (!where)
        return false;
    std::vector<const Node*> all;
    collect(*where, all);
    for (const Node* n : all)
        if ((n->kind == Node::Words || n->kind == Node::Like) && driving < 0)
            driving = n->scope;
    if (driving < 0)
        return false; // no word condition
    for (const Node* n : all) {
        if (n->kind == Node::And || n->kind == Node::Or || n->kind == Node::Not)
            continue;
        // A second word condition on another table is refused here too, as its scope differs from
        // the driving one.
        if (n->scope != driving || (n->kind == Node::Join && n->other == driving))
            return false;
    }
    // Every other table joined once, by a term of the top-level AND.
    std::vector<const Node*> terms;
    ::conjuncts(*where, terms);
    std::vector<int> joined(tables.size(), 0);
    for (const Node* n : terms)
        if (n->kind == Node::Join)
            ++joined[size_t(n->other)];
    size_t joins = 0;
    for (const Node* n : all)
        joins += n->kind == Node::Join;
    size_t topJoins = 0;
    for (int s = 0; s < int(tables.size()); ++s) {
        if (s == driving)
            continue;
        if (joined[size_t(s)] != 1)
            return false;
        ++topJoins;
    }
    // A join under an OR or NOT counts in joins but not in topJoins. With three tables and both
    // others joined at the top, 2 equals 2; one more join inside an OR makes it 3 against 2, and
    // the plan is refused.
    return joins == topJoins;
}

std::vector<const VQueryPlan::Node*> VQueryPlan::nodes() const
{
    std::vector<const Node*> all;
    if (where)
        collect(*where, all);
    return all;
}

std::vector<const VQueryPlan::Node*> VQueryPlan::conjuncts() const
{
    std::vector<const Node*> terms;
    if (where)
        ::conjuncts(*where, terms);
    return terms;
}
