#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "features/setup/widgets/setup_wizzard.h"

namespace corvanta {

class CorvantaHydratedStorage;

// What the card of a tab without library needs beyond the wizard's services.
struct TabSetupServices {
    SetupServices setup;
    SetupViewServices view;
    // The connection's library chooser; reports the library and whether it was connected already.
    std::function<QWidget*(QWidget* parent, const FileManagerTab& tab,
                           std::function<void(DocumentLibraryInfo, bool alreadyConnected)> chosen)>
        libraryPicker;
    // The library's connection is an AI connection (nothing happens) or a local one (no setup).
    std::function<bool(const DocumentLibraryInfo&)> isAiConnection;
    std::function<bool(const DocumentLibraryInfo&)> isLocalConnection;
    // The tab still exists (a closed tab's setup row is deleted).
    std::function<bool(const FileManagerTab&)> tabExists;
};

// The card of a tab without library: the library chooser, and for a new library of a cloud
// connection the template step, after which the tab gets its library.
class TabSetupCard : public QWidget {
    Q_OBJECT

public:
    TabSetupCard(CorvantaHydratedStorage& store, FileManagerTab tab, TabSetupServices services,
                 QWidget* parent = nullptr);
    ~TabSetupCard() override;
    SetupCubit& cubit() const { return *cubit_; }
    // What the chooser reports.
    void libraryChosen(const DocumentLibraryInfo& library, bool alreadyConnected);

private:
    void rebuild();
    FileManagerTab tab_;
    TabSetupServices services_;
    std::unique_ptr<SetupCubit> cubit_;
    QWidget* content_ = nullptr;
    int shownStep_ = -1;
};

}  // namespace corvanta
