/*
 * Reads flags, the uid and the presence of user cards from a sync answer's head and row lists. It
 * also maps a failure, held as an exception_ptr, to the learner's text by rethrowing it and
 * matching its type.
 */
#include "features/sync/sync_result.h"

#include "features/sync/sync_answer_rows.h"
#include "l10n/app_localizations.h"

namespace tolva {

bool SyncResult::serverShouldSendAllData() const
{
    // With no answer, every flag reads false.
    return answer && syncFlagSet(answer->head, "serverShouldSendAllData");
}

bool SyncResult::clientShouldSendAllData() const
{
    return answer && (syncFlagSet(answer->head, "syncAllData") || syncFlagSet(answer->head, "clientShouldSendAllData"));
}

std::optional<nlohmann::ordered_json> SyncResult::uid() const
{
    const nlohmann::ordered_json *uid = answer ? syncMember(answer->head, "uid") : nullptr;
    // A uid present but null counts as none.
    if (!uid || uid->is_null())
        return std::nullopt;
    return *uid;
}

bool SyncResult::receivedUserCards() const
{
    // The answer's rows are stripped but their list lengths stay, so the count still tells.
    if (receivedUserCardsFlag)
        return true;
    const SyncAnswerRows *cards = answer ? answer->rows(QStringLiteral("user_card")) : nullptr;
    return cards && cards->listSize() > 0;
}

QString syncErrorText(std::exception_ptr error, const AppLocalizations &texts)
{
    // A null error still shows the generic failure text.
    if (!error)
        return texts.text<"syncKoMsg">();
    try {
        std::rethrow_exception(error);
    } catch (const SyncFailure &failure) {
        if (failure.code() == sync_codes::koAuth)
            return texts.text<"syncFailWrongPasswordDescription">();
        if (failure.code() == sync_codes::serverUnavailable)
            return texts.text<"unavailableErrorMsg">();
        // Network, timeout and server refusals all share the network text. Any other code falls
        // back to the generic text.
        if (failure.code() == sync_codes::network || failure.code() == sync_codes::timeout ||
            failure.code() == sync_codes::koServer)
            return texts.text<"syncFailNetworkDescription">();
        return texts.text<"syncKoMsg">();
    } catch (const NoSavedAccountError &) {
        return texts.text<"syncNoSavedAccount">();
    } catch (...) {
        // Any other exception type is shown as a network failure.
        return texts.text<"syncFailNetworkDescription">();
    }
}

bool isNoSavedAccount(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const NoSavedAccountError &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace tolva
