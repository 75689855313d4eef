#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/document_library/utils/add_connection_flow.h"
#include "features/document_library/widget/connection_steps.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace corvanta {

class CVButton;
class Clock;
class CorvantaDialog;
class DocumentLibrariesCubit;
class ExpandedSection;
class ICloudConnectorPlatform;
class Timer;
class IDeviceIdSource;

// What the add-connection dialog is handed.
struct AddConnectionServices {
    DocumentLibrariesCubit& registry;
    AddConnectionFlow& flow;
    HostChecks* checks = nullptr;
    std::function<QCoro::Task<std::optional<BaseAuthConfig>>(QString host, bool password)>
        storageConfig{};
    // The iCloud flow: the platform's folder picker, the bookmark and this computer's name.
    std::function<QCoro::Task<std::optional<QString>>()> pickFolder{};
    ICloudConnectorPlatform* iCloud = nullptr;
    IDeviceIdSource* deviceId = nullptr;
    // First run: the sign-in completed; the caller moves on to the home or set-up page.
    std::function<void(bool setupCompleted)> onFirstRunSignedIn{};
    Clock* clock = nullptr;
};

// One connection kind in the dialog's list: the icon, the bold title and the description.
class ConnectionKindTile : public QAbstractButton {
public:
    ConnectionKindTile(const ConnectionEntry& entry, QWidget* parent = nullptr);
    const ConnectionEntry& entry() const { return entry_; }
    // Whether a press chooses the kind. A tile that does not react keeps its look (the chosen
    // kind stays shown above its step), unlike a disabled one.
    void setReacting(bool reacting);
    bool reacting() const { return reacting_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ConnectionEntry entry_;
    bool reacting_ = true;
};

// The list of connection kinds with a search, the chosen kind's setup step and its sign-in.
// Embedded on the first sign-in and set-up pages (first run), or the content of the dialog of
// `showAddConnectionDialog`.
class AddConnectionDialog : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool firstRun = false;
        std::optional<QString> code;
    };
    AddConnectionDialog(AddConnectionServices services, Options options, QWidget* parent = nullptr);
    ~AddConnectionDialog() override;

    bool busy() const;
    QLineEdit* searchField() const { return search_; }
    CVButton* backButton() const { return back_; }
    QLabel* title() const { return title_; }
    QLabel* privateHeader() const { return privateHeader_; }
    QLabel* businessHeader() const { return businessHeader_; }
    // Tiles in display order, shown or not.
    QList<ConnectionKindTile*> tiles() const { return tiles_; }
    QList<ConnectionKindTile*> visibleTiles() const;
    // The step of the chosen kind, null while none is chosen.
    QWidget* step() const { return step_; }
    CVButton* signInButton() const { return signInButton_; }
    std::optional<BaseAuthConfig> selectedConfig() const { return selected_; }

    // A tap on an entry (what a tile's click does).
    void choose(const ConnectionEntry& entry);
    void goBack();
    // The sign-in and registration sequence for a configuration.
    QCoro::Task<void> addNewConnection(BaseAuthConfig config);
    // Adds the iCloud Drive folder as a connection.
    QCoro::Task<void> addICloud(bool skipInfo = false);

Q_SIGNALS:
    // Dialog mode: close with this result.
    void finished(bool added);
    void busyChanged(bool busy);

private:
    void rebuild();
    void showStep();
    void setBusy(bool busy);
    void clearSelectionLater();

    AddConnectionServices services_;
    Options options_;
    QString searchText_;
    bool listVisible_ = true;
    std::optional<BaseAuthConfig> selected_;
    std::optional<QString> selectedKey_;
    CVButton* back_;
    QLabel* title_;
    QLineEdit* search_;
    ExpandedSection* searchSection_;
    QLabel* privateHeader_;
    QLabel* businessHeader_;
    QList<ConnectionKindTile*> tiles_;
    QList<ExpandedSection*> tileSections_;
    QVBoxLayout* stepHolder_;
    QWidget* step_ = nullptr;
    CVButton* signInButton_ = nullptr;
    std::unique_ptr<Timer> backTimer_;
};

// Shows the dialog over `context`'s window: true when a connection was added by signing in,
// false when closed by its button or after adding iCloud, none when dismissed. Nothing dismisses
// it while a sign-in runs.
QCoro::Task<std::optional<bool>> showAddConnectionDialog(QWidget* context,
                                                         AddConnectionServices services,
                                                         std::optional<QString> code = {});
// The frame `showAddConnectionDialog` shows, built but not shown (for tests).
CorvantaDialog* buildAddConnectionDialog(QWidget* context, AddConnectionServices services,
                                         std::optional<QString> code);

}  // namespace corvanta
