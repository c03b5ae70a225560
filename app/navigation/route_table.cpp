/*
 * Matches a location against a static tree of routes and turns the matched chain into pages.
 * matchLocation splits the path into segments and tries the roots of the five tab branches in
 * order, then the top-level routes. matchNode descends depth first, so the first route that
 * consumes every segment wins. Each node on the chain becomes a RoutePage whose args come from the
 * node's build function, and the query and the push's extra reach only the last page. A build that
 * throws NotFound turns the whole match into one not-found page, and allRoutes walks the same
 * tables to list every pattern.
 */
#include "navigation/route_table.h"

#include "core/number_text.h"
#include "core/utils/query_value.h"
#include "features/dialogs_screens/dialog_navigation.h"

#include <functional>
#include <map>

namespace tolva {
namespace {

// The query of a location, read the form way ("+" is a blank); the first of repeated keys wins.
using Query = std::map<QString, QString>;

// Splits on '&' with empty items dropped, and each item at its first '='. An item with no '='
// keeps its whole text as the key and gets an empty value, since left(-1) returns the whole
// string. emplace leaves an existing key alone, so for "a=1&a=2" the value of a stays "1".
Query parseQuery(const QString &text)
{
    Query query;
    for (const QString &item : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        query.emplace(decodeFormValue(item.left(eq)), eq < 0 ? QString() : decodeFormValue(item.mid(eq + 1)));
    }
    return query;
}

// What a node's build function reads: the ':' parameters bound along the path, plus the query and
// the extra, which matchLocation fills in only for the last page of the chain.
struct Params {
    std::map<QString, QString> path;
    Query query;
    QVariant extra;
    bool last = false; // the location's own page (extras apply to it only)

