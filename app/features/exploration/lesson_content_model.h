#pragma once

// What TolvaLessonContent.qml draws: the blocks of one page as rows (each a map; a list item's
// own blocks are nested in it). The page is parsed once per change of its HTML; a change of
// context, actions, theme or text size builds the blocks again from that tree and updates only
// the rows that differ. A row's map is made when the view first asks for it. A long page that
// opens shows its first part at once; the rest is built a few milliseconds at a time between
// frames. A page too long to parse in a frame is first parsed only up to its first part, shown,
// and parsed whole on a worker thread; the whole tree then replaces the first one, and every
// block of the page is built from it.
// The screen that shows the page gives the context and binds the actions; taps come back here:
// web links and video posters open outside the application, call-to-action buttons scroll,
// navigate or open, action buttons run their callback.

#include "core/state/provider_scope.h"
#include "features/exploration/lesson_content.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <set>
#include <optional>

namespace tolva {

struct LessonAction {
    QString label;
    std::function<void()> run;
};
// Class name -> action, in the screen's order.
using LessonActions = std::vector<std::pair<QString, LessonAction>>;

// A video poster's picture and the one tried when it fails; both empty: the play button.
struct LessonVideoPoster {
    QString primary;
    QString alternative;
    bool operator==(const LessonVideoPoster &) const = default;
};
// The state of a Vimeo poster lookup: none while loading or after a failure.
struct VimeoLookup {
    bool settled = false;
    std::optional<QString> thumbnail;
};
LessonVideoPoster lessonVideoPoster(const QString &link, const std::optional<QString> &contentThumb, const VimeoLookup &vimeo);

class LessonContentModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(bool hasCardBuilder READ hasCardBuilder WRITE setHasCardBuilder NOTIFY hasCardBuilderChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(QColor noteFill READ noteFill NOTIFY darkChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY darkChanged)
    // Bumped when a video poster's lookup settles.
    Q_PROPERTY(int posterRevision READ posterRevision NOTIFY posterRevisionChanged)

public:
    enum Role { BlockRole = Qt::UserRole + 1 };

    explicit LessonContentModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString html() const { return _html; }
    void setHtml(const QString &html);
    bool dark() const { return _dark; }
    void setDark(bool dark);
    qreal textScale() const { return _textScale; }
    void setTextScale(qreal scale);
    bool hasCardBuilder() const { return _hasCardBuilder; }
    void setHasCardBuilder(bool has);
    QColor noteFill() const { return LessonTheme::of(_dark).noteFill(); }
    QColor textColor() const { return LessonTheme::of(_dark).text; }
    int posterRevision() const { return _posterRevision; }

    // Parses `html` when it is not the page already held, without building its blocks: call
    // setPage next. A screen whose actions depend on the page (embeddedCardTags) uses it.
    void loadHtml(const QString &html);
    // Context and actions at once: at most one build.
    void setPage(LessonContext context, LessonActions actions);
    // The blocks built so far (all of them unless a long page is still opening).
    const LessonPage &page() const { return _page; }
    // The tags of the card lists that the held page embeds; of its beginning while the whole page
    // is parsed on a worker (embeddedCardTagsChanged tells when the whole page has others).
    QStringList embeddedCardTags() const;

    // The row of the page that holds anchor `id` (itself or in a list item), -1 when none; a
    // page still opening is finished first.
    Q_INVOKABLE int anchorRow(const QString &id);

    // A tap on link `index` of the page's rich text ("link:<index>").
    Q_INVOKABLE void openLink(const QString &link);
    Q_INVOKABLE void triggerAction(const QString &key);
    // A call-to-action button: "open" an address, "scroll" to an anchor or "route".
    Q_INVOKABLE void pressCta(const QString &target, const QString &key, bool replacesStack);
    Q_INVOKABLE void openVideo(const QString &link);
    // {primary, alternative} of a video poster; starts the Vimeo lookup once.
    Q_INVOKABLE QVariantMap videoPoster(const QString &link, const QString &contentThumb);

signals:
    void htmlChanged();
    void darkChanged();
    void textScaleChanged();
    void hasCardBuilderChanged();
    void countChanged();
    void posterRevisionChanged();
    void embeddedCardTagsChanged();
    // The view scrolls the enclosing list to the marker of `anchorId` (when it is shown).
    void scrollToAnchorRequested(const QString &anchorId);

private:
    void rebuild();
    // Appends the blocks of the next part of a page still opening (`whole`: all of the rest).
    void continueBuilding(bool whole);
    // Takes the whole tree of a page shown from its beginning (waits for it when `wait`).
    void adoptWholeDocument(bool wait);
    QVariantMap blockMap(const LessonBlock &block) const;
    LessonActionLabels actionLabels() const;

    QPointer<ProviderContainer> _container;
    QString _html;
    HtmlDocument _document;
    // While the whole page is parsed on a worker, _document holds its beginning only. The worker
    // gives the tree and the tags of its card lists.
    using WholePage = std::pair<HtmlDocument, QStringList>;
    std::unique_ptr<QFutureWatcher<std::shared_ptr<WholePage>>> _parsing;
    std::unique_ptr<QFutureWatcher<std::shared_ptr<WholePage>>> _parsed; // the last one that finished
    bool _stale = false; // the held page was parsed after the last build
    bool _dark = false;
    qreal _textScale = 1.0;
    bool _hasCardBuilder = false;
    LessonContext _context;
    LessonActions _actions;
    LessonPage _page;
    // The rest of a long page that is opening (reads _document: declared after it).
    std::unique_ptr<LessonPageBuilder> _building;
    QTimer _continuation;
    mutable std::vector<std::optional<QVariantMap>> _rows; // by row, made on first use
    std::map<QString, VimeoLookup> _vimeo;
    std::set<QString> _lookingUp;
    std::vector<ProviderSubscription> _lookups;
    int _posterRevision = 0;
};

} // namespace tolva
