/*
 * Serializes and updates the review prompt history. parse reads lenient JSON into the state, and
 * toJson writes it back. The with methods return updated copies that keep at most ten days and ten
 * request times. Requests older than 365 days are dropped when a new one is added and ignored when
 * counted.
 */
#include "features/review_prompt/review_prompt_state.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tolva {

namespace {
template <class List>
List reviewPromptTail(List list)
{
    // Keeps the newest entries at the end; with the limit of 10, eleven entries lose the first.
    if (list.size() > kReviewPromptHistoryLimit)
        list.erase(list.begin(), list.end() - kReviewPromptHistoryLimit);
    return list;
}

constexpr qint64 kReviewPromptYearMs = 365 * kReviewPromptDayMs;

// A JSON integer that fits in 64 signed bits; 2^63 and above are refused, never wrapped round
// to a negative time.
std::optional<qint64> reviewPromptInteger(const nlohmann::ordered_json &value)
{
    // Unsigned values above the qint64 maximum give nullopt. For sessions that reads as 0; for a
    // request it drops the entry.
    if (value.is_number_unsigned())
        return value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(value.get<quint64>()))
                                                                                  : std::nullopt;
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}
} // namespace

QString reviewPromptDayKey(const QDateTime &time)
{
    // The date comes from local time, so sessions near midnight count toward the learner's own
    // calendar day.
    const QDate d = time.toLocalTime().date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

ReviewPromptState ReviewPromptState::parse(const std::optional<QString> &text)
{
    ReviewPromptState state;
    if (!text || text->isEmpty())
        return state;
    // Parsing with exceptions disabled yields a discarded value on bad text. That value is not an
    // object, so the result is an empty state.
    const auto json = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    if (!json.is_object())
        return state;
    if (const auto it = json.find("sessions"); it != json.end())
        state.sessions = std::max<qint64>(reviewPromptInteger(*it).value_or(0), 0);
    if (const auto it = json.find("days"); it != json.end() && it->is_array()) {
        for (const auto &day : *it)
            if (day.is_string())
                state.days.append(QString::fromStdString(day.get<std::string>()));
    }
    if (const auto it = json.find("requests"); it != json.end() && it->is_array()) {
        for (const auto &request : *it)
            if (const auto ms = reviewPromptInteger(request))
                state.requests.push_back(*ms);
    }
    return state;
}

QString ReviewPromptState::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["sessions"] = sessions;
    json["days"] = nlohmann::ordered_json::array();
    for (const auto &day : days)
        json["days"].push_back(day.toStdString());
    json["requests"] = requests;
    return QString::fromStdString(json.dump());
}

ReviewPromptState ReviewPromptState::withSession(const QDateTime &now) const
{
    ReviewPromptState next = *this;
    const QString day = reviewPromptDayKey(now);
    // A second session on the same day adds no day but still counts a session.
    if (!next.days.contains(day))
        next.days.append(day);
    ++next.sessions;
    next.days = reviewPromptTail(next.days);
    return next;
}

ReviewPromptState ReviewPromptState::withRequest(const QDateTime &now) const
{
    ReviewPromptState next = *this;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    next.requests.clear();
    for (const qint64 t : requests)
        if (nowMs - t < kReviewPromptYearMs)
            next.requests.push_back(t);
    next.requests.push_back(nowMs);
    next.requests = reviewPromptTail(next.requests);
    return next;
}

int ReviewPromptState::requestsWithin(const QDateTime &now) const
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    return int(std::count_if(requests.begin(), requests.end(), [nowMs](qint64 t) { return nowMs - t < kReviewPromptYearMs; }));
}

std::optional<qint64> ReviewPromptState::lastRequest() const
{
    return requests.empty() ? std::nullopt : std::optional<qint64>(requests.back());
}

} // namespace tolva
