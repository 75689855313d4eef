#pragma once

#include <QWidget>
#include <optional>

#include "models/file_user.h"

class QImage;
class QLabel;
class QPainter;

namespace corvanta {

class AvatarPhotoCache;
class SharePointAvatar;
struct CVThemeData;

// Draws a user's circle: the photo clipped to it when there is one, else the initials on the
// primary colour. List delegates call it with the cache's photo, so rows need no widgets.
void paintAvatarCircle(QPainter& painter, const QRectF& box, const QString& initials,
                       const QImage* photo, const CVThemeData& theme);

// The initials and tooltip of a user as the avatars show them: "NA" and "Deleted user" for no
// user or a user without display name and e-mail address.
struct AvatarText {
    QString initials;
    QString tooltip;
    QString nameText;  // written beside the avatar: the e-mail address, else the display name
    bool operator==(const AvatarText&) const = default;
};
AvatarText avatarTextOf(const std::optional<FileUser>& user);

// A user's avatar with the photo from the cache (asked once per user id) and, when `showName`,
// the name beside it.
QWidget* makeUserAvatar(const std::optional<FileUser>& user, bool showName, double radius,
                        const QString& libraryId, AvatarPhotoCache* photos,
                        QWidget* parent = nullptr);

// A user known by principal name and display name, as the backend reports them.
class SharePointAvatarUpn : public QWidget {
public:
    struct Input {
        bool showName = false;
        double radius = 15;
        std::optional<QString> libraryId{};
        std::optional<QString> connectionId{};
        QString principalName{};
        QString name{};
    };
    SharePointAvatarUpn(Input input, AvatarPhotoCache* photos, QWidget* parent = nullptr);
    QString initials() const { return initials_; }
    bool hasPhoto() const { return !photo_.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Input input_;
    QString initials_;
    QImage photo_;
};

// The card-like list entry: an icon box, a bold title, up to two lines of description, an
// optional trailing control and footer; a press runs `pressed`.
class CorvantaListTile : public QWidget {
    Q_OBJECT
public:
    struct Input {
        double iconBoxSize = 40;
        double spacing = 8;
        QString title{};
        std::optional<QString> description{};
        QWidget* trailing = nullptr;
        std::optional<QColor> color{};
        QWidget* footer = nullptr;
        // Shown instead of the title's text (an editable name, an elided one); the tile takes it.
        QWidget* titleWidget = nullptr;
        // Off: a press does nothing and the tile takes no focus.
        bool pressable = true;
    };
    explicit CorvantaListTile(Input input, QWidget* parent = nullptr);
    QLabel* descriptionLabel() const { return description_; }

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<QColor> color_;
    QLabel* description_ = nullptr;
    bool pressable_ = true;
};

}  // namespace corvanta
