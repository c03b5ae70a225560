#pragma once

// The language sheets: the learning course (from the settings), the interface language (after
// a sign-in with an interface the course does not allow), and the course of an account (the
// courses it owns, or any learnable course when its list could not be read). Also the overlay
// shown while a switch runs.

#include "core/state/list_rows.h"
#include "core/state/provider_scope.h"
#include "features/languages/login_target_decision.h"
#include "l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

// One pill per course or interface language; updated row by row.
class LanguagePillsModel : public RowListModel {
    Q_OBJECT
public:
    enum Role { CodeRole = Qt::UserRole + 1, LabelRole, FlagRole, DetailRole, CurrentRole };
    struct Pill {
        QString code; // course code, or interface language code
        Course course;
        std::optional<QString> source;
        QString label;
        QString flag; // qrc address
        QString detail;
        bool current = false;
        bool operator==(const Pill &) const = default;
    };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_pills.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setPills(std::vector<Pill> pills) { replaceListRows(_pills, std::move(pills)); }
    const std::vector<Pill> &pills() const { return _pills; }

private:
    std::vector<Pill> _pills;
};

// The pill of an interface language offered for `course`: its title and flag, highlighted when it
// is the current one.
LanguagePillsModel::Pill uiLanguagePill(const AppLocalizations &texts, const QString &code, const Course &course,
                                        bool current);

class LanguageSheetModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The account variant cannot be left without a choice.
    Q_PROPERTY(bool closable READ closable NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *pills READ pills CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    enum Kind { LearningCourse, InterfaceLanguage, AccountCourse, AnyCourse };
    Q_ENUM(Kind)

    explicit LanguageSheetModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    Kind kind() const { return _kind; }
    void setKind(Kind kind);
    QString title() const;
    QString subtitle() const;
    bool closable() const { return _kind != AccountCourse; }
    QAbstractItemModel *pills() const { return _pills; }
    bool busy() const { return _busy; }
    QString errorText() const { return _errorText; }

    // The courses of the account variant (in the order the decision gave them).
    void setOwnedCourses(const QList<OwnedCourse> &courses);
    // The same from QML: parallel lists of course codes ("en-varco") and sources ("" for none).
    Q_INVOKABLE void useOwnedCourses(const QStringList &codes, const QStringList &sources);
    // Runs the pill's switch; `chosen` follows when it succeeded (the sheet then closes).
    Q_INVOKABLE void choose(int row);

    const std::vector<LanguagePillsModel::Pill> &pillList() const { return _pills->pills(); }

signals:
    void changed();
    void chosen(const QString &code);

private:
    void rebuild();
    static QCoro::Task<void> runChoice(QPointer<LanguageSheetModel> self, LanguagePillsModel::Pill pill);
    std::shared_ptr<const AppLocalizations> texts() const;

    Kind _kind = LearningCourse;
    LanguagePillsModel *_pills = new LanguagePillsModel(this);
    QList<OwnedCourse> _owned;
    QSet<QString> _hidden{QStringLiteral("pl")};
    bool _busy = false;
    QString _errorText;
};

// A course from its code ("en", "en-varco", "cn").
Course courseFromCode(const QString &code);

// Stores a source language (cn and jp read as zh and ja) that the course allows as the
// interface remembered for its language, then switches to the course.
QCoro::Task<void> applyAccountLanguage(ProviderContainer *container, Course course, std::optional<QString> source);

// "37%" for 0.37, "100%" for 0.996; empty without a fraction.
QString switchPercentText(std::optional<double> fraction);

class LanguageSwitchOverlayModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // -1 while the progress is unknown (applying, or a download without a known size).
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
public:
    explicit LanguageSwitchOverlayModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    bool loading() const { return _loading; }
    double fraction() const { return _fraction.value_or(-1); }
    QString percentText() const { return switchPercentText(_fraction); }
    // Galleries show the overlay without a switch.
    Q_INVOKABLE void showPreview(bool loading, double fraction);

signals:
    void changed();

private:
    bool _loading = false;
    std::optional<double> _fraction;
};

} // namespace tolva
