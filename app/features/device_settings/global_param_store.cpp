#include "features/device_settings/global_param_store.h"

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

std::optional<QString> nonEmpty(std::optional<QString> v)
{
    return v && !v->isEmpty() ? v : std::nullopt;
}

QStringList splitSet(const std::optional<QString> &raw, QChar separator)
{
    return raw ? raw->split(separator, Qt::SkipEmptyParts) : QStringList{};
}
} // namespace

GlobalParamStore::GlobalParamStore(std::shared_ptr<Keychain> kv, OfferedCourse isOffered)
    : _kv(std::move(kv))
    , _isOffered(std::move(isOffered))
{
}

QCoro::Task<std::optional<QString>> GlobalParamStore::read(QString key) const
{
    co_return co_await _kv->read(key);
}

QCoro::Task<void> GlobalParamStore::write(QString key, QString value) const
{
    co_await _kv->write(key, value);
}

// --- interface language ---

QCoro::Task<std::optional<QString>> GlobalParamStore::uiLanguage() const
{
    co_return nonEmpty(co_await read(kUiLocale));
}

QCoro::Task<void> GlobalParamStore::setUiLanguage(QString code) const
{
    co_await write(kUiLocale, code);
}

QCoro::Task<void> GlobalParamStore::clearUiLanguage() const
{
    co_await write(kUiLocale, QString());
    co_await write(kUiByTarget, QString());
}

QCoro::Task<std::vector<std::pair<QString, QString>>> GlobalParamStore::uiByTarget() const
{
    std::vector<std::pair<QString, QString>> map;
    const auto raw = co_await read(kUiByTarget);
    if (!raw || raw->isEmpty())
        co_return map;
    const auto json = nlohmann::ordered_json::parse(raw->toStdString(), nullptr, false);
    if (!json.is_object())
        co_return map;
    for (const auto &[k, v] : json.items())
        if (v.is_string())
            map.emplace_back(QString::fromStdString(k), QString::fromStdString(v.get<std::string>()));
    co_return map;
}

QCoro::Task<std::optional<QString>> GlobalParamStore::uiForTarget(QString target) const
{
    const auto map = co_await uiByTarget();
    for (const auto &[k, v] : map)
        if (k == target)
            co_return v;
    co_return std::nullopt;
}

QCoro::Task<void> GlobalParamStore::setUiForTarget(QString target, QString ui) const
{
    auto map = co_await uiByTarget();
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
    co_await write(kUiByTarget, QString::fromStdString(json.dump()));
}

QCoro::Task<void> seedUiForTargetFromExplicit(const GlobalParamStore &store, QString target)
{
    const auto ui = co_await store.uiLanguage();
    if (!ui)
        co_return;
    const auto forTarget = co_await store.uiForTarget(target);
    if (!forTarget) {
        co_await store.setUiForTarget(target, *ui);
    }
}

// --- current course ---

QCoro::Task<std::optional<QString>> GlobalParamStore::currentLearningLanguage() const
{
    co_return co_await read(kLearningLang);
}

QCoro::Task<void> GlobalParamStore::setCurrentLearningLanguage(QString code) const
{
    co_await write(kLearningLang, code);
}

QCoro::Task<std::optional<Course>> GlobalParamStore::currentCourse() const
{
    const auto language = co_await read(kLearningLang);
    if (!language)
        co_return std::nullopt;
    const QString pair = (co_await read(kCourseSpec)).value_or(QString());
    const QString prefix = *language + QLatin1Char(':');
    const QString spec = pair.startsWith(prefix) ? pair.mid(prefix.size()) : QString();
    Course course(*language, spec);
    if (_isOffered(course))
        co_return course;
    co_return Course(*language);
}

QCoro::Task<void> GlobalParamStore::setCurrentCourse(Course course) const
{
    co_await write(kCourseSpec, course.language + QLatin1Char(':') + course.specialization);
    co_await write(kLearningLang, course.language);
}

