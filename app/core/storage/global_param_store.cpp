/*
 * Keeps the application's global settings as string entries of a Keychain, each under a fixed key,
 * and reads them back through QCoro tasks. read and write are the only calls that reach the
 * Keychain; every other method builds on them and turns the stored text into a typed value: JSON
 * for the per-target interface language and the privacy choice, decimal milliseconds since the
 * epoch for times, and separator-joined lists for identifier sets. A cleared entry is written as
 * an empty string rather than removed, so a missing entry and an empty one can differ. Some
 * getters fold both into nullopt through nonEmpty, and others return the empty string as it is.
 */
#include "core/storage/global_param_store.h"

#include "core/number_text.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
const QString kUiLocale = QStringLiteral("ui_locale");
const QString kUiByTarget = QStringLiteral("ui_locale_by_target");
const QString kLearningLang = QStringLiteral("current_learning_lang");
const QString kCourseSpec = QStringLiteral("current_course_specialization");
const QString kAccountEmail = QStringLiteral("account_email");
const QString kOnboardingDone = QStringLiteral("onboarding_done");
const QString kFirstSessionEvent = QStringLiteral("first_session_event");
const QString kInstallFirstRunAt = QStringLiteral("install_first_run_at");
const QString kReviewPromptState = QStringLiteral("review_prompt_state");
const QString kReviewSupportAt = QStringLiteral("review_signal_support_at");
const QString kReviewErrorAt = QStringLiteral("review_signal_error_at");
const QString kTutorialSeen = QStringLiteral("tutorial_seen_ids");
const QString kWebviewLocale = QStringLiteral("webview_locale");
const QString kSpecializedNotice = QStringLiteral("specialized_notice_seen");
const QString kPrivacyChoice = QStringLiteral("privacy_choice");
const QString kTextScale = QStringLiteral("text_scale");
const QString kCordovaVersion = QStringLiteral("cordova_app_version");
const QString kLegacyLocalStorage = QStringLiteral("legacy_local_storage");
const QString kLegacyMigrationReport = QStringLiteral("legacy_migration_report");

// Turns a stored empty string into nullopt, so a cleared entry and a missing one read the same.
std::optional<QString> nonEmpty(std::optional<QString> v)
{
    return v && !v->isEmpty() ? v : std::nullopt;
}

// Empty pieces are skipped, so a missing or empty entry gives an empty list, and ",a,,b" gives [a,
// b].
QStringList splitSet(const std::optional<QString> &raw, QChar separator)
{
    return raw ? raw->split(separator, Qt::SkipEmptyParts) : QStringList{};
}
} // namespace

// isOffered decides in currentCourse whether a stored specialization is kept.
GlobalParamStore::GlobalParamStore(std::shared_ptr<Keychain> kv, OfferedCourse isOffered)
    : _kv(std::move(kv))
    , _isOffered(std::move(isOffered))
{
}

QCoro::Task<std::optional<QString>> GlobalParamStore::read(QString key) const
{
    // Every read in the store passes through here; an exception from the Keychain task reaches the
    // caller that awaits.
    auto reading = _kv->read(key);
    co_return co_await std::move(reading);
}

QCoro::Task<void> GlobalParamStore::write(QString key, QString value) const
{
    auto writing = _kv->write(key, value);
    co_await std::move(writing);
}

// --- interface language ---

QCoro::Task<std::optional<QString>> GlobalParamStore::uiLanguage() const
{
    auto reading = read(kUiLocale);
    co_return nonEmpty(co_await std::move(reading));
}

QCoro::Task<void> GlobalParamStore::setUiLanguage(QString code) const
{
    auto writing = write(kUiLocale, code);
    co_await std::move(writing);
}

// Clears the explicit language first and then the per-target map, writing both as empty strings.
QCoro::Task<void> GlobalParamStore::clearUiLanguage() const
{
    auto writing = write(kUiLocale, QString());
    co_await std::move(writing);
    auto writing2 = write(kUiByTarget, QString());
    co_await std::move(writing2);
}

// The map is stored as a JSON object from target to interface language, and ordered_json keeps the
// stored order: {"de":"fr","es":"en"} reads as [(de, fr), (es, en)]. Values that are not strings
// are dropped.
QCoro::Task<std::vector<std::pair<QString, QString>>> GlobalParamStore::uiByTarget() const
{
    std::vector<std::pair<QString, QString>> map;
    auto reading = read(kUiByTarget);
    const auto raw = co_await std::move(reading);
    if (!raw || raw->isEmpty())
        co_return map;
    // With exceptions turned off, bad text parses to a discarded value, which is not an object, so
    // the check below answers an empty map for it as well.
    const auto json = nlohmann::ordered_json::parse(raw->toStdString(), nullptr, false);
    if (!json.is_object())
        co_return map;
    for (const auto &[k, v] : json.items())
        if (v.is_string())
            map.emplace_back(QString::fromStdString(k), QString::fromStdString(v.get<std::string>()));
    co_return map;
}

