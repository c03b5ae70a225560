#pragma once

// Whether transcripts show under card texts (the learner's switch). Without a mounted
// container (a component rendered alone) they show.

#include "core/state/provider_scope.h"
#include <QtQml/qqmlregistration.h>

namespace tolva {

class CardTranscriptModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showTranscript READ showTranscript NOTIFY showTranscriptChanged)
public:
    explicit CardTranscriptModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    bool showTranscript() const { return _show; }

signals:
    void showTranscriptChanged();

private:
    bool _show = true;
};

} // namespace tolva
