#pragma once

// The question pages of the first-run wizard, one model each: the learning language (which
// starts the course switch at once), the objective (with its offer of a specialised course),
// the reassurance cards, the daily time, the level, and the recap of the answers. Each page
// keeps its own answer; `completed` asks the wizard for the next page. The wizard
// (OnboardingScreenModel) owns them.

#include "features/product/course.h"
#include "core/one_shot.h"
#include "core/state/provider_scope.h"
#include "features/languages/language_sheet_model.h"
#include "features/onboarding_screens/onboarding_rows.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

namespace tolva {

// The learning language (page 1): a tile per learnable course of the interface language.
class TargetLanguagePageModel : public tolva::ProviderModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(QString courseCode READ courseCode NOTIFY changed)
    Q_PROPERTY(bool courseChosen READ courseChosen NOTIFY changed)
    // The tiles grow with the learner's text scale.
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
public:
    explicit TargetLanguagePageModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QAbstractItemModel *tiles() const { return _tiles; }
    const std::vector<LanguagePillsModel::Pill> &tileList() const { return _tiles->pills(); }
    // Until a course is chosen, the general English course drives the pages that need one.
    const Course &course() const { return _course; }
    QString courseCode() const { return _course.code(); }
    bool courseChosen() const { return _courseChosen; }
    double textScale() const { return _textScale; }

    Q_INVOKABLE void select(int row);
    // Chooses the course and starts its switch; the download and installation run while the
    // learner answers the other pages.
    void chooseCourse(const Course &course);

    // The course-switch chain ends detached; tests wait on it.
    OneShot<> lastCourseSwitch() const { return _lastSwitch; }

signals:
    void changed();
    // The course changed: the texts and rows that name its language follow.
    void courseChanged();
    void completed();

private:
    void rebuild();
    static QCoro::Task<void> runSwitch(ProviderContainer *container, Course course, OneShot<> done);

    Course _course{QStringLiteral("en")};
    bool _courseChosen = false;
    double _textScale = 1.0;
    QSet<QString> _hidden{QStringLiteral("pl")};
    OneShot<> _lastSwitch;
    LanguagePillsModel *_tiles = new LanguagePillsModel(this);
};

// What the objective, daily-time and level pages share: rows that follow the interface language
// and the course of the learning-language page, and the answer that moves the wizard on.
class OnboardingQuestionPage : public tolva::ProviderModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
public:
    QAbstractItemModel *rows() const { return _rows; }
    const std::vector<OnboardingRowsModel::Row> &rowList() const { return _rows->rows(); }

signals:
    void changed();
    void completed();

protected:
    OnboardingQuestionPage(TargetLanguagePageModel *target, QObject *parent, ProviderContainer *container);
    // The rows as they are now.
    virtual std::vector<OnboardingRowsModel::Row> makeRows() const = 0;
    // Builds the rows now and again at each change of the interface language or the course;
    // called by the page once it is made.
    void followLanguages();
    void rebuild();
    // The course of the learning-language page (the general English course until one is chosen).
    Course course() const;
    TargetLanguagePageModel *targetPage() const { return _target; }

private:
    QPointer<TargetLanguagePageModel> _target;
    OnboardingRowsModel *_rows = new OnboardingRowsModel(this);
};

// The objective (page 2). A choice that calls for a specialised course offers it once per
// wizard; a yes chooses it on the learning-language page.
class MotivationPageModel : public OnboardingQuestionPage {
    Q_OBJECT
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QString objective READ objectiveKey NOTIFY changed)
public:
    MotivationPageModel(TargetLanguagePageModel *target, QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~MotivationPageModel() override;

    QString question() const;
    QString objectiveKey() const { return _objective.value_or(QString()); }
    const std::optional<QString> &objective() const { return _objective; }
    // Sets the answer without its follow-up (the galleries' sample answers).
    void setObjective(std::optional<QString> objective);

    Q_INVOKABLE void choose(int row);
    // The answer of the specialised-course dialog: true, false or null (dismissed).
    Q_INVOKABLE void answerCourseOffer(const QVariant &answer);

signals:
    void courseOfferRequested(const QString &title, const QString &message, const QString &yes, const QString &no);

private:
    std::vector<OnboardingRowsModel::Row> makeRows() const override;
    static QCoro::Task<void> runFollowUp(QPointer<MotivationPageModel> self, QString objective);

    std::optional<QString> _objective;
    QSet<QString> _offersShown;
    std::optional<OneShot<bool>> _offerAnswer;
};

// The reassurance cards (page 3).
class ReassurancePageModel : public tolva::ProviderModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)
public:
    explicit ReassurancePageModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    QAbstractItemModel *cards() const { return _cards; }

signals:
    void changed();

private:
    void rebuild();
    OnboardingRowsModel *_cards = new OnboardingRowsModel(this);
};

// The daily time (page 4): the minutes offered and "don't know yet" (the last row).
class DailyTimePageModel : public OnboardingQuestionPage {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(int minutes READ minutesOrNone NOTIFY changed)
    Q_PROPERTY(bool answered READ isAnswered NOTIFY changed)
public:
    DailyTimePageModel(TargetLanguagePageModel *target, QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString title() const;
    // -1 for none.
    int minutesOrNone() const { return _minutes.value_or(-1); }
    const std::optional<int> &minutes() const { return _minutes; }
    bool isAnswered() const { return _answered; }
    // Answers without moving on (the galleries' sample answers).
    void setMinutes(std::optional<int> minutes);

    Q_INVOKABLE void choose(int row);

private:
    std::vector<OnboardingRowsModel::Row> makeRows() const override;

    std::optional<int> _minutes;
    bool _answered = false;
};

// The level (page 5), stored as 0, 2, 4, 6 or 8.
class LevelPageModel : public OnboardingQuestionPage {
    Q_OBJECT
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(int level READ levelOrNone NOTIFY changed)
public:
    LevelPageModel(TargetLanguagePageModel *target, QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString question() const;
    // -1 for none.
    int levelOrNone() const { return _level.value_or(-1); }
    const std::optional<int> &level() const { return _level; }
    // Answers without moving on (the galleries' sample answers).
    void setLevel(std::optional<int> level);

    Q_INVOKABLE void choose(int row);

private:
    std::vector<OnboardingRowsModel::Row> makeRows() const override;

    std::optional<int> _level;
};

// The recap (page 6): the answers of the other pages, "—" for a missing one.
class RecapPageModel : public tolva::ProviderModel {
    Q_OBJECT
    Q_PROPERTY(QString level READ level NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QString engagement READ engagement NOTIFY changed)
    Q_PROPERTY(QString objective READ objective NOTIFY changed)
    Q_PROPERTY(QString coach READ coach NOTIFY changed)
public:
    RecapPageModel(TargetLanguagePageModel *target, MotivationPageModel *motivation, DailyTimePageModel *dailyTime,
                   LevelPageModel *levelPage, QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString level() const;
    QString language() const;
    QString engagement() const;
    QString objective() const;
    QString coach() const;

signals:
    void changed();

private:
    QPointer<TargetLanguagePageModel> _target;
    QPointer<MotivationPageModel> _motivation;
    QPointer<DailyTimePageModel> _dailyTime;
    QPointer<LevelPageModel> _level;
};

} // namespace tolva
