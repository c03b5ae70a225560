/*
 * Bridges sign-in flows to a QML sheet host. A flow calls the presenter's ask, which assigns an
 * id, stores a one-shot and emits requested. The host model relays that signal to QML, and QML's
 * answer with the same id completes the one-shot and resumes the flow. signInHostFor wraps the
 * presenter in the callbacks a SignInHost expects, converting each answer variant into the type
 * the flow needs. The presenter counts mounted host models; with none, ask completes at once with
 * a null variant, which the callers here treat as dismissed.
 */
#include "features/account_screens/sign_in_sheets.h"

#include "features/languages/language_sheet_model.h"

#include <QPointer>

namespace tolva {

SignInSheetPresenter::~SignInSheetPresenter()
{
    // Completes each still-open sheet with a null variant, so flows awaiting them resume with a
    // dismissal.
    for (auto &[id, open] : _open)
        open.set(QVariant());
}

QCoro::Task<QVariant> SignInSheetPresenter::ask(Kind kind, QStringList codes, QStringList sources, QStringList texts)
{
    if (!hasHost())
        co_return QVariant();
    // Ids start at 1 and only increase, so an answer for an id already answered finds no entry and
    // is ignored.
    const int id = _nextId++;
    OneShot<QVariant> shot;
    // answer and the destructor set the copy stored here, while this coroutine resumes through its
    // own copy, shot.
    _open.emplace(id, shot);
    // Emitted after the entry is stored, so an answer given synchronously from a connected slot
    // still finds it.
    emit requested(id, int(kind), codes, sources, texts);
    co_await shot.ready();
    co_return shot.value();
}

void SignInSheetPresenter::answer(int id, const QVariant &value)
{
    const auto it = _open.find(id);
    if (it == _open.end())
        return;
    // Erased before it is set, so a second answer for the same id, even one given while the asker
    // resumes, is ignored.
    OneShot<QVariant> shot = it->second;
    _open.erase(it);
    shot.set(value);
}

const Provider<std::shared_ptr<SignInSheetPresenter>> signInSheetPresenterProvider(
    QStringLiteral("signInSheetPresenterProvider"), [](Ref &) { return std::make_shared<SignInSheetPresenter>(); });

namespace {

using SignInPresenterRef = std::weak_ptr<SignInSheetPresenter>;

// Free coroutines rather than capturing lambdas: their parameters live in their own frames.
QCoro::Task<QVariant> askSignInPresenter(SignInPresenterRef presenter, SignInSheetPresenter::Kind kind,
                                         QStringList codes, QStringList sources, QStringList texts)
{
    // The presenter lives as long as the container; a sheet asked after it went is dismissed.
    const auto p = presenter.lock();
    // A presenter already destroyed answers like a dismissed sheet.
    if (!p)
        co_return QVariant();
    co_return co_await p->ask(kind, std::move(codes), std::move(sources), std::move(texts));
}

QCoro::Task<void> askSignInAccountCourse(SignInPresenterRef presenter, QList<OwnedCourse> courses)
{
    QStringList codes;
    QStringList sources;
    for (const OwnedCourse &owned : courses) {
        codes << owned.course.code();
        // A course without a source is sent as an empty string, so codes and sources stay
        // index-aligned for the host.
        sources << owned.source.value_or(QString());
    }
    co_await askSignInPresenter(presenter, SignInSheetPresenter::AccountCourse, codes, sources, {});
}

QCoro::Task<std::optional<Course>> askSignInAnyCourse(SignInPresenterRef presenter)
{
    // The sheet leaves out the hidden languages itself (it watches the same flag).
    const QVariant chosen = co_await askSignInPresenter(presenter, SignInSheetPresenter::AnyCourse, {}, {}, {});
    // Any answer that is not a non-empty string, including the null of a dismissal, means no
    // course was chosen.
    if (chosen.typeId() != QMetaType::QString || chosen.toString().isEmpty())
        co_return std::nullopt;
    co_return courseFromCode(chosen.toString());
}

QCoro::Task<void> askSignInInterface(SignInPresenterRef presenter)
{
    co_await askSignInPresenter(presenter, SignInSheetPresenter::InterfaceLanguage, {}, {}, {});
}

QCoro::Task<std::optional<bool>> askSignInNotice(SignInPresenterRef presenter, QStringList texts)
{
    const QVariant answer = co_await askSignInPresenter(presenter, SignInSheetPresenter::Notice, {}, {}, std::move(texts));
    // Only a boolean answer counts as the learner's choice; anything else, such as a dismissal,
    // gives no value.
    if (answer.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer.toBool();
}

} // namespace

SignInHost signInHostFor(ProviderContainer *container, std::function<bool()> mounted)
{
    // The callbacks capture only this weak reference, so they do not keep the presenter alive
    // after the container drops it.
    const SignInPresenterRef presenter = container->read(signInSheetPresenterProvider);
    SignInHost host;
    host.mounted = mounted;
    host.showAccountLanguageSheet = [presenter](QList<OwnedCourse> courses) {
        return askSignInAccountCourse(presenter, std::move(courses));
    };
    // The hidden set is not passed on to the host.
    host.showAnyCourseSheet = [presenter](QSet<QString>) { return askSignInAnyCourse(presenter); };
    host.showIncompatibleInterfaceSheet = [presenter] { return askSignInInterface(presenter); };
    // Notices use the same mounted check as the sheets.
    host.notices.mounted = mounted;
    host.notices.dialog = [presenter](QString title, QString body, QString confirm, QString cancel) {
        return askSignInNotice(presenter, {title, body, confirm, cancel});
    };
    return host;
}

SignInSheetHostModel::SignInSheetHostModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    if (!hasContainer())
        return;
    // Holding a shared pointer keeps the presenter alive at least as long as this model.
    _presenter = read(signInSheetPresenterProvider);
    if (!_presenter)
        return;
    // Makes hasHost true while this model exists; the destructor undoes it only when a presenter
    // was obtained here.
    _presenter->addHost();
    connect(_presenter.get(), &SignInSheetPresenter::requested, this, &SignInSheetHostModel::requested);
}

SignInSheetHostModel::~SignInSheetHostModel()
{
    if (_presenter)
        _presenter->removeHost();
}

void SignInSheetHostModel::answer(int id, const QVariant &value)
{
    if (_presenter)
        _presenter->answer(id, value);
}

} // namespace tolva
