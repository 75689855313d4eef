/*
 * Shows one widget at a time for a tab without a library and swaps it when the cubit reaches
 * another step. A library from the picker either enters the cubit, which leads on to the template
 * step, or goes straight to the tab through setTabConfig.
 */
#include "features/setup/widgets/tab_setup_card.h"

#include <QVBoxLayout>

#include "utils/localization.h"

namespace corvanta {

TabSetupCard::TabSetupCard(CorvantaHydratedStorage& store, FileManagerTab tab,
                           TabSetupServices services, QWidget* parent)
    : QWidget(parent), tab_(std::move(tab)), services_(std::move(services)) {
    setAccessibleName(corvanta::tr("first_setup.step2Subtitle"));
    // Finishing in the card gives the tab its library; it never leaves the page.
    services_.view.goHome = nullptr;
    cubit_ = std::make_unique<SetupCubit>(store, services_.setup, tab_, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(cubit_.get(), &CubitBase::changed, this, [this] { rebuild(); });
    rebuild();
}

TabSetupCard::~TabSetupCard() {
    // Done before the cubit may be released below, after which cubit_ is empty.
    if (services_.tabExists && !services_.tabExists(tab_)) cubit_->closeTab();
    // A save under way finishes before its holder goes.
    if (cubit_->state().saving) {
        // Ownership leaves the card: the cubit has no parent and deletes itself at the first
        // change that finds saving ended.
        SetupCubit* running = cubit_.release();
        running->setParent(nullptr);
        QObject::connect(running, &CubitBase::changed, running, [running] {
            if (!running->state().saving) running->deleteLater();
        });
    }
}

void TabSetupCard::libraryChosen(const DocumentLibraryInfo& library, bool alreadyConnected) {
    if (services_.isAiConnection && services_.isAiConnection(library)) return;
    const bool local = services_.isLocalConnection && services_.isLocalConnection(library);
    // Only a new library of a non-local connection gets the template step.
    if (!alreadyConnected && !local) {
        cubit_->setDocumentLibrary(library);
        return;
    }
    if (services_.setup.setTabConfig) services_.setup.setTabConfig(tab_, library);
}

void TabSetupCard::rebuild() {
    // -2 marks a finished setup. shownStep_ starts at -1, so the first call builds content; later
    // changes within the same step return early and keep the widget with its input.
    const int step = cubit_->state().firstSetupCompleted ? -2 : cubit_->state().step();
    if (step == shownStep_) return;
    shownStep_ = step;
    if (content_) {
        // Off the card at once; deleted once the events that reach it are done.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = nullptr;
    if (step == 2) {
        content_ = new DocumenttypeTemplateConfigStep(*cubit_, services_.view, this);
    } else if (step != -2 && services_.libraryPicker) {
        content_ = services_.libraryPicker(
            this, tab_, [this](DocumentLibraryInfo library, bool alreadyConnected) {
                libraryChosen(library, alreadyConnected);
            });
    } else {
        content_ = new QWidget(this);
    }
    layout()->addWidget(content_);
}

}  // namespace corvanta
