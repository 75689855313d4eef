/*
 * Draws users as round avatars with a photo or initials, and the card-like list tile. An avatar
 * starts with whatever photo the cache already holds and takes a later one through a signal or
 * callback, so building one never waits for a photo. Users with a FileUser record go through
 * makeUserAvatar, which combines an avatar widget with an optional name; users known by principal
 * name get a widget that paints circle and name itself with paintAvatarCircle. The tile reports
 * mouse, keyboard and accessibility presses through one signal.
 */
#include "features/file_manager/widget/avatars/avatars.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/accessible_press.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/decisions.h"
#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/utils/avatar_photo_cache.h"

namespace corvanta {

namespace {

// Shared by the row layout and by SharePointAvatarUpn, whose size hint and painting must use the
// same gap or the name would not fit its box.
constexpr int kNameGap = 8;

// One line of a name, faded out at the end instead of cut.
class FadingName : public QWidget {
public:
    FadingName(QString text, QFont font, QWidget* parent)
        : QWidget(parent), text_(std::move(text)) {
        setFont(font);
        setAccessibleName(text_);
        // The layout may squeeze the name far below the width of its text, which is when the fade
        // applies; this is the floor.
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text_), m.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(cvThemeOf(this).text);
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text_);
        // The size hint is the full width of the text, so a name that fits is left unfaded.
        if (sizeHint().width() <= width()) return;
        // At most 24 pixels: a widget 100 wide fades from 76 to 100, one only 10 wide fades over
        // its whole width.
        const int fade = std::min(24, width());
        QLinearGradient g(width() - fade, 0, width(), 0);
        g.setColorAt(0, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 255));
        // This mode removes what is already painted according to the gradient's alpha: 0 keeps it,
        // 255 erases it. The black in the gradient's colours is therefore never seen.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillRect(QRect(width() - fade, 0, fade, height()), g);
    }

private:
    QString text_;
};

// Moves the avatar into a new row, which then owns it. Callers get the row, so the accessible name
// is set there too, and the name takes all the width the avatar leaves.
QWidget* withName(QWidget* avatar, const QString& name, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kNameGap);
    avatar->setParent(row);
    layout->addWidget(avatar);
    layout->addWidget(new FadingName(name, cvFont(CVTextStyle::smallBody), row), 1);
    row->setAccessibleName(name);
    return row;
}

}  // namespace

void paintAvatarCircle(QPainter& p, const QRectF& box, const QString& initials, const QImage* photo,
                       const CVThemeData& theme) {
    // Callers may go on using the painter, so the clip, hints, font and pen set below must not
    // leak out.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(box);
    // Painted for photos as well, so the primary colour shows through a photo's transparent parts.
    p.fillPath(circle, theme.primaryColor());
    if (photo && !photo->isNull()) {
        p.setClipPath(circle);
        // Covers the circle: the shorter side fills it, the longer is cut.
        const QSizeF scaled =
            QSizeF(photo->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the scaled photo, so both sides lose the same amount. A 32x16 photo in a 30x30
        // box becomes 60x30 and loses 15 on the left and on the right.
        const QRectF target(box.center().x() - scaled.width() / 2,
                            box.center().y() - scaled.height() / 2, scaled.width(),
                            scaled.height());
        p.drawImage(target, *photo);
    } else {
        QFont f = cvFont(CVTextStyle::mediumBody);
        // Scales the initials with the circle: a box 30 wide gives 30 / 2 / 1.3 = 11.5, cut to 11.
        // The lower bound is there because a font's pixel size must be above zero.
        f.setPixelSize(std::max(1, int(box.width() / 2 / 1.3)));
        p.setFont(f);
        p.setPen(theme.colorScheme.onPrimary);
        p.drawText(box, Qt::AlignCenter, initials);
    }
    p.restore();
}

AvatarText avatarTextOf(const std::optional<FileUser>& user) {
    AvatarText t;
    if (user)
        t.nameText = user->email && !user->email->isEmpty() ? *user->email : user->displayName;
    QString name;
    if (user)
        name = user->displayName.trimmed().isEmpty() ? user->email.value_or(QString())
                                                     : user->displayName;
    t.initials = initialsOf(name);
    // nameText keeps what was set above. Without a user it is empty, and makeUserAvatar then
    // writes the tooltip text instead.
    if (!user || name.isEmpty() || t.initials.isEmpty()) {
        t.initials = QStringLiteral("NA");
        t.tooltip = QStringLiteral("Deleted user");
        return t;
    }
    t.tooltip = !user->displayName.isEmpty() ? user->displayName : user->email.value_or(QString());
    return t;
}

QWidget* makeUserAvatar(const std::optional<FileUser>& user, bool showName, double radius,
                        const QString& libraryId, AvatarPhotoCache* photos, QWidget* parent) {
    auto* avatar =
        new SharePointAvatar(user ? user->displayName : QString(),
                             user ? user->email.value_or(QString()) : QString(), radius, parent);
    // Without a user id there is no key to look a photo up by, so the avatar stays on its
    // initials.
    if (user && photos && !user->id.isEmpty()) {
        const QString key = user->id;
        if (const QImage* photo = photos->photo(key, libraryId))
            avatar->setPhoto(QPixmap::fromImage(*photo));
        QPointer<SharePointAvatar> guard(avatar);
        // The signal fires for every key, so each avatar picks out its own and reads the image
        // back from the cache. With the avatar as context object, the connection ends when the
        // avatar is destroyed.
        QObject::connect(photos, &AvatarPhotoCache::photoReady, avatar,
                         [guard, photos, key](const QString& ready) {
                             if (!guard || ready != key) return;
                             if (const QImage* photo = photos->cached(key))
                                 guard->setPhoto(QPixmap::fromImage(*photo));
                         });
    }
    if (!showName) return avatar;
    const AvatarText text = avatarTextOf(user);
    return withName(avatar, text.nameText.isEmpty() ? text.tooltip : text.nameText, parent);
}

SharePointAvatarUpn::SharePointAvatarUpn(Input input, AvatarPhotoCache* photos, QWidget* parent)
    : QWidget(parent), input_(std::move(input)) {
    // Initials come from the name alone; the principal name stands in only for the accessible
    // name.
    initials_ = initialsOf(input_.name);
    setToolTip(input_.name);
    setAccessibleName(input_.name.isEmpty() ? input_.principalName : input_.name);
    setMinimumSize(sizeHint());
    // The callback can run before the constructor returns, when the photo is at hand, or later. It
    // needs only photo_, which exists by then; update() schedules the repaint.
    followUserPhoto(photos, this, input_.principalName, input_.libraryId.value_or(QString()),
                    input_.connectionId, [this](const QImage& photo) {
                        photo_ = photo;
                        update();
                    });
}

QSize SharePointAvatarUpn::sizeHint() const {
    // Rounded up so that a fractional radius is not cut off: 15.2 gives 30.4 and thus 31.
    const int side = int(std::ceil(input_.radius * 2));
    if (!input_.showName) return {side, side};
    const QFontMetrics m(cvFont(CVTextStyle::smallBody));
    return {side + kNameGap + m.horizontalAdvance(input_.name), std::max(side, m.height())};
}

void SharePointAvatarUpn::paintEvent(QPaintEvent*) {
    const CVThemeData& theme = cvThemeOf(this);
    QPainter p(this);
    const double side = input_.radius * 2;
    // Centred vertically, since the layout may make the widget taller than the circle.
    const QRectF circle(0, (height() - side) / 2, side, side);
    paintAvatarCircle(p, circle, initials_, photo_.isNull() ? nullptr : &photo_, theme);
    if (!input_.showName) return;
    p.setFont(cvFont(CVTextStyle::smallBody));
    p.setPen(theme.text);
    const QRect nameBox(int(side) + kNameGap, 0, width() - int(side) - kNameGap, height());
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, input_.name);
}

