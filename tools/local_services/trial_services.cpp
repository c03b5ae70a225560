/*
 * Wires a sync server and a content store, both rooted in one data folder, into one loopback
 * service. The constructor makes the sync server hand any request its routes do not take to
 * answer(), and schedules saveAccounts() after each accountsChanged signal. start() must publish
 * the shipped courses before it restores accounts.json and listens. Publishing copies content
 * files and recordings into the store and fills the glossary that translate() and the
 * /plugin/translate endpoint read.
 */
#include "local_services/trial_services.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUrlQuery>

namespace tolva::services {

using TrialJson = nlohmann::ordered_json;

namespace {

// Only the text is normalised; the language codes are used as given. For example ("en", "fr", "
// Hello   World ") gives "en|fr|hello world".
QString glossaryKey(const QString &source, const QString &target, const QString &text)
{
    return source + QLatin1Char('|') + target + QLatin1Char('|') + text.simplified().toCaseFolded();
}

// Creates the destination's folders first, and writes through QSaveFile so the target appears only
// after a full commit. Returns false on an unreadable source, a short write or a failed commit.
bool copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QDir().mkpath(QFileInfo(to).absolutePath());
    QSaveFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(in.readAll()) == in.size() && out.commit();
}

} // namespace

TrialServices::TrialServices(QString dataFolder, QString shippedAssets, QObject *parent)
    : QObject(parent)
    , _dataFolder(std::move(dataFolder))
    , _shipped(std::move(shippedAssets))
    , _files(_dataFolder + QStringLiteral("/files"))
{
    // Every path outside the sync server's own routes, translations and served files alike,
    // arrives here.
    _sync.setFallback([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        answer(request, std::move(responder));
    });
    // Written once the event loop is back, after a burst of changes.
    connect(&_sync, &LocalSyncServer::accountsChanged, this, [this] { QTimer::singleShot(0, this, &TrialServices::saveAccounts); });
}

