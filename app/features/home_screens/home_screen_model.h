#pragma once

// The home tab ("/"): its frame (the learned language's flag, the title and help) and its
// body, the next-step home when the prototype flag is on, else the classic coach home: the
// coach message with its counters and links, and three figures.

#include "core/state/provider_scope.h"
#include "features/home_screens/home_coach_message.h"
#include "features/progress/progress_providers.h"
#include <QtQml/qqmlregistration.h>

namespace tolva {

class HomeScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool nextStepLayout READ nextStepLayout NOTIFY changed)
    Q_PROPERTY(QString flagAsset READ flagAsset NOTIFY changed)
    // The language learned, as the flag's button says it.
    Q_PROPERTY(QString courseLabel READ courseLabelText NOTIFY changed)
    Q_PROPERTY(QString coachAvatar READ coachAvatar NOTIFY changed)
    // The classic body: the counters first, then the learning counts.
    Q_PROPERTY(int classicShown READ classicShown NOTIFY changed)
    Q_PROPERTY(QString knownText READ knownText NOTIFY changed)
    Q_PROPERTY(QString matureText READ matureText NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    // The coach message's HTML (tests) and its spans as styled text; links are "coach:<n>".
    Q_PROPERTY(QString coachMessageHtml READ coachMessageHtml NOTIFY changed)
    Q_PROPERTY(QString counterColor READ counterColor WRITE setCounterColor NOTIFY changed)
    Q_PROPERTY(QString linkColor READ linkColor WRITE setLinkColor NOTIFY changed)
    Q_PROPERTY(QString coachMessage READ coachMessage NOTIFY changed)
public:
    explicit HomeScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    bool nextStepLayout() const { return _nextStep; }
    QString flagAsset() const;
    QString courseLabelText() const;
    QString coachAvatar() const;
    int classicShown() const { return _classicShown; }
    QString knownText() const;
    QString matureText() const;
    QString streakText() const;
    QString coachMessageHtml() const { return _html; }
    QString counterColor() const { return _counterColor; }
    void setCounterColor(const QString &color);
    QString linkColor() const { return _linkColor; }
    void setLinkColor(const QString &color);
    QString coachMessage() const { return coachSpansToStyledText(_spans, _counterColor, _linkColor); }
    const std::vector<CoachSpan> &coachSpans() const { return _spans; }

    // A link of the coach message ("coach:<n>" from the styled text).
    Q_INVOKABLE void openLink(const QString &link);
    // What a link's href opens: a pushed location, or the support chat.
    void openHref(const QString &href);
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void openProgress();
    Q_INVOKABLE void retryClassic();

signals:
    void changed();

private:
    void recompute();

    bool _nextStep = false;
    int _classicShown = 0;
    bool _countersFailed = false;
    std::optional<ProgressCounters> _counters;
    std::optional<int> _due;
    int _cap = 50;
    QString _html;
    std::vector<CoachSpan> _spans;
    QString _counterColor = QStringLiteral("#007B7D");
    QString _linkColor = QStringLiteral("#007B7D");
};

} // namespace tolva
