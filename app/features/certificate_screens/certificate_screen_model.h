#pragma once

// The certificate screen ("/settings/certificate", "/certificate"): the connect card without an
// account, the name form until a name is stored, then the preview and e-mail buttons.

#include "core/one_shot.h"
#include "core/view_question.h"
#include "core/state/provider_scope.h"
#include "features/certificate_screens/certificate.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class CertificateScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "connect", "form" or "ready".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString savedName READ savedName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit CertificateScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    QString phase() const;
    QString savedName() const { return _savedName.value_or(QString()); }
    bool busy() const { return _busy; }

    Q_INVOKABLE void connectAccount();
    // The name form's button: asks to confirm the trimmed name, then stores it.
    Q_INVOKABLE void saveName(const QString &text);
    // The answer of confirmation `question` (0: the one asked last).
    Q_INVOKABLE void answerConfirm(bool confirmed, int question = 0);
    Q_INVOKABLE void preview();
    Q_INVOKABLE void email();

    // The running step, for tests.
    OneShot<> running() const { return _running; }

signals:
    void changed();
    void confirmRequested(const QString &title, const QString &text, const QString &yes, const QString &cancel, int question);
    void messageRequested(const QString &title, const QString &text, const QString &closeLabel);
    void snackRequested(const QString &text, int ms);

private:
    static QCoro::Task<void> confirmAndSave(QPointer<CertificateScreenModel> self, QString name);
    static QCoro::Task<void> runPreview(QPointer<CertificateScreenModel> self);
    static QCoro::Task<void> runEmail(QPointer<CertificateScreenModel> self);
    static QCoro::Task<CertificateParams> buildParams(QPointer<ProviderContainer> container);
    void start(QCoro::Task<void> task);

    bool _accountKnown = false;
    bool _hasAccount = false;
    bool _nameKnown = false;
    std::optional<QString> _savedName;
    bool _busy = false;
    ViewQuestion _confirm;
    OneShot<> _running;
};

} // namespace tolva