// A linear search over the decoded pairs, in which the first pair for the target wins.
QCoro::Task<std::optional<QString>> GlobalParamStore::uiForTarget(QString target) const
{
    auto reading = uiByTarget();
    const auto map = co_await std::move(reading);
    for (const auto &[k, v] : map)
        if (k == target)
            co_return v;
    co_return std::nullopt;
}

// Rebuilds the whole object from the decoded pairs. An unchanged value skips the write, and a new
// target is appended at the end. Entries dropped on reading, because they were not strings, are
// gone after the write.
QCoro::Task<void> GlobalParamStore::setUiForTarget(QString target, QString ui) const
{
    auto reading = uiByTarget();
    auto map = co_await std::move(reading);
    auto it = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == target; });
    if (it != map.end()) {
        if (it->second == ui)
            co_return;
        it->second = ui;
    } else {
        map.emplace_back(target, ui);
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto &[k, v] : map)
        json[k.toStdString()] = v.toStdString();
    auto writing = write(kUiByTarget, QString::fromStdString(json.dump()));
    co_await std::move(writing);
}

// Copies the explicit interface language to the target only when one is set and the target has
// none yet, so the target's own choice is never overwritten.
QCoro::Task<void> seedUiForTargetFromExplicit(const GlobalParamStore &store, QString target)
{
    auto reading = store.uiLanguage();
    const auto ui = co_await std::move(reading);
    if (!ui)
        co_return;
    auto reading2 = store.uiForTarget(target);
    const auto forTarget = co_await std::move(reading2);
    if (!forTarget) {
        auto writing = store.setUiForTarget(target, *ui);
        co_await std::move(writing);
    }
}

// --- current course ---

QCoro::Task<std::optional<QString>> GlobalParamStore::currentLearningLanguage() const
{
    auto reading = read(kLearningLang);
    co_return co_await std::move(reading);
}

QCoro::Task<void> GlobalParamStore::setCurrentLearningLanguage(QString code) const
{
    auto writing = write(kLearningLang, code);
    co_await std::move(writing);
}

// The specialization is stored as "language:specialization" and counts only when its prefix
// matches the current language. With language "de" and stored "de:medical", the answer is (de,
// medical) when that course is offered and plain (de) otherwise. A leftover "es:medical" gives an
// empty specialization.
QCoro::Task<std::optional<Course>> GlobalParamStore::currentCourse() const
{
    auto reading = read(kLearningLang);
    const auto language = co_await std::move(reading);
    if (!language)
        co_return std::nullopt;
    auto reading2 = read(kCourseSpec);
    const QString pair = (co_await std::move(reading2)).value_or(QString());
    const QString prefix = *language + QLatin1Char(':');
    const QString spec = pair.startsWith(prefix) ? pair.mid(prefix.size()) : QString();
    Course course(*language, spec);
    if (_isOffered(course))
        co_return course;
    co_return Course(*language);
}

QCoro::Task<void> GlobalParamStore::setCurrentCourse(Course course) const
{
    // The pair is written before the language. If only this write succeeds, its prefix does not
    // match the old language, so currentCourse ignores it rather than misreading it.
    auto writing = write(kCourseSpec, course.language + QLatin1Char(':') + course.specialization);
    co_await std::move(writing);
    auto writing2 = write(kLearningLang, course.language);
    co_await std::move(writing2);
}

// --- account ---

QCoro::Task<std::optional<QString>> GlobalParamStore::accountEmail() const
{
    auto reading = read(kAccountEmail);
    co_return nonEmpty(co_await std::move(reading));
}

// Unlike accountEmail, an entry that clearAccountEmail wrote empty still counts as present here.
QCoro::Task<bool> GlobalParamStore::hasAccountEmailEntry() const
{
    auto reading = read(kAccountEmail);
    co_return (co_await std::move(reading)).has_value();
}

QCoro::Task<std::optional<QString>> GlobalParamStore::accountEmailEntry() const
{
    auto reading = read(kAccountEmail);
    co_return co_await std::move(reading);
}

QCoro::Task<void> GlobalParamStore::setAccountEmail(QString email) const
{
    auto writing = write(kAccountEmail, email);
    co_await std::move(writing);
}

QCoro::Task<void> GlobalParamStore::clearAccountEmail() const
{
    auto writing = write(kAccountEmail, QString());
    co_await std::move(writing);
}

QCoro::Task<bool> GlobalParamStore::onboardingDone() const
{
    auto reading = read(kOnboardingDone);
    // Only the exact text "true" counts; a missing entry reads as false.
    co_return (co_await std::move(reading)) == QStringLiteral("true");
}

