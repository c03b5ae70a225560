#pragma once

// The about screen ("/settings/about"): the product, its links, the credits, the legal pages
// and the version line, whose taps unlock the administration tile for the rest of the run.

#include "core/state/provider_scope.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class AdminUnlocked : public Notifier<bool> {
public:
    static constexpr int kUnlockTaps = 7;
    bool build() override { return false; }
    // Counts a tap on the version line; the seventh unlocks. Nothing once unlocked.
    void tapVersion();

private:
    int _taps = 0;
};
extern const NotifierProvider<AdminUnlocked> adminUnlockedProvider;

// "12.1.1 (build 36) · fr-en-lite · content v3"
QString aboutVersionLine(const QString &version, int buildNumber, const QString &uiLanguage, const QString &targetLanguage,
                         const QString &editionSuffix, int contentVersion);

// The maker's pages for an interface language.
struct AboutLinks {
    QString website;   // the maker's website page
    QString terms;     // the academy's terms
    QString privacy;   // the maker's privacy page
    static AboutLinks of(const QString &academyBase, const QString &makerWebsite, const QString &uiLanguage);
};

class AboutScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(bool adminUnlocked READ adminUnlocked NOTIFY changed)
    // [{title, lines}] in the screen's order.
    Q_PROPERTY(QVariantList credits READ credits NOTIFY changed)
public:
    explicit AboutScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString versionLine() const { return _versionLine; }
    bool adminUnlocked() const { return _adminUnlocked; }
    QVariantList credits() const { return _credits; }

    Q_INVOKABLE void openOnline();
    Q_INVOKABLE void contact();
    Q_INVOKABLE void rateApp();
    Q_INVOKABLE void share();
    // "website", "microblog", "social", "video", "terms", "privacy".
    Q_INVOKABLE void openLink(const QString &which);
    Q_INVOKABLE void tapVersion();
    Q_INVOKABLE void openAdmin();

signals:
    void changed();

private:
    void recompute();
    QString uiLanguage() const;

    QString _versionLine;
    bool _adminUnlocked = false;
    QVariantList _credits;
};

} // namespace tolva
