/*
 * Runs the one-time carry-over of the old application's local storage into the current stores,
 * tracking it in a state value that holds either a failed-attempt count or "done". start() reads
 * that state, finds the storage, copies device-wide values at once and returns a
 * LegacyLocalStorageRecovery holding the storage. The caller then runs finish() with the
 * credential and settings stores to carry the account, onboarding and playback speed. Each path
 * ends by writing "done" and a pending migration report, or by counting a failure; the third
 * failure ends the recovery as well. completeReport() and sendReport() later enrich that pending
 * report and, with consent, hand it to analytics.
 */
#include "features/legacy_import/legacy_local_storage_recovery.h"

#include "core/analytics/analytics.h"
#include "core/errors.h"
#include "core/log.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/legacy_import/legacy_import_keys.h"
#include "features/legacy_import/legacy_local_storage_io.h"
#include "features/settings/text_scale.h"

namespace tolva {

namespace k = settings_keys;

namespace {

const QString kLegacyRecoveryTag = QStringLiteral("legacy-local-storage");
const QString kLegacyRecoveryDone = QStringLiteral("done");
constexpr int kLegacyRecoveryMaxAttempts = 3;

// Example: "2" gives 2. No state, "done", "0", a negative number or non-numeric text all give 0.
int legacyFailedAttempts(const std::optional<QString> &state)
{
    bool ok = false;
    const int n = state ? state->toInt(&ok) : 0;
    return ok && n > 0 ? n : 0;
}

QString legacyReportText(const LegacyMigrationReport &report)
{
    return QString::fromStdString(report.toParameters().dump());
}

// Ends the recovery for good and keeps its report until it can be sent.
QCoro::Task<void> endLegacyRecovery(std::shared_ptr<GlobalParamStore> store, LegacyMigrationReport report)
{
    const LegacyImportKeys keys(*store);
    // The state is written first, and an error here reaches the caller. A failure to store the
    // report below is only logged, and the recovery still counts as ended.
    co_await keys.setLegacyLocalStorageState(kLegacyRecoveryDone);
    // A machine that never had the previous application has nothing to say at each first start.
    if (report.localStorage != LegacyLocalStorageResult::absent)
        logInfo(kLegacyRecoveryTag, QStringLiteral("Cordova localStorage recovery over: ") + legacyReportText(report));
    std::exception_ptr failure;
    try {
        co_await keys.setPendingLegacyMigration(legacyReportText(report));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(kLegacyRecoveryTag, QStringLiteral("Migration report not saved: ") + describeError(failure).typeName, nullptr,
                 QStringLiteral("endLegacyRecovery"));
}

// Counts a failed attempt; the third one ends the recovery with `report`.
QCoro::Task<void> failLegacyRecovery(std::shared_ptr<GlobalParamStore> store, std::optional<QString> state, QString message,
                                     std::exception_ptr error, LegacyMigrationReport report)
{
    // Example: with no prior state this is attempt 1, and the state becomes "1". State "2" gives
    // attempt 3, which records 3 in the report and ends the recovery with "done".
    const int attempt = legacyFailedAttempts(state) + 1;
    const bool givingUp = attempt >= kLegacyRecoveryMaxAttempts;
    // The type name only: the error's text may come from the old files.
    logError(kLegacyRecoveryTag,
             QStringLiteral("Cordova localStorage recovery ") + message + QStringLiteral(" (attempt ") + QString::number(attempt) +
                 QStringLiteral("/3") + (givingUp ? QStringLiteral(", giving up") : QString()) + QStringLiteral("): ") +
                 describeError(error).typeName,
             nullptr, QStringLiteral("LegacyLocalStorageRecovery"));
    // Errors while saving the count or ending the recovery are logged here, not rethrown to the
    // caller.
    std::exception_ptr bookkeeping;
    try {
        if (givingUp) {
            report.attempts = attempt;
            co_await endLegacyRecovery(store, report);
        } else {
            const LegacyImportKeys keys(*store);
            co_await keys.setLegacyLocalStorageState(QString::number(attempt));
        }
    } catch (...) {
        bookkeeping = std::current_exception();
    }
    if (bookkeeping)
        logError(kLegacyRecoveryTag, QStringLiteral("Cordova localStorage recovery state not saved: ") + describeError(bookkeeping).typeName);
}

LegacyMigrationReport legacyReport(LegacyLocalStorageResult result, const std::optional<QString> &state)
{
    LegacyMigrationReport report;
    report.localStorage = result;
    // The current run is counted too, so a first run reports 1 attempt.
    report.attempts = legacyFailedAttempts(state) + 1;
    return report;
}

bool isLearnableLegacyLanguage(const QString &code)
{
    // A recovered course whose language is not in this list is not carried.
    static const QStringList learnable{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("pt"),
                                       QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("ru"), QStringLiteral("zh"),
                                       QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("ar"), QStringLiteral("pl")};
    return learnable.contains(code);
}

// Device-wide values, each only where the store has none yet.
QCoro::Task<std::set<LegacyRecoveredItem>> carryLegacyDeviceValues(std::shared_ptr<GlobalParamStore> store,
                                                                   LegacyLocalStorage storage,
                                                                   LegacyLocalStorageRecovery::UiValidator isValidUi)
{
    std::set<LegacyRecoveredItem> items;
    const LanguageChoiceKeys languages(*store);
    const LegacyImportKeys legacy(*store);
    const TextScaleKeys textScale(*store);
    const auto course = storage.learnedCourse();
    const auto storedLanguage = co_await languages.currentLearningLanguage();
    // The course is carried only when no learning language is stored yet, so a choice already made
    // in the current application is kept.
    if (course && isLearnableLegacyLanguage(course->language) && !storedLanguage) {
        co_await languages.setCurrentCourse(*course);
        items.insert(LegacyRecoveredItem::learnedLanguage);
    }
    if (const auto version = storage.cordovaAppVersion()) {
        // The old course code is written only once and is not listed among the recovered items.
        if (!co_await legacy.cordovaAppVersion()) {
            co_await legacy.setCordovaAppVersion(*version);
        }
    }
    if (const auto ui = storage.uiLanguage()) {
        // Read again because the course may have just been set above, so the validator checks the
        // UI language against the recovered learning language, or against "en" when there is none.
        const QString target = (co_await languages.currentLearningLanguage()).value_or(QStringLiteral("en"));
        const auto storedUi = co_await languages.uiLanguage();
        // When isValidUi tests false, the UI language is never carried.
        if (isValidUi && isValidUi(*ui, target) && !storedUi) {
            co_await languages.setUiLanguage(*ui);
            items.insert(LegacyRecoveredItem::uiLanguage);
        }
    }
    if (const auto scale = storage.textScale()) {
        if (!co_await textScale.textScale()) {
            co_await textScale.setTextScale(*scale);
            items.insert(LegacyRecoveredItem::textSize);
        }
    }
    co_return items;
}

// Removes the pending report and hands it to analytics when statistics are allowed.
QCoro::Task<void> settleLegacyReport(std::shared_ptr<GlobalParamStore> store, LegacyMigrationReport report,
                                     std::optional<PrivacyChoice> choice, AnalyticsPtr analytics)
{
    const LegacyImportKeys keys(*store);
    // The report is cleared first, even when choice is none or statistics are off, so in those
    // cases it is dropped without being sent.
    co_await keys.clearPendingLegacyMigration();
    if (choice && choice->statistics && analytics)
        analytics->logLegacyMigration(report);
}

// The pending report; a stored text that is no report is removed.
QCoro::Task<std::optional<LegacyMigrationReport>> pendingLegacyReport(std::shared_ptr<GlobalParamStore> store)
{
    const LegacyImportKeys keys(*store);
    const auto text = co_await keys.pendingLegacyMigration();
    if (!text || text->isEmpty())
        co_return std::nullopt;
    // Parsing malformed text does not throw here. Any text that fromParameters rejects is cleared,
    // so it is not tried again later.
    const auto json = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    auto report = LegacyMigrationReport::fromParameters(json);
    if (!report) {
        co_await keys.clearPendingLegacyMigration();
    }
    co_return report;
}

// Set while sendReport is awaiting, so a second call during that time returns at once instead of
// sending the same report twice.
bool g_legacyReportSending = false;

} // namespace

LegacyLocalStorageRecovery::LegacyLocalStorageRecovery(LegacyLocalStorage storage, std::shared_ptr<GlobalParamStore> store,
                                                       std::optional<QString> state, QString label,
                                                       std::set<LegacyRecoveredItem> items)
    : _storage(std::move(storage))
    , _store(std::move(store))
    , _state(std::move(state))
    , _label(std::move(label))
    , _items(std::move(items))
{
}

QCoro::Task<std::shared_ptr<LegacyLocalStorageRecovery>> LegacyLocalStorageRecovery::start(std::shared_ptr<GlobalParamStore> store,
                                                                                           UiValidator isValidUi,
                                                                                           std::optional<QString> library)
{
    std::optional<QString> state;
    std::exception_ptr failure;
    std::shared_ptr<LegacyLocalStorageRecovery> recovery;
    bool absent = false;
    std::exception_ptr unreadable;
    try {
        const LegacyImportKeys keys(*store);
        state = co_await keys.legacyLocalStorageState();
        // "done" means the recovery has already ended, so nothing is read.
        if (state == kLegacyRecoveryDone)
            co_return std::shared_ptr<LegacyLocalStorageRecovery>{};
        LegacyLocalStorageRead read = co_await readLegacyLocalStorage(library);
        if (std::holds_alternative<LegacyLocalStorageAbsent>(read)) {
            absent = true;
        } else if (const auto *bad = std::get_if<LegacyLocalStorageUnreadable>(&read)) {
            unreadable = bad->error;
        } else {
            auto &found = std::get<LegacyLocalStorageFound>(read);
            // Device-wide values are carried now. The account and playback speed wait for
            // finish(), which needs the credential and settings stores.
            auto items = co_await carryLegacyDeviceValues(store, found.storage, isValidUi);
            recovery = std::make_shared<LegacyLocalStorageRecovery>(std::move(found.storage), store, state, found.label,
                                                                    std::move(items));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A found storage is returned without any state change; finish() does that bookkeeping.
    if (recovery)
        co_return recovery;
    try {
        // Nothing was found, so the recovery ends at once with an absent report. If ending it
        // throws, that failure is counted like any other.
        if (absent) {
            co_await endLegacyRecovery(store, legacyReport(LegacyLocalStorageResult::absent, state));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An unreadable storage takes precedence over other failures for both the logged message and
    // the report result.
    if (unreadable) {
        co_await failLegacyRecovery(store, state, QStringLiteral("file unreadable"), unreadable,
                                    legacyReport(LegacyLocalStorageResult::unreadable, state));
    } else if (failure) {
        co_await failLegacyRecovery(store, state, QStringLiteral("failed before the database opened"), failure,
                                    legacyReport(LegacyLocalStorageResult::failed, state));
    }
    co_return std::shared_ptr<LegacyLocalStorageRecovery>{};
}

QCoro::Task<void> LegacyLocalStorageRecovery::finish(CredentialStorePtr credentials, SettingsRepositoryPtr settings)
{
    std::exception_ptr failure;
    bool accountRecovered = false;
    const OnboardingKeys onboarding(*_store);
    try {
        const auto email = _storage.email();
        const auto password = _storage.password();
        // The account is carried only when both an email and a password were stored.
        if (email && password) {
            bool keep = true;
            const auto storedPassword = co_await credentials->password();
            // A different stored password, or a stored email that is empty or differs once
            // lowercased, leaves the current account untouched.
            if (storedPassword && *storedPassword != *password)
                keep = false;
            const auto storedEmail = co_await _store->accountEmailEntry();
            // An empty entry: the learner signed out explicitly.
            if (storedEmail && (storedEmail->isEmpty() || storedEmail->toLower() != *email))
                keep = false;
            if (keep) {
                co_await credentials->savePassword(*password, _storage.authMethod());
                // A stored email that already matches is left as it is.
                if (!storedEmail) {
                    co_await _store->setAccountEmail(*email);
                }
                co_await onboarding.markOnboardingDone();
                _items.insert(LegacyRecoveredItem::account);
                accountRecovered = true;
            }
        }
        if (_storage.onboardingDone()) {
            co_await onboarding.markOnboardingDone();
            _items.insert(LegacyRecoveredItem::onboardingDone);
        }
        if (const auto rate = _storage.playbackRate()) {
            // Only carried when no local playback rate is set yet.
            if (!co_await settings->localParam(k::playbackRate)) {
                co_await settings->setLocalParam(k::playbackRate, *rate);
                _items.insert(LegacyRecoveredItem::mp3Speed);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The report lists every item carried so far, including those from start(), even when a later
    // step failed.
    LegacyMigrationReport report = legacyReport(failure ? LegacyLocalStorageResult::failed : LegacyLocalStorageResult::recovered, _state);
    report.layout = _label;
    report.recovered = _items;
    // The sign-in method is "email" when authMethod() gives none.
    if (accountRecovered)
        report.authMethod = _storage.authMethod().value_or(QStringLiteral("email"));
    // The failure counts as an attempt, and the next start() reads the storage again.
    if (failure) {
        co_await failLegacyRecovery(_store, _state, QStringLiteral("failed after the database opened"), failure, report);
        co_return;
    }
    std::exception_ptr ending;
    try {
        co_await endLegacyRecovery(_store, report);
    } catch (...) {
        ending = std::current_exception();
    }
    // If ending fails, an attempt is counted instead, so a later start() tries again.
    if (ending) {
        co_await failLegacyRecovery(_store, _state, QStringLiteral("failed after the database opened"), ending, report);
    }
}

QCoro::Task<void> LegacyLocalStorageRecovery::completeReport(std::shared_ptr<GlobalParamStore> store, bool imported,
                                                             std::optional<QString> language, std::optional<QString> outcome,
                                                             int rowsSkipped, std::optional<PrivacyChoice> choice,
                                                             AnalyticsPtr analytics)
{
    std::exception_ptr failure;
    try {
        auto report = co_await pendingLegacyReport(store);
        if (report) {
            // The database fields are added only once; a report that already has a non-empty
            // language keeps them.
            if (!report->tolvaDbLanguage || report->tolvaDbLanguage->isEmpty())
                report = report->withTolvaDb(imported, language, outcome, rowsSkipped);
            // Without a privacy choice yet, the updated report is stored back for sendReport() to
            // handle later.
            if (choice) {
                co_await settleLegacyReport(store, *report, choice, analytics);
            } else {
                const LegacyImportKeys keys(*store);
                co_await keys.setPendingLegacyMigration(legacyReportText(*report));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(kLegacyRecoveryTag, QStringLiteral("Migration report not completed: ") + describeError(failure).typeName);
}

QCoro::Task<void> LegacyLocalStorageRecovery::sendReport(std::shared_ptr<GlobalParamStore> store, std::optional<PrivacyChoice> choice,
                                                         bool supported, AnalyticsPtr analytics)
{
    // Nothing happens when the feature is unsupported or a send is already in progress.
    if (!supported || g_legacyReportSending)
        co_return;
    g_legacyReportSending = true;
    std::exception_ptr failure;
    try {
        const auto report = co_await pendingLegacyReport(store);
        if (report) {
            co_await settleLegacyReport(store, *report, choice, analytics);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    g_legacyReportSending = false;
    if (failure)
        logError(kLegacyRecoveryTag, QStringLiteral("Migration report not sent: ") + describeError(failure).typeName);
}

// The provider yields true in every case.
const Provider<bool> legacyLocalStorageSupportedProvider(QStringLiteral("legacyLocalStorageSupportedProvider"),
                                                         [](Ref &) { return true; });

} // namespace tolva