QCoro::Task<void> GlobalParamStore::markOnboardingDone() const
{
    auto writing = write(kOnboardingDone, QStringLiteral("true"));
    co_await std::move(writing);
}

// A one-shot flag with three states: missing, "armed" and "sent". Arming does nothing once the
// entry exists, so an event already sent is never armed again.
QCoro::Task<void> GlobalParamStore::armFirstSessionEvent() const
{
    auto reading = read(kFirstSessionEvent);
    const auto current = co_await std::move(reading);
    if (!current) {
        auto writing = write(kFirstSessionEvent, QStringLiteral("armed"));
        co_await std::move(writing);
    }
}

// Answers true at most once per arming, because only "armed" moves to "sent".
QCoro::Task<bool> GlobalParamStore::takeFirstSessionEvent() const
{
    auto reading = read(kFirstSessionEvent);
    const auto current = co_await std::move(reading);
    if (current != QStringLiteral("armed"))
        co_return false;
    auto writing = write(kFirstSessionEvent, QStringLiteral("sent"));
    co_await std::move(writing);
    co_return true;
}

// --- times ---

QCoro::Task<std::optional<QDateTime>> GlobalParamStore::readTime(QString key) const
{
    // Times are stored as decimal milliseconds since the epoch, so "60000" reads as one minute
    // after it. Text that is not an integer reads as nullopt.
    auto reading = read(key);
    const auto raw = co_await std::move(reading);
    if (!raw)
        co_return std::nullopt;
    bool ok = false;
    const qint64 ms = raw->toLongLong(&ok);
    if (!ok)
        co_return std::nullopt;
    co_return QDateTime::fromMSecsSinceEpoch(ms);
}

QCoro::Task<void> GlobalParamStore::writeTime(QString key, QDateTime time) const
{
    auto writing = write(key, QString::number(time.toMSecsSinceEpoch()));
    co_await std::move(writing);
}

QCoro::Task<std::optional<QDateTime>> GlobalParamStore::installFirstRunAt() const
{
    auto reading = readTime(kInstallFirstRunAt);
    co_return co_await std::move(reading);
}
QCoro::Task<void> GlobalParamStore::setInstallFirstRunAt(QDateTime time) const
{
    auto writing = writeTime(kInstallFirstRunAt, time);
    co_await std::move(writing);
}
QCoro::Task<std::optional<QString>> GlobalParamStore::reviewPromptState() const
{
    auto reading = read(kReviewPromptState);
    co_return co_await std::move(reading);
}
QCoro::Task<void> GlobalParamStore::setReviewPromptState(QString text) const
{
    auto writing = write(kReviewPromptState, text);
    co_await std::move(writing);
}
QCoro::Task<std::optional<QDateTime>> GlobalParamStore::reviewSupportOpenedAt() const
{
    auto reading = readTime(kReviewSupportAt);
    co_return co_await std::move(reading);
}
QCoro::Task<void> GlobalParamStore::setReviewSupportOpenedAt(QDateTime time) const
{
    auto writing = writeTime(kReviewSupportAt, time);
    co_await std::move(writing);
}
QCoro::Task<std::optional<QDateTime>> GlobalParamStore::reviewErrorAt() const
{
    auto reading = readTime(kReviewErrorAt);
    co_return co_await std::move(reading);
}
QCoro::Task<void> GlobalParamStore::setReviewErrorAt(QDateTime time) const
{
    auto writing = writeTime(kReviewErrorAt, time);
    co_await std::move(writing);
}

// --- identifier sets ---

QCoro::Task<bool> GlobalParamStore::inSet(QString key, QChar separator, QString id) const
{
    auto reading = read(key);
    co_return splitSet(co_await std::move(reading), separator).contains(id);
}

// Duplicates already stored are removed before the check. An id already present skips the write;
// otherwise it is appended and the list is rewritten, so "a,b" plus "c" gives "a,b,c".
QCoro::Task<void> GlobalParamStore::addToSet(QString key, QChar separator, QString id) const
{
    auto reading = read(key);
    QStringList ids = splitSet(co_await std::move(reading), separator);
    ids.removeDuplicates();
    if (ids.contains(id))
        co_return;
    ids.append(id);
    auto writing = write(key, ids.join(separator));
    co_await std::move(writing);
}