CorvantaListTile::CorvantaListTile(Input in, QWidget* parent)
    : QWidget(parent), color_(in.color), pressable_(in.pressable) {
    // A tile that is not pressable gets no focus, hand cursor or button role; the two event
    // handlers below check the same flag.
    if (pressable_) {
        makePressable(this, QAccessible::Button, [this] { Q_EMIT pressed(); });
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // Set even when a title widget replaces the text, so the tile still has a name for screen
    // readers.
    setAccessibleName(in.title);
    const int spacing = int(in.spacing);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(spacing, spacing, spacing, spacing);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    const int box = int(in.iconBoxSize);
    icon->setFixedSize(box, box);
    const CVThemeData& theme = cvThemeOf(this);
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(theme.primaryColor().name()));
    icon->setAlignment(Qt::AlignCenter);
    // The icon leaves the spacing free on both sides of its box: 40 - 2 * 8 = 24. The minimum of 8
    // keeps a small box with wide spacing from giving a zero or negative size.
    icon->setPixmap(cv::materialIcon(icons::fileCopy, std::max(8, box - 2 * spacing),
                                     theme.colorScheme.onPrimary, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    if (in.titleWidget) {
        // Reparenting hands ownership to the tile; the trailing and footer widgets are taken over
        // the same way.
        in.titleWidget->setParent(this);
        texts->addWidget(in.titleWidget);
    } else {
        auto* title = new QLabel(in.title, this);
        // Titles and descriptions can hold names typed by users, so "<b>" must appear as written
        // and not be read as markup.
        title->setTextFormat(Qt::PlainText);
        QFont bold = cvFont(CVTextStyle::mediumBody);
        bold.setWeight(QFont::Bold);
        title->setFont(bold);
        texts->addWidget(title);
    }
    if (in.description) {
        description_ = new QLabel(this);
        description_->setTextFormat(Qt::PlainText);
        description_->setWordWrap(true);
        description_->setFont(cvFont(CVTextStyle::smallBody));
        QPalette pal = description_->palette();
        pal.setColor(QPalette::WindowText, theme.hint);
        description_->setPalette(pal);
        // At most two lines.
        const QFontMetrics m(description_->font());
        // Word wrap alone would let the label grow with its text; the cap cuts off whatever goes
        // beyond the second line.
        description_->setMaximumHeight(m.lineSpacing() * 2);
        description_->setText(*in.description);
        texts->addWidget(description_);
    }
    // Takes up spare height so that the title stays at the top, level with the icon, when the
    // trailing widget is taller.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (in.trailing) {
        in.trailing->setParent(this);
        row->addSpacing(spacing);
        row->addWidget(in.trailing, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    if (in.footer) {
        in.footer->setParent(this);
        column->addWidget(in.footer);
    }
}

void CorvantaListTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 10, 10);
    // Looked up at each paint, so a tile without its own colour uses the theme's current surface.
    QColor fill = color_.value_or(cvThemeOf(this).colorScheme.surface);
    if (underMouse()) fill = fill.darker(104);
    p.fillPath(box, fill);
}

// Releasing outside the tile emits nothing, so a press can be abandoned by dragging off it.
void CorvantaListTile::mouseReleaseEvent(QMouseEvent* event) {
    if (pressable_ && rect().contains(event->position().toPoint())) Q_EMIT pressed();
}

void CorvantaListTile::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are separate keys in Qt, the second being on the keypad. Other keys, and
    // all keys on a tile that is not pressable, go to the base class, which passes them on to the
    // parent.
    if (pressable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space ||
                       event->key() == Qt::Key_Enter))
        Q_EMIT pressed();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace corvanta
