#pragma once

// The sheets of a sign-in (the account's courses, any course, the interface language) and its
// two-button notices, shown by the host that the application's root mounts
// (SignInSheetHost.qml over SignInSheetHostModel). A sign-in asks the presenter of its
// container; without a mounted host a sheet counts as dismissed at once.

#include "core/one_shot.h"
#include "core/state/provider_scope.h"
#include "features/account_screens/sign_in_flows.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>

namespace tolva {

class SignInSheetPresenter : public QObject {
    Q_OBJECT
public:
    enum Kind { AccountCourse, AnyCourse, InterfaceLanguage, Notice, PasswordReset };
    Q_ENUM(Kind)

    using QObject::QObject;
    ~SignInSheetPresenter() override;

    bool hasHost() const { return _hosts > 0; }
    void addHost() { ++_hosts; }
    void removeHost() { --_hosts; }

    // Completes with the host's answer: the chosen course code, true/false for a notice, or
    // null when dismissed (at once without a host). `texts` are a notice's title, body,
    // confirm and cancel labels, or the e-mail typed so far for the password reset dialog.
    QCoro::Task<QVariant> ask(Kind kind, QStringList codes = {}, QStringList sources = {}, QStringList texts = {});
    void answer(int id, const QVariant &value);

signals:
    void requested(int id, int kind, const QStringList &codes, const QStringList &sources, const QStringList &texts);

private:
    int _hosts = 0;
    int _nextId = 1;
    std::map<int, OneShot<QVariant>> _open;
};

extern const Provider<std::shared_ptr<SignInSheetPresenter>> signInSheetPresenterProvider;

// The sheets of `container`'s presenter, for a screen whose `mounted` says whether it is shown.
SignInHost signInHostFor(ProviderContainer *container, std::function<bool()> mounted);

// The QML side of the presenter, mounted once near the application's root.
class SignInSheetHostModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SignInSheetHostModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~SignInSheetHostModel() override;

    Q_INVOKABLE void answer(int id, const QVariant &value);

signals:
    void requested(int id, int kind, const QStringList &codes, const QStringList &sources, const QStringList &texts);

private:
    std::shared_ptr<SignInSheetPresenter> _presenter;
};

} // namespace tolva
