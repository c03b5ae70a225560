/*
 * Recovers device values, the account and a few settings from the previous web application's local
 * storage in two stages, and records how it went. start reads the recovery state and the old
 * storage, carries device-wide values into the global store at once, and returns a recovery object
 * only when storage was found. finish, called later with the credential store and the settings
 * repository, carries the account, the onboarding flag and the playback rate. Each outcome either
 * ends in a migration report kept as pending JSON text in the global store, or counts as a failed
 * attempt in the same state entry. That entry becomes "done" after success, after absence, or
 * after three failures. completeReport adds the database import result to the pending report, and
 * sendReport removes it and hands it to analytics when statistics are allowed.
 */
#include "core/storage/legacy_local_storage_recovery.h"

#include "core/analytics/analytics.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/legacy_local_storage_io.h"

namespace tolva {

namespace k = settings_keys;

namespace {

// Tag on every log line here; the state entry holds either kLegacyRecoveryDone or the count of
// failed attempts as decimal text.
const QString kLegacyRecoveryTag = QStringLiteral("legacy-local-storage");
const QString kLegacyRecoveryDone = QStringLiteral("done");
// Failed attempts before the recovery ends for good: the third one writes kLegacyRecoveryDone.
constexpr int kLegacyRecoveryMaxAttempts = 3;

// Failed-attempt count from the state entry: none, text that is not a number, or zero and below
// all give 0, while "2" gives 2.
int legacyFailedAttempts(const std::optional<QString> &state)
{
    bool ok = false;
    const int n = state ? state->toInt(&ok) : 0;
    return ok && n > 0 ? n : 0;
}

// The report's parameters as compact JSON text, the form kept in the pending entry and written to
// the log.
QString legacyReportText(const LegacyMigrationReport &report)
{
    return QString::fromStdString(report.toParameters().dump());
}

// Ends the recovery for good and keeps its report until it can be sent.
QCoro::Task<void> endLegacyRecovery(std::shared_ptr<GlobalParamStore> store, LegacyMigrationReport report)
{
    // Marking done comes first, and its failure propagates to the caller; a failure keeping the
    // report is only logged, so the recovery stays over even without a report.
    auto marking = store->setLegacyLocalStorageState(kLegacyRecoveryDone);
    co_await std::move(marking);
    logInfo(kLegacyRecoveryTag, QStringLiteral("Cordova localStorage recovery over: ") + legacyReportText(report));
    std::exception_ptr failure;
    try {
        auto keeping = store->setPendingLegacyMigration(legacyReportText(report));
        co_await std::move(keeping);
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
    // Example: state "1" gives attempt 2, which is only counted; state "2" gives attempt 3, which
    // reaches the maximum and ends the recovery with report.attempts set to 3.
    const int attempt = legacyFailedAttempts(state) + 1;
    const bool givingUp = attempt >= kLegacyRecoveryMaxAttempts;
    // The type name only: the error's text may come from the old files.
    logError(kLegacyRecoveryTag,
             QStringLiteral("Cordova localStorage recovery ") + message + QStringLiteral(" (attempt ") + QString::number(attempt) +
                 QStringLiteral("/3") + (givingUp ? QStringLiteral(", giving up") : QString()) + QStringLiteral("): ") +
                 describeError(error).typeName,
             nullptr, QStringLiteral("LegacyLocalStorageRecovery"));
    // A failure saving the count or ending is logged and never rethrown, so callers see this task
    // succeed and the next start finds whatever state was last saved.
    std::exception_ptr bookkeeping;
    try {
        if (givingUp) {
            // This attempt's number replaces the report's attempt count before the report is kept.
            report.attempts = attempt;
            auto ending = endLegacyRecovery(store, report);
            co_await std::move(ending);
        } else {
            auto counting = store->setLegacyLocalStorageState(QString::number(attempt));
            co_await std::move(counting);
        }
    } catch (...) {
        bookkeeping = std::current_exception();
    }
    if (bookkeeping)
        logError(kLegacyRecoveryTag, QStringLiteral("Cordova localStorage recovery state not saved: ") + describeError(bookkeeping).typeName);
}

// A report for this attempt, one more than the failures already counted, so a run with no earlier
// failures reports attempt 1.
LegacyMigrationReport legacyReport(LegacyLocalStorageResult result, const std::optional<QString> &state)
{
    LegacyMigrationReport report;
    report.localStorage = result;
    report.attempts = legacyFailedAttempts(state) + 1;
    return report;
}

// Only these language codes are carried over as the learned course; any other code in the old
// storage is ignored.
bool isLearnableLegacyLanguage(const QString &code)
{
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
    // Each value is written only when the store has none, so a value set in this application is
    // never overwritten. items lists what was written; the application version is carried without
    // being listed.
    std::set<LegacyRecoveredItem> items;
    const auto course = storage.learnedCourse();
    auto readingLanguage = store->currentLearningLanguage();
    const auto storedLanguage = co_await std::move(readingLanguage);
    if (course && isLearnableLegacyLanguage(course->language) && !storedLanguage) {
        auto writing = store->setCurrentCourse(*course);
        co_await std::move(writing);
        items.insert(LegacyRecoveredItem::learnedLanguage);
    }
    if (const auto version = storage.cordovaAppVersion()) {
        auto reading = store->cordovaAppVersion();
        if (!co_await std::move(reading)) {
            auto writing = store->setCordovaAppVersion(*version);
            co_await std::move(writing);
        }
    }
    if (const auto ui = storage.uiLanguage()) {
        auto readingTarget = store->currentLearningLanguage();
        // Read again after the course may have been written above, so a course just carried is
        // what the UI language is checked against; with none, "en" is used.
        const QString target = (co_await std::move(readingTarget)).value_or(QStringLiteral("en"));
        auto readingUi = store->uiLanguage();
        const auto storedUi = co_await std::move(readingUi);
        // Without a validator, no UI language is carried.
        if (isValidUi && isValidUi(*ui, target) && !storedUi) {
            auto writing = store->setUiLanguage(*ui);
            co_await std::move(writing);
            items.insert(LegacyRecoveredItem::uiLanguage);
        }
    }
    if (const auto scale = storage.textScale()) {
        auto reading = store->textScale();
        if (!co_await std::move(reading)) {
            auto writing = store->setTextScale(*scale);
            co_await std::move(writing);
            items.insert(LegacyRecoveredItem::textSize);
        }
    }
    co_return items;
}

// Removes the pending report and hands it to analytics when statistics are allowed.
QCoro::Task<void> settleLegacyReport(std::shared_ptr<GlobalParamStore> store, LegacyMigrationReport report,
                                     std::optional<PrivacyChoice> choice)
{
    // Cleared whatever the choice, so when statistics are not allowed the report is dropped rather
    // than kept pending.
    auto clearing = store->clearPendingLegacyMigration();
    co_await std::move(clearing);
    if (choice && choice->statistics)
        Analytics::instance().logLegacyMigration(report);
}

// The pending report; a stored text that is no report is removed.
QCoro::Task<std::optional<LegacyMigrationReport>> pendingLegacyReport(std::shared_ptr<GlobalParamStore> store)
{
    auto reading = store->pendingLegacyMigration();
    const auto text = co_await std::move(reading);
    // A missing or empty entry means no report is pending.
    if (!text || text->isEmpty())
        co_return std::nullopt;
    // The false argument makes bad text yield a discarded value instead of throwing; when
    // fromParameters gives none, the entry is cleared so it is not read again.
    const auto json = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    auto report = LegacyMigrationReport::fromParameters(json);
    if (!report) {
        auto clearing = store->clearPendingLegacyMigration();
        co_await std::move(clearing);
    }
    co_return report;
}

// Set while sendReport runs, so a second call arriving during its awaits returns at once instead
// of sending the same pending report again.
bool g_legacyReportSending = false;

} // namespace

// Holds the found storage, the state read at start (for the report's attempt count), and the
// layout label and items carried so far, for finish to complete.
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

// Returns a recovery only when old storage was found and its device values were carried; every
// other path returns none after ending the recovery or counting a failed attempt.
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
        auto reading = store->legacyLocalStorageState();
        state = co_await std::move(reading);
        // A finished recovery reads no files and changes nothing.
        if (state == kLegacyRecoveryDone)
            co_return std::shared_ptr<LegacyLocalStorageRecovery>{};
        // The result is one of three: absent, unreadable with its error, or found with the storage
        // and its label.
        LegacyLocalStorageRead read = readLegacyLocalStorage(library);
        if (std::holds_alternative<LegacyLocalStorageAbsent>(read)) {
            absent = true;
        } else if (const auto *bad = std::get_if<LegacyLocalStorageUnreadable>(&read)) {
            unreadable = bad->error;
        } else {
            auto &found = std::get<LegacyLocalStorageFound>(read);
            auto carrying = carryLegacyDeviceValues(store, found.storage, isValidUi);
            auto items = co_await std::move(carrying);
            recovery = std::make_shared<LegacyLocalStorageRecovery>(std::move(found.storage), store, state, found.label,
                                                                    std::move(items));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (recovery)
        co_return recovery;
    // Absent storage ends the recovery for good with an absent report; an error while ending
    // counts as a failed attempt.
    try {
        if (absent) {
            auto ending = endLegacyRecovery(store, legacyReport(LegacyLocalStorageResult::absent, state));
            co_await std::move(ending);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled here, outside the catch handlers, because co_await cannot appear inside a handler.
    // An unreadable file counts as a failed attempt, as does any exception from reading the state,
    // carrying values or ending.
    if (unreadable) {
        auto failing = failLegacyRecovery(store, state, QStringLiteral("file unreadable"), unreadable,
                                          legacyReport(LegacyLocalStorageResult::unreadable, state));
        co_await std::move(failing);
    } else if (failure) {
        auto failing = failLegacyRecovery(store, state, QStringLiteral("failed before the database opened"), failure,
                                          legacyReport(LegacyLocalStorageResult::failed, state));
        co_await std::move(failing);
    }
    co_return std::shared_ptr<LegacyLocalStorageRecovery>{};
}

// Second stage: carries the account, onboarding and playback rate, then ends the recovery with a
// recovered report; an error in between counts as a failed attempt whose report lists what was
// carried before it.
QCoro::Task<void> LegacyLocalStorageRecovery::finish(CredentialStorePtr credentials, SettingsRepositoryPtr settings)
{
    std::exception_ptr failure;
    bool accountRecovered = false;
    try {
        const auto email = _storage.email();
        const auto password = _storage.password();
        if (email && password) {
            // The old password is kept only when nothing contradicts it: a different stored
            // password, a stored email whose lower-case form differs from the old one, or an empty
            // stored email each leave the current account alone.
            bool keep = true;
            auto readingPassword = credentials->password();
            const auto storedPassword = co_await std::move(readingPassword);
            if (storedPassword && *storedPassword != *password)
                keep = false;
            auto readingEmail = _store->accountEmailEntry();
            const auto storedEmail = co_await std::move(readingEmail);
            // An empty entry: the learner signed out explicitly.
            if (storedEmail && (storedEmail->isEmpty() || storedEmail->toLower() != *email))
                keep = false;
            if (keep) {
                auto saving = credentials->savePassword(*password, _storage.authMethod());
                co_await std::move(saving);
                // The email is written only when no entry exists; a stored entry that matches is
                // left as it is.
                if (!storedEmail) {
                    auto writing = _store->setAccountEmail(*email);
                    co_await std::move(writing);
                }
                // A recovered account also marks onboarding done, whatever the old onboarding flag
                // says.
                auto marking = _store->markOnboardingDone();
                co_await std::move(marking);
                _items.insert(LegacyRecoveredItem::account);
                accountRecovered = true;
            }
        }
        if (_storage.onboardingDone()) {
            auto marking = _store->markOnboardingDone();
            co_await std::move(marking);
            _items.insert(LegacyRecoveredItem::onboardingDone);
        }
        // Carried only when no local playback rate is set; it is reported as mp3Speed.
        if (const auto rate = _storage.playbackRate()) {
            auto reading = settings->localParam(k::playbackRate);
            if (!co_await std::move(reading)) {
                auto writing = settings->setLocalParam(k::playbackRate, *rate);
                co_await std::move(writing);
                _items.insert(LegacyRecoveredItem::mp3Speed);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The report carries the layout label and every item carried in both stages, including those
    // from start.
    LegacyMigrationReport report = legacyReport(failure ? LegacyLocalStorageResult::failed : LegacyLocalStorageResult::recovered, _state);
    report.layout = _label;
    report.recovered = _items;
    if (accountRecovered)
        report.authMethod = _storage.authMethod().value_or(QStringLiteral("email"));
    if (failure) {
        auto failing = failLegacyRecovery(_store, _state, QStringLiteral("failed after the database opened"), failure, report);
        co_await std::move(failing);
        co_return;
    }
    // A failure ending the recovery also counts as a failed attempt, with the same recovered
    // report.
    std::exception_ptr ending;
    try {
        auto over = endLegacyRecovery(_store, report);
        co_await std::move(over);
    } catch (...) {
        ending = std::current_exception();
    }
    if (ending) {
        auto failing = failLegacyRecovery(_store, _state, QStringLiteral("failed after the database opened"), ending, report);
        co_await std::move(failing);
    }
}

// Adds the database import outcome only when the report has no database language yet, then sends
// the report when a privacy choice exists and keeps it pending otherwise; errors are only logged.
QCoro::Task<void> LegacyLocalStorageRecovery::completeReport(std::shared_ptr<GlobalParamStore> store, bool imported,
                                                             std::optional<QString> language, std::optional<QString> outcome,
                                                             int rowsSkipped, std::optional<PrivacyChoice> choice)
{
    std::exception_ptr failure;
    try {
        auto reading = pendingLegacyReport(store);
        auto report = co_await std::move(reading);
        if (report) {
            if (!report->tolvaDbLanguage || report->tolvaDbLanguage->isEmpty())
                report = report->withTolvaDb(imported, language, outcome, rowsSkipped);
            if (choice) {
                auto settling = settleLegacyReport(store, *report, choice);
                co_await std::move(settling);
            } else {
                auto keeping = store->setPendingLegacyMigration(legacyReportText(*report));
                co_await std::move(keeping);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(kLegacyRecoveryTag, QStringLiteral("Migration report not completed: ") + describeError(failure).typeName);
}

QCoro::Task<void> LegacyLocalStorageRecovery::sendReport(std::shared_ptr<GlobalParamStore> store, std::optional<PrivacyChoice> choice,
                                                         bool supported)
{
    // Unsupported platforms, and calls made while a send is running, return without touching the
    // store.
    if (!supported || g_legacyReportSending)
        co_return;
    g_legacyReportSending = true;
    std::exception_ptr failure;
    try {
        auto reading = pendingLegacyReport(store);
        const auto report = co_await std::move(reading);
        if (report) {
            auto settling = settleLegacyReport(store, *report, choice);
            co_await std::move(settling);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before logging, so a failure never blocks later sends.
    g_legacyReportSending = false;
    if (failure)
        logError(kLegacyRecoveryTag, QStringLiteral("Migration report not sent: ") + describeError(failure).typeName);
}

// Reports whether the recovery is supported; it always answers true.
const Provider<bool> legacyLocalStorageSupportedProvider(QStringLiteral("legacyLocalStorageSupportedProvider"),
                                                         [](Ref &) { return true; });

} // namespace tolva
