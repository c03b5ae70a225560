#pragma once

// How many cards a review session takes, the smaller batch after a break, and the review
// quota: a review session ended less than an hour ago.
//
//   const int batch = co_await container.readFuture(reviewBatchProvider);
//   co_await container.readNotifier(reviewQuotaUsedProvider).markUsed();

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

// The largest review session: the local parameter max_nb_cards_to_review_per_session when it
// is 1 to 50, else 50.
extern const FutureProvider<int> reviewSessionCapProvider;
// The size of the next review session: the cap, or at most 20 cards when the learner comes
// back after a break (next-step prototype only, quota not used).
extern const FutureProvider<int> reviewBatchProvider;

// The current local time, for the break rule.
extern const Provider<std::function<QDateTime()>> reviewNowProvider;
// Now.
extern const Provider<std::function<QDateTime()>> wallClockProvider;

// True once a review session ended, for an hour: restored at creation from reviewQuotaUsedAt;
// it does not expire by itself while the application runs.
class ReviewQuotaUsed : public Notifier<bool> {
public:
    ReviewQuotaUsed();
    ~ReviewQuotaUsed() override;
    bool build() override;
    QCoro::Task<void> markUsed();
    QCoro::Task<void> reset();

private:
    // Whether markUsed or reset ran: a later restore must not overwrite their value.
    std::shared_ptr<bool> _touched = std::make_shared<bool>(false);
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    bool _restoreStarted = false;
};
extern const NotifierProvider<ReviewQuotaUsed> reviewQuotaUsedProvider;

// 0 <= now - usedAt < one hour.
bool isReviewQuotaStillUsed(qint64 usedAtMs, const QDateTime &now);
// No last review, or one made before the local start of yesterday.
bool isReturningAfterBreak(std::optional<qint64> lastReviewMs, const QDateTime &now);
// The learning stack offers to review again: quota used and the prototype flag not on.
bool askToReviewAgain(Ref &ref);
bool askToReviewAgain(ProviderContainer &container);

} // namespace tolva
