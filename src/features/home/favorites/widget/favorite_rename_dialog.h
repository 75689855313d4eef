#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>

#include "features/home/favorites/models/favorite_model.h"

class QLineEdit;

namespace corvanta {

class CorvantaDialog;

// The body of the rename dialog: one name field that starts with the favourite's shown name and
// hints its own name. The text is taken as typed, blanks included; only an empty one cannot be
// saved.
class FavoriteRenameDialog : public QWidget {
    Q_OBJECT
public:
    explicit FavoriteRenameDialog(const FavoriteModel& favorite, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    const QString& newName() const { return newName_; }

    // The dialog frame around it, "common.close" and "common.save"; closes with `confirmed`
    // and the name in `newName()` on save.
    static CorvantaDialog* create(const FavoriteModel& favorite, QWidget* parent);
    // Shows it window-modal; the new name, none when closed without saving.
    static QCoro::Task<std::optional<QString>> ask(FavoriteModel favorite, QWidget* parent);

Q_SIGNALS:
    void newNameChanged(const QString& name);
    // Enter with a name.
    void submitted();

private:
    QLineEdit* field_;
    QString newName_;
};

}  // namespace corvanta
