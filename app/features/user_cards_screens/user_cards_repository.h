#pragma once

// The learner's own cards and categories, and the learner's corrections of content cards. They
// live in user_card and user_category (which survive content updates and are synchronised) and
// are mirrored at once into the card table that every screen reads.
//
// user_card holds the texts of several language pairs in columns named after language codes:
// L and "txt_" + L for the learned language (Chinese "cn", Japanese "jp"), T and "txt_" + T for
// the translation language. There the texts are stored with "<br />" breaks and percent-encoded
// as a complete URI; in card with "<br />" breaks only.

#include "features/cards/card_row.h"
#include "features/course_database/app_database.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tolva {

// What the card form gives.
struct UserCardInput {
    QString word;
    QString translation;
    std::optional<QString> example;
    std::optional<QString> exampleTranslation;
    QString categoryId;
    int level = 0;
    // true: keep the card's recording; false: it no longer matches the text; none: unchanged.
    std::optional<bool> keepSound;
};

class UserCardsRepository {
public:
    // `learnedLanguage` and `translationLanguage` are language codes (zh and ja are written cn
    // and jp here). Throws StateError without a database, ArgumentError for a code that is not
    // two or three lower-case letters.
    UserCardsRepository(AppDatabasePtr db, const QString &learnedLanguage, QString translationLanguage);

    const QString &learnedColumn() const { return _learned; }
    const QString &translationColumn() const { return _translation; }

    // The new card's id (above 90000000). Both rows are written in one transaction.
    QCoro::Task<qint64> createCard(UserCardInput input);
    // The learner's card, or a content card (its user_card row is made on its first edit).
    QCoro::Task<void> updateCard(qint64 cardId, UserCardInput input);
    // The card row with its texts whole (screens get them capped), for the form that edits them.
    QCoro::Task<std::optional<CardRow>> cardToEdit(qint64 cardId);
    // A category under "userCat_800"; answers the id the category view lists it under.
    QCoro::Task<QString> createCategory(QString name);
    // The learner's root folder "userCat_800" and every learner category.
    QCoro::Task<std::vector<CategoryRow>> userCategories();

    // A text as stored in user_card, and as shown in card; none stays none.
    static std::optional<QString> storedText(const std::optional<QString> &text);
    static std::optional<QString> displayText(const std::optional<QString> &text);

private:
    QCoro::Task<QString> textColumns();

    AppDatabasePtr _db;
    QString _learned;
    QString _translation;
    // The four quoted text columns, once checked against the table.
    std::shared_ptr<std::optional<QString>> _columns = std::make_shared<std::optional<QString>>();
};

using UserCardsRepositoryPtr = std::shared_ptr<UserCardsRepository>;

} // namespace tolva
