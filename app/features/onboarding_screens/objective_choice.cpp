/*
 * Backs the objective choice page: it reads the stored learning objective once, builds the
 * objective rows for the current course's language with that objective marked, and writes a newly
 * chosen one. The constructor watches the course and the app locale so that a change of either
 * rebuilds rows and texts, then starts the load. Until the load sets _stored, ready is false and
 * choose ignores taps. choose and store share _writing, which turns away a second write while one
 * is pending, and closeRequested tells whether the stored objective changed.
 */
#include "features/onboarding_screens/objective_choice.h"

#include "core/async.h"
#include "features/course_database/settings_repository.h"
#include "features/product/current_course.h"
#include "design_system/tolva_haptics.h"
#include "features/localization/app_locale.h"
#include "l10n/language_labels.h"
#include "features/onboarding/course_catalog.h"
#include "features/onboarding_screens/onboarding_wizard.h"
#include "l10n/app_localizations_provider.h"

namespace tolva {

ObjectiveChoiceModel::ObjectiveChoiceModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (hasContainer()) {
        watch(courseProvider, [this](const Course &) { rebuild(); });
        watch(appLocaleProvider, [this](const QLocale &) { rebuild(); });
        startDetached(load(QPointer<ObjectiveChoiceModel>(this)));
    }
    // Runs even without a container, so QML always gets a first changed signal; rows are filled
    // only when a container exists.
    rebuild();
}

QCoro::Task<void> ObjectiveChoiceModel::load(QPointer<ObjectiveChoiceModel> self)
{
    const auto settings = self->read(settingsRepositoryProvider);
    if (!settings)
        co_return;
    const std::optional<QString> stored = co_await settings->chosenLearningObjective();
    // The model may be destroyed while the read is pending; self is null then.
    if (!self)
        co_return;
    // Nothing stored becomes the empty string, which still makes ready true.
    self->_stored = stored.value_or(QString());
    self->rebuild();
}

QString ObjectiveChoiceModel::question() const
{
    if (!hasContainer())
        return {};
    const auto t = modelTexts(*this);
    return withLearningLanguage(*t, t->text<"objectiveQuestion">(), languageTitle(*t, read(courseProvider).language));
}

QString ObjectiveChoiceModel::coach() const
{
    return QStringLiteral("qrc:/") + coachAvatarAsset(hasContainer() ? read(courseProvider).language : QStringLiteral("en"));
}

void ObjectiveChoiceModel::rebuild()
{
    if (hasContainer()) {
        const auto t = modelTexts(*this);
        // The empty string stands for nothing stored, so no row is marked current in that case.
        const auto current = _stored && !_stored->isEmpty() ? _stored : std::nullopt;
        _rows->setRows(objectiveRowsFor(*t, read(courseProvider).language, current));
    }
    emit changed();
}

void ObjectiveChoiceModel::choose(int row)
{
    // Besides the row bounds, taps before the load finished or during a pending write are dropped.
    if (!_stored || _writing || row < 0 || row >= int(rowList().size()))
        return;
    const QString key = rowList()[size_t(row)].key;
    // Choosing the objective already stored writes nothing and closes with false.
    if (key == *_stored) {
        emit closeRequested(false);
        return;
    }
    TolvaHaptics::instance().select();
    _writing = true;
    startDetached(store(QPointer<ObjectiveChoiceModel>(this), key));
}

QCoro::Task<void> ObjectiveChoiceModel::store(QPointer<ObjectiveChoiceModel> self, QString key)
{
    const auto settings = self->read(settingsRepositoryProvider);
    if (!settings) {
        self->_writing = false;
        co_return;
    }
    try {
        co_await settings->setVariable(settings_keys::learningObjective, key);
    } catch (...) {
        // The page stays open and answers taps again.
        if (self)
            self->_writing = false;
        // Rethrown so the detached task sees the failure; _stored keeps the old objective.
        throw;
    }
    if (!self)
        co_return;
    self->_stored = key;
    self->_writing = false;
    emit self->closeRequested(true);
}

} // namespace tolva
