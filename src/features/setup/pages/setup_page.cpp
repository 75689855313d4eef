/*
 * Lays out the logo above the wizard and floats a back arrow over both. The arrow's visibility
 * depends on the cubit's state and on the busy flag the wizard reports, and each change of either
 * runs showBack(). Pressing the arrow only asks the cubit to go back; the wizard follows from the
 * state.
 */
#include "features/setup/pages/setup_page.h"

#include <QVBoxLayout>

#include "corvanta_branding/logos.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/scaffold.h"
#include "utils/localization.h"

namespace corvanta {

SetupPage::SetupPage(SetupCubit& cubit, SetupViewServices services, QWidget* parent)
    : QWidget(parent), cubit_(cubit), services_(std::move(services)) {
    setAccessibleName(QStringLiteral("setup-page"));
    // A transparent page frame, as the sign-in page's: the sign-in area's waves show through.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(0);
    auto* logo = new CorvantaLogo(content);
    logo->setFixedHeight(64);
    logo->setMinimumWidth(200);
    logo->setAccessibleName(QStringLiteral("Corvanta"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    // Takes the member, since the parameter was moved from above.
    wizard_ = new SetupWizzard(cubit_, services_, content);
    column->addWidget(wizard_, 1);
    CVScaffold::Parts parts;
    parts.body = content;
    parts.backgroundColor = QColor(Qt::transparent);
    CVScaffold::fill(this, parts);
    connect(wizard_, &SetupWizzard::signInBusyChanged, this, &SetupPage::setSignInBusy);

    // A direct child of the page outside any layout, hence the fixed size and position.
    back_ = new CVButton(CVButtonVariant::text, this);
    back_->setChildGlyph(icons::arrowBack);
    back_->setAccessibleName(corvanta::tr("first_setup.back"));
    back_->setFixedSize(40, 40);
    back_->move(8, 8);
    connect(back_, &CVButton::clicked, this, [this] { cubit_.backToPreviousStep(); });
    connect(&cubit_, &CubitBase::changed, this, [this] { showBack(); });
    showBack();
}

void SetupPage::setSignInBusy(bool busy) {
    signInBusy_ = busy;
    showBack();
}

void SetupPage::showBack() {
    const auto& s = cubit_.state();
    // Hidden while a save, a sign-out or an embedded sign-in runs, so none of them can be left
    // halfway with the arrow.
    back_->setVisible(!s.saving && !s.signingOut && !signInBusy_);
    back_->raise();
}

}  // namespace corvanta