// --- account ---

QCoro::Task<std::optional<QString>> GlobalParamStore::accountEmail() const
{
    co_return nonEmpty(co_await read(kAccountEmail));
}

QCoro::Task<bool> GlobalParamStore::hasAccountEmailEntry() const
{
    co_return (co_await read(kAccountEmail)).has_value();
}

QCoro::Task<std::optional<QString>> GlobalParamStore::accountEmailEntry() const
{
    co_return co_await read(kAccountEmail);
}

QCoro::Task<void> GlobalParamStore::setAccountEmail(QString email) const
{
    co_await write(kAccountEmail, email);
}

QCoro::Task<void> GlobalParamStore::clearAccountEmail() const
{
    co_await write(kAccountEmail, QString());
}

QCoro::Task<bool> GlobalParamStore::onboardingDone() const
{
    co_return (co_await read(kOnboardingDone)) == QStringLiteral("true");
}

QCoro::Task<void> GlobalParamStore::markOnboardingDone() const
{
    co_await write(kOnboardingDone, QStringLiteral("true"));
}

QCoro::Task<void> GlobalParamStore::armFirstSessionEvent() const
{
    const auto current = co_await read(kFirstSessionEvent);
    if (!current) {
        co_await write(kFirstSessionEvent, QStringLiteral("armed"));
    }
}

QCoro::Task<bool> GlobalParamStore::takeFirstSessionEvent() const
{
    const auto current = co_await read(kFirstSessionEvent);
    if (current != QStringLiteral("armed"))
        co_return false;
    co_await write(kFirstSessionEvent, QStringLiteral("sent"));
    co_return true;
}

// --- times ---

QCoro::Task<std::optional<QDateTime>> GlobalParamStore::readTime(QString key) const
{
    const auto raw = co_await read(key);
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
    co_await write(key, QString::number(time.toMSecsSinceEpoch()));
}

QCoro::Task<std::optional<QDateTime>> GlobalParamStore::installFirstRunAt() const
{
    co_return co_await readTime(kInstallFirstRunAt);
}
QCoro::Task<void> GlobalParamStore::setInstallFirstRunAt(QDateTime time) const
{
    co_await writeTime(kInstallFirstRunAt, time);
}
QCoro::Task<std::optional<QString>> GlobalParamStore::reviewPromptState() const
{
    co_return co_await read(kReviewPromptState);
}
QCoro::Task<void> GlobalParamStore::setReviewPromptState(QString text) const
{
    co_await write(kReviewPromptState, text);
}
QCoro::Task<std::optional<QDateTime>> GlobalParamStore::reviewSupportOpenedAt() const
{
    co_return co_await readTime(kReviewSupportAt);
}
QCoro::Task<void> GlobalParamStore::setReviewSupportOpenedAt(QDateTime time) const
{
    co_await writeTime(kReviewSupportAt, time);
}
QCoro::Task<std::optional<QDateTime>> GlobalParamStore::reviewErrorAt() const
{
    co_return co_await readTime(kReviewErrorAt);
}
QCoro::Task<void> GlobalParamStore::setReviewErrorAt(QDateTime time) const
{
    co_await writeTime(kReviewErrorAt, time);
}

// --- identifier sets ---

QCoro::Task<bool> GlobalParamStore::inSet(QString key, QChar separator, QString id) const
{
    auto reading = read(key);
    co_return splitSet(co_await std::move(reading), separator).contains(id);
}

QCoro::Task<void> GlobalParamStore::addToSet(QString key, QChar separator, QString id) const
{
    auto reading = read(key);
    QStringList ids = splitSet(co_await std::move(reading), separator);
    ids.removeDuplicates();
    if (ids.contains(id))
        co_return;
    ids.append(id);
    co_await write(key, ids.join(separator));
}

