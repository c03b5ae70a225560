#include "qml/register_types.h"

#include "core/boot_diagnostics.h"
#include "core/widgets/current_languages_model.h"
#include "core/widgets/tracked_error_view_model.h"
#include "l10n/messages.h"

#include <QCoreApplication>

#include <QQmlEngine>

namespace tolva {

void registerQmlTypes()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    const char *uri = "Tolva.Models";
    qmlRegisterType<CurrentLanguagesModel>(uri, 1, 0, "CurrentLanguagesModel");
    qmlRegisterType<TrackedErrorViewModel>(uri, 1, 0, "TrackedErrorViewModel");
    qmlRegisterSingletonInstance(uri, 1, 0, "BootDiagnostics", &BootDiagnostics::instance());

    // The message tables follow the interface language of the mounted container.
    auto *messages = new Messages(QCoreApplication::instance(), ProviderScope::current());
    ProviderScope::follow([messages](ProviderContainer *c) { messages->setContainer(c); });
    qmlRegisterSingletonInstance(uri, 1, 0, "Messages", messages);
}

} // namespace tolva
