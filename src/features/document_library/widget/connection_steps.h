#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/document_library/utils/host_checks.h"
#include "utils/auth/base_auth_config.h"

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace corvanta {

class CVButton;
class CircularProgress;
class Clock;

// What every setup step of the add-connection dialog is handed.
struct ConnectionStepInputs {
    // Starts the dialog's sign-in with the configuration the step built.
    std::function<void(BaseAuthConfig)> onConfig;
    // The host checks; needed by the host steps only.
    HostChecks* checks = nullptr;
    // The individual-storage configuration of a host, with password sign-in or not; none when it
    // could not be fetched.
    std::function<QCoro::Task<std::optional<BaseAuthConfig>>(QString host, bool password)>
        storageConfig;
    // The code of a quick-setup link: put into the field and checked at once.
    std::optional<QString> code;
    // Error toasts are timed on it; null: the system's.
    Clock* clock = nullptr;
};

// Gives a sign-in button led by a provider's image white text in a dark theme and black text in
// a light one, following the theme while the button lives.
void followSignInTextColour(CVButton* button);

// A step that asks for a host: the field (showing a check's progress at its end), a check button
// and, once a check found a host, the resolved host and the step's sign-in buttons.
class CvHostStep : public QWidget {
    Q_OBJECT
public:
    enum class Kind { individualStorage, confluence, dracoon };
    CvHostStep(Kind kind, ConnectionStepInputs inputs, QWidget* parent = nullptr);

    // The dialog's busy flag: sign-in buttons (and the DRACOON check) are disabled while set.
    void setBusy(bool busy);
    // Runs the check of the field's text; completes when it is done.
    QCoro::Task<void> check();

    QLineEdit* field() const { return field_; }
    CVButton* checkButton() const { return checkButton_; }
    QList<CVButton*> signInButtons() const { return signInButtons_; }
    QLabel* hostLabel() const { return hostLabel_; }
    // Shown at the field's end while a check runs.
    QWidget* progress() const;
    QString host() const { return host_; }
    bool checking() const { return checking_; }

Q_SIGNALS:
    void checkFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeProgress();
    CVButton* addSignInButton(const QString& label, QWidget* parent, bool imageLed);
    void startCheck();
    void setHost(const QString& host);
    void setChecking(bool on);
    void refreshEnabled();
    void signIn(bool password);
    QCoro::Task<void> signInWithStorageConfig(bool password);
    void showError(const QString& message);

    Kind kind_;
    ConnectionStepInputs inputs_;
    QLineEdit* field_;
    CircularProgress* progress_;
    CVButton* checkButton_;
    QLabel* hostLabel_;
    QStackedWidget* area_;
    QList<CVButton*> signInButtons_;
    QString host_;
    std::optional<BackEndClientAppRegistration> registration_;
    bool checking_ = false;
    bool busy_ = false;
    bool fetching_ = false;
};

class CvIndividualStorageStep : public CvHostStep {
public:
    explicit CvIndividualStorageStep(ConnectionStepInputs inputs, QWidget* parent = nullptr)
        : CvHostStep(Kind::individualStorage, std::move(inputs), parent) {}
};

class CvConfluenceStep : public CvHostStep {
public:
    explicit CvConfluenceStep(ConnectionStepInputs inputs, QWidget* parent = nullptr)
        : CvHostStep(Kind::confluence, std::move(inputs), parent) {}
};

class CvDracoonStep : public CvHostStep {
public:
    explicit CvDracoonStep(ConnectionStepInputs inputs, QWidget* parent = nullptr)
        : CvHostStep(Kind::dracoon, std::move(inputs), parent) {}
};

// Budibase signs in with host and API key on the password page: one button, no check.
class CvBudibaseStep : public QWidget {
public:
    explicit CvBudibaseStep(ConnectionStepInputs inputs, QWidget* parent = nullptr);
    void setBusy(bool busy);
    CVButton* signInButton() const { return button_; }

private:
    CVButton* button_;
};

}  // namespace corvanta