bool TrialServices::start(quint16 port)
{
    // Nothing is published or served when the folder cannot be made; errorText() then names it.
    if (!QDir().mkpath(_dataFolder)) {
        _error = QStringLiteral("cannot create the data folder ") + _dataFolder;
        return false;
    }
    // The accounts file holds the accounts' rows: the folder is the user's alone.
    QFile::setPermissions(_dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // publishShippedCourses() sets _error itself, so a failure here returns without listening.
    if (!publishShippedCourses())
        return false;
    QFile saved(QDir(_dataFolder).filePath(QStringLiteral("accounts.json")));
    // A missing accounts file is not an error: the server simply starts with no accounts.
    if (saved.open(QIODevice::ReadOnly)) {
        // Parsing runs without exceptions, so a malformed file yields a discarded value instead of
        // throwing.
        const TrialJson state = TrialJson::parse(saved.readAll().toStdString(), nullptr, false);
        if (state.is_discarded())
            qWarning("accounts.json is not JSON: starting without accounts");
        else
            _sync.restoreAccounts(state);
    }
    // As a real server: synchronisation dates are the time of the exchange (the tests' fixed
    // clock would show a learner dates of years ago, or the services' start).
    _sync.advanceClockTo(QDateTime::currentMSecsSinceEpoch());
    _sync.setWallClock([] { return QDateTime::currentMSecsSinceEpoch(); });
    // Listening comes last, so a failed listen still leaves the published files in the data
    // folder.
    if (!_sync.listen(port)) {
        _error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return false;
    }
    return true;
}

bool TrialServices::publishShippedCourses()
{
    // Group 1 is the translation language and group 2 the course. "tolva_content_fr_en.json" gives
    // "fr" and "en", and a suffix stays in the course, as in "en_kids". Files not matching this
    // shape are skipped silently.
    static const QRegularExpression contentName(QStringLiteral("^tolva_content_([a-z]{2,3})_([a-z]{2,3}(?:_[a-z0-9]+)?)\\.json$"));
    const QDir content(_shipped + QStringLiteral("/content"));
    for (const QString &name : content.entryList({QStringLiteral("tolva_content_*.json")}, QDir::Files, QDir::Name)) {
        const auto match = contentName.match(name);
        if (!match.hasMatch())
            continue;
        const QString translation = match.captured(1);
        const QString course = match.captured(2);
        QFile file(content.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            _error = QStringLiteral("cannot read ") + file.fileName();
            return false;
        }
        const QByteArray bytes = file.readAll();
        const TrialJson doc = TrialJson::parse(bytes.toStdString(), nullptr, false);
        // One malformed content file fails the whole start, not just its own course.
        if (doc.is_discarded() || !doc.is_object() || !doc.value("export_date", TrialJson()).is_number_integer()) {
            _error = name + QStringLiteral(" is not a content file");
            return false;
        }
        _files.writeFile(QStringLiteral("ios/%1/sw/%2").arg(course, name), bytes);
        // The shipped file is the latest there is.
        _files.writeFile(QStringLiteral("ios/%1/sw/timestamp.txt").arg(course), QByteArray::number(doc["export_date"].get<qint64>()));
        // A course shipped with several translations is listed once, in the name order of
        // entryList.
        if (!_courses.contains(course))
            _courses << course;
        // The learnt language is the course code up to its first underscore: "en_kids" gives "en".
        // Card members are looked up under that code and the translation code.
        const std::string learnt = course.section(QLatin1Char('_'), 0, 0).toStdString();
        const std::string meaning = translation.toStdString();
        for (const auto &card : doc.value("cards", TrialJson::array())) {
            // Words and sentences only: lesson pages are documents, not glossary entries.
            if (!card.is_object() || card.contains("typeCard") || !card.value(learnt, TrialJson()).is_string() ||
                !card.value(meaning, TrialJson()).is_string())
                continue;
            const QString a = QString::fromStdString(card[learnt].get<std::string>());
            const QString b = QString::fromStdString(card[meaning].get<std::string>());
            // Both directions are stored. A later card with the same folded text replaces the
            // earlier entry, because QHash::insert overwrites.
            _glossary.insert(glossaryKey(QString::fromStdString(learnt), translation, a), b);
            _glossary.insert(glossaryKey(translation, QString::fromStdString(learnt), b), a);
        }
    }
    // Failing here means no file in content/ matched the name pattern.
    if (_courses.isEmpty()) {
        _error = QStringLiteral("no shipped course under ") + content.path();
        return false;
    }
    // Recordings: "<lang>/sound/<lang>_<id>.mp3" of the course whose code is that language.
    const QString sounds = _shipped + QStringLiteral("/data/assets/sounds");
    QDirIterator it(sounds, {QStringLiteral("*.mp3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = QDir(sounds).relativeFilePath(from);
        const QString lang = relative.section(QLatin1Char('/'), 0, 0);
        // The first folder of the relative path names the course. For example en/sound/en_1.mp3
        // goes to files/en/data/assets/sounds/en/sound/en_1.mp3.
        const QString to = QStringLiteral("%1/files/%2/data/assets/sounds/%3").arg(_dataFolder, lang, relative);
        // An existing copy is kept, so a restart copies only the recordings that are missing.
        if (!QFileInfo::exists(to) && !copyFile(from, to)) {
            _error = QStringLiteral("cannot copy ") + from;
            return false;
        }
    }
    return true;
}

QString TrialServices::translate(const QString &sourceLang, const QString &targetLang, const QString &text) const
{
    // QHash::value gives an empty string for an unknown key, and the endpoint turns that into a
    // 404.
    return _glossary.value(glossaryKey(sourceLang, targetLang, text));
}

void TrialServices::answer(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString path = request.url().path();
    if (path == QLatin1String("/plugin/translate")) {
        QByteArray plus = request.body();
        // Form encoding uses '+' for a space, and QUrlQuery does not decode it. The replacement
        // happens before percent-decoding, so a sent "%2B" still becomes '+'.
        plus.replace('+', ' ');
        const QUrlQuery form(QString::fromUtf8(plus));
        const QString translated = translate(form.queryItemValue(QStringLiteral("sourceLang"), QUrl::FullyDecoded),
                                             form.queryItemValue(QStringLiteral("targetLang"), QUrl::FullyDecoded),
                                             form.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
        if (translated.isEmpty()) {
            responder.write("no translation", "text/plain", QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        // The answer's text is HTML.
        const TrialJson body = {{"data", {{"translations", TrialJson::array({{{"translatedText", translated.toHtmlEscaped().toStdString()}}})}}}};
        responder.write(QByteArray::fromStdString(body.dump()), "application/json", QHttpServerResponder::StatusCode::Ok);
        return;
    }
    RecordedRequest r;
    // Any method other than HEAD is served as a GET.
    r.method = request.method() == QHttpServerRequest::Method::Head ? "HEAD" : "GET";
    r.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    r.target = r.path;
    // The content store decides the status and body from the encoded path alone.
    const CannedResponse file = _files.responseFor(r);
    const QByteArray type = r.path.endsWith(".json") ? "application/json" : r.path.endsWith(".mp3") ? "audio/mpeg" : "text/plain";
    // A HEAD request gets the GET status and content type but an empty body.
    responder.write(r.method == "HEAD" ? QByteArray() : file.body, type, QHttpServerResponder::StatusCode(file.status));
}

void TrialServices::saveAccounts()
{
    // The previous accounts.json stays in place until commit() succeeds, so a failed save never
    // leaves a truncated file.
    QSaveFile out(QDir(_dataFolder).filePath(QStringLiteral("accounts.json")));
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning("cannot write the accounts to %s", qPrintable(out.fileName()));
        return;
    }
    // The file holds password digests and rows, so only the owner may read or write it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QByteArray::fromStdString(_sync.accountsState().dump(1));
    if (out.write(bytes) != bytes.size() || !out.commit())
        qWarning("cannot write the accounts to %s", qPrintable(out.fileName()));
}

} // namespace tolva::services