QCoro::Task<bool> GlobalParamStore::tutorialSeen(QString id) const
{
    co_return co_await inSet(kTutorialSeen, QLatin1Char(','), id);
}
QCoro::Task<void> GlobalParamStore::markTutorialSeen(QString id) const
{
    co_await addToSet(kTutorialSeen, QLatin1Char(','), id);
}
QCoro::Task<void> GlobalParamStore::resetTutorials() const
{
    co_await write(kTutorialSeen, QString());
}
QCoro::Task<bool> GlobalParamStore::specializedNoticeSeen(QString id) const
{
    co_return co_await inSet(kSpecializedNotice, QLatin1Char(';'), id);
}
QCoro::Task<void> GlobalParamStore::markSpecializedNoticeSeen(QString id) const
{
    co_await addToSet(kSpecializedNotice, QLatin1Char(';'), id);
}

QCoro::Task<bool> GlobalParamStore::markWebviewLocale(QString locale) const
{
    const auto stored = co_await read(kWebviewLocale);
    if (stored == locale)
        co_return false;
    co_await write(kWebviewLocale, locale);
    co_return true;
}

// --- records ---

QCoro::Task<std::optional<PrivacyChoice>> GlobalParamStore::privacyChoice() const
{
    const auto raw = co_await read(kPrivacyChoice);
    if (!raw || raw->isEmpty())
        co_return std::nullopt;
    const auto json = nlohmann::ordered_json::parse(raw->toStdString(), nullptr, false);
    if (json.is_discarded())
        co_return std::nullopt;
    co_return PrivacyChoice::fromJson(json);
}

QCoro::Task<void> GlobalParamStore::setPrivacyChoice(PrivacyChoice choice) const
{
    co_await write(kPrivacyChoice, QString::fromStdString(choice.toJson().dump()));
}

QCoro::Task<std::optional<double>> GlobalParamStore::textScale() const
{
    const auto raw = co_await read(kTextScale);
    if (!raw)
        co_return std::nullopt;
    bool ok = false;
    const double v = raw->trimmed().toDouble(&ok);
    co_return ok ? std::optional<double>(v) : std::nullopt;
}

QCoro::Task<void> GlobalParamStore::setTextScale(double value) const
{
    co_await write(kTextScale, realText(value));
}

// --- previous application ---

QCoro::Task<std::optional<QString>> GlobalParamStore::cordovaAppVersion() const
{
    co_return co_await read(kCordovaVersion);
}
QCoro::Task<void> GlobalParamStore::setCordovaAppVersion(QString text) const
{
    co_await write(kCordovaVersion, text);
}
QCoro::Task<std::optional<QString>> GlobalParamStore::legacyLocalStorageState() const
{
    co_return co_await read(kLegacyLocalStorage);
}
QCoro::Task<void> GlobalParamStore::setLegacyLocalStorageState(QString text) const
{
    co_await write(kLegacyLocalStorage, text);
}
QCoro::Task<std::optional<QString>> GlobalParamStore::pendingLegacyMigration() const
{
    co_return nonEmpty(co_await read(kLegacyMigrationReport));
}
QCoro::Task<void> GlobalParamStore::setPendingLegacyMigration(QString text) const
{
    co_await write(kLegacyMigrationReport, text);
}
QCoro::Task<void> GlobalParamStore::clearPendingLegacyMigration() const
{
    co_await write(kLegacyMigrationReport, QString());
}

QString GlobalParamStore::legacyImportKey(const QString &fileBaseName)
{
    return QStringLiteral("legacy_tolvadb_import:") + fileBaseName;
}

QCoro::Task<void> GlobalParamStore::setLegacyImportOutcome(QString fileBaseName, QString outcome) const
{
    co_await write(legacyImportKey(fileBaseName), outcome);
}

const Provider<std::shared_ptr<GlobalParamStore>> globalParamStoreProvider(
    QStringLiteral("globalParamStoreProvider"),
    [](Ref &) { return std::make_shared<GlobalParamStore>(Keychain::application(), isOfferedCourse); });

} // namespace tolva