    // at() throws std::out_of_range for a name no ':' segment of this node or its ancestors bound,
    // so build functions ask only for names their pattern binds.
    QString param(const QString &name) const { return path.at(name); }
    std::optional<QString> queryValue(const QString &key) const
    {
        const auto it = query.find(key);
        if (it == query.end())
            return std::nullopt;
        return it->second;
    }
    // An absent key compares unequal, so "/learn" with no stack query gives fromStack false.
    bool queryIs(const QString &key, const QString &value) const { return queryValue(key) == value; }
    // Empty unless this is the location's own page and the extra is a string; parent pages never
    // see the extra.
    QString extraText() const { return last && extra.typeId() == QMetaType::QString ? extra.toString() : QString(); }
    bool hasExtraText() const { return last && extra.typeId() == QMetaType::QString; }
};

// Thrown by a build function to reject a location whose path matched; matchLocation catches it and
// returns only the not-found page.
struct NotFound {};

// Card identifiers are unsigned decimal integers of at most 18 digits; anything else is not a
// location of the table.
qint64 cardId(const QString &text)
{
    // Eighteen digits keep every accepted value below the qint64 limit of 9223372036854775807,
    // which has nineteen. A leading sign is refused here whatever parseIntegerText would accept,
    // so "-5" and "+5" are not found.
    const auto id = text.size() <= 18 && !text.startsWith(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-'))
        ? parseIntegerText(text)
        : std::nullopt;
    // A failed parse, as for "abc", throws instead of returning, so no page is ever built with a
    // bad identifier.
    if (!id)
        throw NotFound{};
    return *id;
}

using Build = std::function<QVariantMap(const Params &)>;

// One route: pattern segments relative to the parent node, the screen it builds, how it is shown,
// and the build that turns Params into the screen's args. Brace construction fills fields in
// declaration order, so keepAwake, which comes after children, is set on a named node afterwards.
struct Node {
    QString pattern; // relative segments, e.g. "cat/:id"; "" for "/"
    QString screen;
    PageKind kind = PageKind::fade;
    Build build;
    std::vector<Node> children;
    bool keepAwake = false;
};

QVariantMap none(const Params &) { return {}; }

Build cardDetail()
{
    return [](const Params &p) { return QVariantMap{{QStringLiteral("cardId"), cardId(p.param(QStringLiteral("id")))}}; };
}

Build cardEdit()
{
    return [](const Params &p) {
        return QVariantMap{{QStringLiteral("cardId"), cardId(p.param(QStringLiteral("id")))},
                           {QStringLiteral("autoTranslate"), false}};
    };
}

// Used both under explore and at top level, so "/explore/card/5/edit" and "/card/5/edit" each
// build the detail page with the edit form above it.
Node cardRoute(const QString &pattern)
{
    return Node{pattern, QStringLiteral("CardDetailScreen"), PageKind::fade, cardDetail(),
                {Node{QStringLiteral("edit"), QStringLiteral("UserCardFormScreen"), PageKind::slideUp, cardEdit(), {}}}};
}

QVariantMap titleArgs(const QString &idKey, const Params &p)
{
    // The id stays text here, unlike card ids. The title comes only from a string extra on the
    // location's own page, so a bare location passes no title.
    QVariantMap args{{idKey, p.param(QStringLiteral("id"))}};
    if (p.hasExtraText())
        args.insert(QStringLiteral("title"), p.extraText());
    return args;
}

// The five branches of the tab shell, each a list of root routes.
const std::vector<std::vector<Node>> &branches()
{
    // Built once on the first call and kept for the program's life, so the node pointers that
    // ChainEntry holds into it stay valid.
    static const std::vector<std::vector<Node>> table = [] {
        std::vector<std::vector<Node>> b(kBranchCount);
        // The empty pattern consumes no segment, so this root matches only "/"; for any longer
        // path it has no children and fails.
        b[0].push_back(Node{QString(), QStringLiteral("HomeScreen"), PageKind::fade, none, {}});
        b[1].push_back(Node{QStringLiteral("stack"), QStringLiteral("LearningStackScreen"), PageKind::fade, none,
                            {Node{QStringLiteral("steps"), QStringLiteral("LearningStepsScreen"), PageKind::fade,
                                  [](const Params &p) {
                                      return QVariantMap{{QStringLiteral("resume"), p.queryIs(QStringLiteral("resume"), QStringLiteral("1"))}};
                                  },
                                  {}}}});
        // Within explore, "card/new" must stay ahead of cardRoute("card/:id"). Children are tried
        // in order and the first full match wins, so with the two swapped "/explore/card/new"
        // would bind id to "new", cardId would throw and the location would be not found.
        b[2].push_back(Node{
            QStringLiteral("explore"), QStringLiteral("ExploreScreen"), PageKind::fade, none,
            {Node{QStringLiteral("search"), QStringLiteral("SearchScreen"), PageKind::fade, none, {}},
             Node{QStringLiteral("cat/:id"), QStringLiteral("CategoryScreen"), PageKind::fade,
                  [](const Params &p) {
                      QVariantMap args{{QStringLiteral("categoryId"), p.param(QStringLiteral("id"))}};
                      const auto from = p.queryValue(QStringLiteral("from"));
                      // from is passed only when it parses as an integer; "?from=x" gives args
                      // with categoryId alone.
                      if (const auto number = from ? parseIntegerText(*from) : std::nullopt)
                          args.insert(QStringLiteral("from"), *number);
                      return args;
                  },
                  {}},
             Node{QStringLiteral("card/new"), QStringLiteral("UserCardFormScreen"), PageKind::slideUp,
                  [](const Params &p) {
                      QVariantMap args{{QStringLiteral("autoTranslate"), p.queryIs(QStringLiteral("autotranslate"), QStringLiteral("1"))}};
                      // word is passed whenever the key is present, even with no value, so
                      // "?word=" passes an empty word.
                      if (auto word = p.queryValue(QStringLiteral("word")))
                          args.insert(QStringLiteral("word"), *word);
                      return args;
                  },
                  {}},
             cardRoute(QStringLiteral("card/:id"))}});
        // Both stat detail routes build StatDetailScreen and differ only by the mode text. The
        // captured pointer is a string literal, so it outlives the table.
        auto statDetail = [](const char *mode) {
            return Build([mode](const Params &) { return QVariantMap{{QStringLiteral("mode"), QString::fromLatin1(mode)}}; });
        };
        b[3].push_back(Node{
            QStringLiteral("progress"), QStringLiteral("ProgressScreen"), PageKind::fade, none,
            {Node{QStringLiteral("graph"), QStringLiteral("StatGraphScreen"), PageKind::fade, none, {}},
             Node{QStringLiteral("levels"), QStringLiteral("StatDetailScreen"), PageKind::fade, statDetail("byLevel"), {}},
             Node{QStringLiteral("categories"), QStringLiteral("StatDetailScreen"), PageKind::fade, statDetail("byCategory"), {}},
             Node{QStringLiteral("game-center"), QStringLiteral("GameCenterScreen"), PageKind::fade, none, {}},
             Node{QStringLiteral("bonus"), QStringLiteral("BonusScreen"), PageKind::fade, none,
                  {Node{QStringLiteral(":id"), QStringLiteral("BonusDetailScreen"), PageKind::fade,
                        [](const Params &p) { return titleArgs(QStringLiteral("packId"), p); }, {}}}}}});
        // Branch 4 holds three roots: settings, dialogs and hands-free. branchRootLocation names
        // only "/settings" for it.
        b[4].push_back(Node{
            QStringLiteral("settings"), QStringLiteral("PlusHubScreen"), PageKind::fade, none,
            {Node{QStringLiteral("preferences"), QStringLiteral("SettingsScreen"), PageKind::fade, none, {}},
             Node{QStringLiteral("about"), QStringLiteral("AboutScreen"), PageKind::fade, none, {}},
             Node{QStringLiteral("account"), QStringLiteral("AccountScreen"), PageKind::fade, none, {}},
             Node{QStringLiteral("certificate"), QStringLiteral("CertificateScreen"), PageKind::fade, none, {}},
             Node{QStringLiteral("admin"), QStringLiteral("AdminSettingsScreen"), PageKind::fade, none, {}}}});
        // Shared by the steps and play routes. The mode segment is read through
        // dialogModeFromSegment and dialogModeName, and only play adds first, which is true when
        // the push's extra is the string "first".
        auto dialogStep = [](bool play) {
            return Build([play](const Params &p) {
                QVariantMap args{{QStringLiteral("dialogId"), p.param(QStringLiteral("id"))},
                                 {QStringLiteral("step"), dialogModeName(dialogModeFromSegment(std::optional<QString>(p.param(QStringLiteral("mode")))))}};
                if (play)
                    args.insert(QStringLiteral("first"), p.hasExtraText() && p.extraText() == QLatin1String("first"));
                return args;
            });
        };
        Node play{QStringLiteral(":id/play/:mode"), QStringLiteral("DialogScreen"), PageKind::fade, dialogStep(true), {}};
        // Set after construction because the brace list stops before keepAwake.
        play.keepAwake = true;
        b[4].push_back(Node{
            QStringLiteral("dialogs"), QStringLiteral("DialogListScreen"), PageKind::fade, none,
            {Node{QStringLiteral("container/:id"), QStringLiteral("DialogListScreen"), PageKind::fade,
                  [](const Params &p) { return titleArgs(QStringLiteral("containerId"), p); }, {}},
             Node{QStringLiteral(":id/steps/:mode"), QStringLiteral("DialogStepsScreen"), PageKind::fade, dialogStep(false), {}},
             play}});
        Node handsFree{QStringLiteral("hands-free"), QStringLiteral("HandsFreeScreen"), PageKind::fade, none, {}};
        handsFree.keepAwake = true;
        b[4].push_back(handsFree);
        return b;
    }();
    return table;
}

// Top-level routes other than the shell, above it on the root navigator.
const std::vector<Node> &topLevel()
{
    // Tried only after every branch has failed, so a path that also fits a branch goes to the
    // branch. "/certificate" here and "/settings/certificate" in branch 4 are different locations.
    static const std::vector<Node> table = [] {
        std::vector<Node> t;
        t.push_back(Node{QStringLiteral("privacy"), QStringLiteral("PrivacyScreen"), PageKind::platform, none, {}});
        t.push_back(Node{QStringLiteral("onboarding"), QStringLiteral("OnboardingScreen"), PageKind::platform, none, {}});
        t.push_back(Node{QStringLiteral("objective"), QStringLiteral("ObjectiveChoiceScreen"), PageKind::platform, none, {}});
        t.push_back(Node{QStringLiteral("tolvachat"), QStringLiteral("TolvachatScreen"), PageKind::slideUp, none, {}});
        // An academy page in the authenticated web view: only the application opens it, with
        // the page's address and title as the push's extra; a bare location is not a page.
        t.push_back(Node{QStringLiteral("academy-page"), QStringLiteral("AcademyPageScreen"), PageKind::slideUp,
                         [](const Params &p) {
                             // Only the last page reads the extra. With no extra map, or with an
                             // empty address, the build throws and the location is not found.
                             const QVariantMap extra = p.last ? p.extra.toMap() : QVariantMap();
                             const QString address = extra.value(QStringLiteral("address")).toString();
                             if (address.isEmpty())
                                 throw NotFound{};
                             return QVariantMap{{QStringLiteral("address"), address},
                                                {QStringLiteral("title"), extra.value(QStringLiteral("title")).toString()}};
                         },
                         {}});
        t.push_back(cardRoute(QStringLiteral("card/:id")));
        t.push_back(Node{QStringLiteral("certificate"), QStringLiteral("CertificateScreen"), PageKind::fade, none, {}});
        t.push_back(Node{QStringLiteral("learn"), QStringLiteral("LearnSessionScreen"), PageKind::slideUp,
                         [](const Params &p) {
                             // An absent or unknown mode gives learnNewCards; fromStack needs
                             // stack=1 exactly.
                             return QVariantMap{{QStringLiteral("mode"), learnModeFromQuery(p.queryValue(QStringLiteral("mode")))},
                                                {QStringLiteral("fromStack"), p.queryIs(QStringLiteral("stack"), QStringLiteral("1"))}};
                         },
                         {}});
        return t;
    }();
    return table;
}

// QString::split on an empty string yields one empty part, which would demand one empty segment;
// an empty pattern must consume none.
QStringList splitPattern(const QString &pattern)
{
    return pattern.isEmpty() ? QStringList() : pattern.split(QLatin1Char('/'));
}

// Matches `segments` from `pos` against `node` and its children; fills `chain` with one
// entry per matched node (its path so far and its parameters).
struct ChainEntry {
    const Node *node;
    QString path;
    std::map<QString, QString> params;
};

// params is taken by value, so bindings made by a child that then fails reach neither its siblings
// nor the caller.
bool matchNode(const Node &node, const QStringList &segments, int pos, const QString &pathSoFar,
               std::map<QString, QString> params, std::vector<ChainEntry> &chain)
{
    const QStringList parts = splitPattern(node.pattern);
    if (pos + parts.size() > segments.size())
        return false;
    QString path = pathSoFar;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &seg = segments[pos + i];
        // A ':' part binds the segment under the name after the colon; a literal part must equal
        // the segment exactly.
        if (parts[i].startsWith(QLatin1Char(':')))
            params[parts[i].mid(1)] = seg;
        else if (parts[i] != seg)
            return false;
        path += QLatin1Char('/') + seg;
    }
    const int next = pos + int(parts.size());
    // The root with the empty pattern has an empty path, which is recorded as "/". For
    // "/explore/cat/7" the chain gets explore with path "/explore", then cat/:id with path
    // "/explore/cat/7" and id "7".
    chain.push_back(ChainEntry{&node, path.isEmpty() ? QStringLiteral("/") : path, params});
    // A node matches only when the last segment is consumed by it or by a child; a matching prefix
    // alone is not enough.
    if (next == segments.size())
        return true;
    for (const auto &child : node.children) {
        if (matchNode(child, segments, next, path, params, chain))
            return true;
    }
    // Removes this node's entry, so a failed attempt leaves the chain as it found it and the
    // caller can try the next root with the same vector.
    chain.pop_back();
    return false;
}

} // namespace

QString learnModeFromQuery(const std::optional<QString> &mode)
{
    // Exact, case-sensitive comparisons. nullopt equals none of them, so a missing mode falls to
    // learnNewCards. "listen" is the one mode whose result differs from its query text.
    if (mode == QLatin1String("review"))
        return QStringLiteral("review");
    if (mode == QLatin1String("memorize"))
        return QStringLiteral("memorize");
    if (mode == QLatin1String("write"))
        return QStringLiteral("write");
    if (mode == QLatin1String("listen"))
        return QStringLiteral("listenRepeat");
    return QStringLiteral("learnNewCards");
}

namespace {
void listRoutes(const Node &node, const QString &parent, std::vector<RouteEntry> &out)
{
    // An empty pattern adds no segment. For explore's child cat/:id this gives "/explore/cat/:id",
    // and the home root gives "/".
    const QString path = node.pattern.isEmpty() ? parent : parent + QLatin1Char('/') + node.pattern;
    out.push_back(RouteEntry{path.isEmpty() ? QStringLiteral("/") : path, node.screen});
    for (const Node &child : node.children)
        listRoutes(child, path, out);
}
} // namespace

// Lists the branch routes first, branch by branch, then the top-level ones, with each parent
// before its children.
std::vector<RouteEntry> allRoutes()
{
    std::vector<RouteEntry> out;
    for (const auto &branch : branches()) {
        for (const Node &root : branch)
            listRoutes(root, QString(), out);
    }
    for (const Node &node : topLevel())
        listRoutes(node, QString(), out);
    return out;
}

QString branchRootLocation(int branch)
{
    static const char *roots[kBranchCount] = {"/", "/stack", "/explore", "/progress", "/settings"};
    // qBound clamps the index, so -1 gives "/" and 7 gives "/settings". Each text must name its
    // branch's first root.
    return QString::fromLatin1(roots[qBound(0, branch, kBranchCount - 1)]);
}

RoutePage notFoundPage(const QString &location)
{
    RoutePage page;
    page.location = location;
    page.name = locationPath(location);
    page.screen = QStringLiteral("NotFound");
    page.kind = PageKind::fade;
    page.args = QVariantMap{{QStringLiteral("location"), location}};
    return page;
}

RouteMatch matchLocation(const QString &location, const QVariant &extra)
{
    const QString path = locationPath(location);
    // "/" gives no segments, so only the empty-pattern home root can match. Otherwise the leading
    // slash is dropped, so "/explore/cat/7" gives explore, cat and 7.
    const QStringList segments = path == QLatin1String("/") ? QStringList() : path.mid(1).split(QLatin1Char('/'));
    Query query;
    // The query is the text after the first '?', up to any '#'.
    if (const qsizetype q = location.indexOf(QLatin1Char('?')); q >= 0)
        query = parseQuery(location.mid(q + 1).section(QLatin1Char('#'), 0, 0));

    std::vector<ChainEntry> chain;
    RouteMatch match;
    if (!path.startsWith(QLatin1Char('/'))) {
        match.pages.push_back(notFoundPage(location));
        return match;
    }
    // Branches are tried in index order, and the loop stops once one matches. A failed matchNode
    // leaves the chain empty, so the same vector serves every attempt.
    for (int b = 0; b < kBranchCount && match.kind == RouteMatch::Kind::notFound; ++b) {
        for (const auto &root : branches()[b]) {
            if (matchNode(root, segments, 0, QString(), {}, chain)) {
                match.kind = RouteMatch::Kind::shell;
                match.branch = b;
                break;
            }
        }
    }
    if (match.kind == RouteMatch::Kind::notFound) {
        for (const auto &node : topLevel()) {
            if (matchNode(node, segments, 0, QString(), {}, chain)) {
                match.kind = RouteMatch::Kind::topLevel;
                break;
            }
        }
    }
    if (match.kind == RouteMatch::Kind::notFound) {
        match.pages.push_back(notFoundPage(location));
        return match;
    }

    try {
        // Each chain entry becomes a page, parents first. Only the last page gets the query and
        // the full location; a parent's location is its path. So "/explore/cat/7?from=3" gives
        // "/explore" and then the full text.
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const bool last = i + 1 == chain.size();
            Params params{chain[i].params, last ? query : Query(), extra, last};
            RoutePage page;
            page.location = last ? location : chain[i].path;
            page.name = chain[i].path;
            page.screen = chain[i].node->screen;
            page.kind = chain[i].node->kind;
            page.keepAwake = chain[i].node->keepAwake;
            page.args = chain[i].node->build(params);
            match.pages.push_back(std::move(page));
        }
    } catch (const NotFound &) {
        // A fresh RouteMatch, so kind is notFound, branch is -1 and any parent pages already built
        // are dropped; "/explore/card/abc" gives only the not-found page.
        RouteMatch notFound;
        notFound.pages.push_back(notFoundPage(location));
        return notFound;
    }
    return match;
}

} // namespace tolva
