#pragma once

// The help pages shipped with the application (assets/help/help_pages.json): page id ->
// language code -> {title, html}. Read once per repository; a page missing in the learner's
// language falls back to English, then French.

#include "core/state/provider_container.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <memory>
#include <optional>

namespace tolva {

inline const QString kHelpPagesAsset = QStringLiteral(":/assets/help/help_pages.json");

struct HelpPage {
    QString title;
    QString html;
    bool operator==(const HelpPage &) const = default;
};

class HelpRepository {
public:
    explicit HelpRepository(QString path = kHelpPagesAsset);

    // None when the page or all of its languages are missing. A file that is missing or not
    // of the expected shape throws FormatError (StateError when it cannot be read).
    std::optional<HelpPage> page(const QString &id, const QString &languageCode);

private:
    void ensureLoaded();

    QString _path;
    bool _loaded = false;
    nlohmann::ordered_json _pages;
};

extern const Provider<std::shared_ptr<HelpRepository>> helpRepositoryProvider;

} // namespace tolva
