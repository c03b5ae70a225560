#pragma once

// The trial services: the maker's web services as this machine can offer them, on one loopback
// port. Accounts and synchronisation (the local sync server), the content store of every shipped
// course with its recordings, and a translation endpoint that knows the shipped courses' words.
// Everything they keep lives in their own data folder: the served files, and the accounts
// ("accounts.json", rewritten after each change).
//
// Paths, under http://127.0.0.1:<port>:
//   /content/appsync, /content/getUserAppsInfo, /account/...   accounts and synchronisation
//   /ios/<course>/sw/timestamp.txt, /ios/<course>/sw/tolva_content_<t>_<course>.json
//   /<course>/data/assets/sounds/<lang>/sound/<lang>_<id>.mp3
//   /plugin/translate

#include "local_services/local_content_store.h"
#include "local_services/local_sync_server.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tolva::services {

class TrialServices : public QObject {
    Q_OBJECT
public:
    // `shippedAssets`: the folder that holds "content/" and "data/assets/sounds/" (the
    // application's resources, ":/assets").
    explicit TrialServices(QString dataFolder, QString shippedAssets = QStringLiteral(":/assets"), QObject *parent = nullptr);

    // Publishes the shipped courses into the data folder, restores the accounts and listens on
    // 127.0.0.1 (`port` 0: a free one). False, with errorText(), when it cannot.
    bool start(quint16 port);
    QString errorText() const { return _error; }
    QString baseUrl() const { return _sync.baseUrl(); }
    QString dataFolder() const { return _dataFolder; }
    // Course codes published, in the order found.
    QStringList courses() const { return _courses; }

    LocalSyncServer &sync() { return _sync; }

    // The translation of `text` between two languages of a shipped course, empty when no card
    // holds it (case and surrounding spaces ignored).
    QString translate(const QString &sourceLang, const QString &targetLang, const QString &text) const;

private:
    bool publishShippedCourses();
    void saveAccounts();
    void answer(const QHttpServerRequest &request, QHttpServerResponder &&responder);

    QString _dataFolder;
    QString _shipped;
    QString _error;
    QStringList _courses;
    LocalContentStore _files;
    LocalSyncServer _sync;
    // "<source>|<target>|<text folded>" -> translation
    QHash<QString, QString> _glossary;
};

} // namespace tolva::services