QCoro::Task<bool> GlobalParamStore::tutorialSeen(QString id) const
{
    // Tutorial ids are joined with a comma and notice ids with a semicolon, and each set keeps its
    // own separator when it is read and written.
    auto step = inSet(kTutorialSeen, QLatin1Char(','), id);
    co_return co_await std::move(step);
}
QCoro::Task<void> GlobalParamStore::markTutorialSeen(QString id) const
{
    auto writing = addToSet(kTutorialSeen, QLatin1Char(','), id);
    co_await std::move(writing);
}
QCoro::Task<void> GlobalParamStore::resetTutorials() const
{
    auto writing = write(kTutorialSeen, QString());
    co_await std::move(writing);
}
QCoro::Task<bool> GlobalParamStore::specializedNoticeSeen(QString id) const
{
    auto step = inSet(kSpecializedNotice, QLatin1Char(';'), id);
    co_return co_await std::move(step);
}
QCoro::Task<void> GlobalParamStore::markSpecializedNoticeSeen(QString id) const
{
    auto writing = addToSet(kSpecializedNotice, QLatin1Char(';'), id);
    co_await std::move(writing);
}

// Answers true only when the locale differed from the stored one and has now been written. A
// missing entry never equals a locale, so the first call always writes.
QCoro::Task<bool> GlobalParamStore::markWebviewLocale(QString locale) const
{
    auto reading = read(kWebviewLocale);
    const auto stored = co_await std::move(reading);
    if (stored == locale)
        co_return false;
    auto writing = write(kWebviewLocale, locale);
    co_await std::move(writing);
    co_return true;
}

// --- records ---

QCoro::Task<std::optional<PrivacyChoice>> GlobalParamStore::privacyChoice() const
{
    auto reading = read(kPrivacyChoice);
    const auto raw = co_await std::move(reading);
    // A missing or empty entry, or text that does not parse, reads as no choice; parsed JSON goes
    // to PrivacyChoice::fromJson.
    if (!raw || raw->isEmpty())
        co_return std::nullopt;
    const auto json = nlohmann::ordered_json::parse(raw->toStdString(), nullptr, false);
    if (json.is_discarded())
        co_return std::nullopt;
    co_return PrivacyChoice::fromJson(json);
}

QCoro::Task<void> GlobalParamStore::setPrivacyChoice(PrivacyChoice choice) const
{
    auto writing = write(kPrivacyChoice, QString::fromStdString(choice.toJson().dump()));
    co_await std::move(writing);
}

QCoro::Task<std::optional<double>> GlobalParamStore::textScale() const
{
    auto reading = read(kTextScale);
    const auto raw = co_await std::move(reading);
    if (!raw)
        co_return std::nullopt;
    bool ok = false;
    const double v = raw->trimmed().toDouble(&ok);
    co_return ok ? std::optional<double>(v) : std::nullopt;
}

QCoro::Task<void> GlobalParamStore::setTextScale(double value) const
{
    auto writing = write(kTextScale, realText(value));
    co_await std::move(writing);
}

// --- previous application ---

QCoro::Task<std::optional<QString>> GlobalParamStore::cordovaAppVersion() const
{
    auto reading = read(kCordovaVersion);
    co_return co_await std::move(reading);
}
QCoro::Task<void> GlobalParamStore::setCordovaAppVersion(QString text) const
{
    auto writing = write(kCordovaVersion, text);
    co_await std::move(writing);
}
QCoro::Task<std::optional<QString>> GlobalParamStore::legacyLocalStorageState() const
{
    auto reading = read(kLegacyLocalStorage);
    co_return co_await std::move(reading);
}
QCoro::Task<void> GlobalParamStore::setLegacyLocalStorageState(QString text) const
{
    auto writing = write(kLegacyLocalStorage, text);
    co_await std::move(writing);
}
QCoro::Task<std::optional<QString>> GlobalParamStore::pendingLegacyMigration() const
{
    auto reading = read(kLegacyMigrationReport);
    // Written empty by clearPendingLegacyMigration, which nonEmpty reads back as nothing pending.
    co_return nonEmpty(co_await std::move(reading));
}
QCoro::Task<void> GlobalParamStore::setPendingLegacyMigration(QString text) const
{
    auto writing = write(kLegacyMigrationReport, text);
    co_await std::move(writing);
}
QCoro::Task<void> GlobalParamStore::clearPendingLegacyMigration() const
{
    auto writing = write(kLegacyMigrationReport, QString());
    co_await std::move(writing);
}

// Each imported file gets its own entry: the base name "course" gives the key
// "legacy_tolvadb_import:course".
QString GlobalParamStore::legacyImportKey(const QString &fileBaseName)
{
    return QStringLiteral("legacy_tolvadb_import:") + fileBaseName;
}

QCoro::Task<void> GlobalParamStore::setLegacyImportOutcome(QString fileBaseName, QString outcome) const
{
    auto writing = write(legacyImportKey(fileBaseName), outcome);
    co_await std::move(writing);
}

// The provider builds one store over the application keychain, with isOfferedCourse as the offer
// test; the Ref is not used.
const Provider<std::shared_ptr<GlobalParamStore>> globalParamStoreProvider(
    QStringLiteral("globalParamStoreProvider"),
    [](Ref &) { return std::make_shared<GlobalParamStore>(Keychain::application(), isOfferedCourse); });

} // namespace tolva
