#pragma once

// The hands-free screen ("/hands-free"): the settings panel or the card being played, the
// progress bar and the round control buttons. Watching the controller keeps it alive; when
// the page goes the controller is disposed, which stops playback.

#include "core/state/provider_scope.h"
#include "features/hands_free_screens/hands_free_controller.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class HandsFreeScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // "settings", "question" or "answer".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(QString answer READ answer NOTIFY changed)
    // "learnt", "favourite" or "newCards".
    Q_PROPERTY(QString cardMode READ cardMode NOTIFY changed)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY changed)
    // Drop-downs: {value, label} entries and the selected index (-1 when none matches).
    Q_PROPERTY(QVariantList countOptions READ countOptions NOTIFY changed)
    Q_PROPERTY(int countIndex READ countIndex NOTIFY changed)
    Q_PROPERTY(QVariantList thinkingOptions READ thinkingOptions NOTIFY changed)
    Q_PROPERTY(int thinkingIndex READ thinkingIndex NOTIFY changed)
public:
    explicit HandsFreeScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    // The main button: pause while playing, else start (settings) or resume.
    Q_INVOKABLE void mainAction();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void replay();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void setCardCount(int count);
    Q_INVOKABLE void setCardMode(const QString &mode);
    Q_INVOKABLE void setThinkingSeconds(int seconds);
    Q_INVOKABLE void openHelp();
    // Back button or gesture: leaves at once unless playing, else asks (leaveConfirmRequested).
    Q_INVOKABLE void back();
    Q_INVOKABLE void answerLeave(bool leave);

    QString phase() const;
    bool playing() const { return _state.playing; }
    double progress() const { return _state.progress; }
    bool canPrevious() const { return _state.canPrevious; }
    bool empty() const { return _state.empty; }
    bool hasCurrent() const { return _state.current.has_value(); }
    QString prompt() const;
    QString answer() const;
    QString cardMode() const;
    int cardCount() const { return _state.cardCount; }
    QVariantList countOptions() const;
    int countIndex() const;
    QVariantList thinkingOptions() const;
    int thinkingIndex() const;

    static const std::vector<int> &countChoices();
    static const std::vector<int> &thinkingChoices();

signals:
    void changed();
    void leaveConfirmRequested(const QString &title, const QString &message, const QString &yes, const QString &no);

private:
    HandsFreeController *controller() const;
    bool reversed() const;
    void leave();

    HandsFreeState _state;
    ReverseLearning _reverse;
};

} // namespace tolva
