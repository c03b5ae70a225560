#pragma once

// The learning and translation languages, for screens that show them. Also the reference for
// how a screen model watches providers: properties with change signals, kept in step by
// ProviderModel::watch.

#include "core/state/provider_scope.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qqmlintegration.h>

namespace tolva {

class CurrentLanguagesModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString targetLanguage READ targetLanguage NOTIFY targetLanguageChanged)
    Q_PROPERTY(QString translationLanguage READ translationLanguage NOTIFY translationLanguageChanged)
    Q_PROPERTY(QString courseCode READ courseCode NOTIFY courseCodeChanged)
public:
    explicit CurrentLanguagesModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString targetLanguage() const { return _target; }
    QString translationLanguage() const { return _translation; }
    QString courseCode() const { return _courseCode; }

    // Makes `language` (with no specialisation) the current course.
    Q_INVOKABLE void chooseCourse(const QString &language);

signals:
    void targetLanguageChanged();
    void translationLanguageChanged();
    void courseCodeChanged();

private:
    QString _target;
    QString _translation;
    QString _courseCode;
};

} // namespace tolva
