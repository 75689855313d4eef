/*
 * Builds what a conversation shows while it has no messages or is still loading. EmptyChat stacks
 * the branding, the hints, the prompt cards and a holder for the indexing banner, then lets two
 * fields of the cubit's state drive them: one swaps the hint for the cards, the other replaces the
 * banner. A clicked card sends its prompt straight to the cubit. The banner asks about its drive
 * in a coroutine and rearms a timer after each answer. Services, cubit and clock are used by
 * reference, so the services and the cubit must outlive these widgets.
 */
#include "features/smart_chat/widget/empty_chat.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/bind.h"
#include "features/smart_chat/cubit/smart_chat_cubit.h"
#include "features/smart_chat/utils/smart_chat_view_logic.h"
#include "features/smart_chat/widget/smart_chat_glyphs.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/logger.h"

namespace corvanta {

namespace {

struct ChatExamplePrompt {
    const char* label;
    const char* prompt;
};
// Shown as they are in every language.
const ChatExamplePrompt kExamplePrompts[] = {
    {"Dokumente Suche", "Wie viele Rechnungen wurden 2023 ausgestellt?"},
    {"Auswertung von Dokumenten", "Was kannst du mir über die Rechnung 1234 sagen?"},
    {"Kategorisierung von Dokumenten",
     "Wie viele Dokumente sind in der Kategorie 'Rechnungen' gespeichert?"},
    {"Suche über Tags", "Such mir Dateien mit dem Tag 'Ausgaben'"},
};

// Scales the alpha instead of setting it, so a colour that is already translucent stays in
// proportion: 0.4 becomes 0.2.
QColor chatHalfOf(QColor c) {
    c.setAlphaF(c.alphaF() * 0.5);
    return c;
}

}  // namespace

SmartChatBranding::SmartChatBranding(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("smartChatBranding"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    const QColor ink = chatHalfOf(cvThemeOf(this).onSurface());
    auto* title = new QLabel(corvanta::tr("smart_chat.title"), this);
    title->setTextFormat(Qt::PlainText);
    QFont font = cvFont(CVTextStyle::largeTitle);
    font.setWeight(QFont::Bold);
    title->setFont(font);
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, ink);
    title->setPalette(p);
    auto* sparkle = new QLabel(QString(QChar(chat_glyphs::sparkle)), this);
    QFont icons(QStringLiteral("Material Icons"));
    // pixelSize() is -1 for a font sized in points, hence the fallback of 22.
    icons.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 22);
    sparkle->setFont(icons);
    sparkle->setPalette(p);
    row->addWidget(title);
    row->addWidget(sparkle);
    row->addStretch();
}

ChatLoading::ChatLoading(Clock& clock, QWidget* parent)
    : QWidget(parent), branding_(new SmartChatBranding(this)), tick_(clock.createTimer()) {
    setObjectName(QStringLiteral("chatLoading"));
    setAccessibleName(corvanta::tr("smart_chat.title"));
    // The phase runs 0, 4, ... 196 and wraps to 0, so one sweep takes 50 ticks, about 3 seconds.
    tick_->start(std::chrono::milliseconds(60), true, [this] {
        phase_ = (phase_ + 4) % 200;
        update();
    });
}

// The branding is in no layout, so it is placed by hand: centred at its size hint, a quarter of
// the way down. The shimmer follows, as it reads this geometry when painting.
void ChatLoading::resizeEvent(QResizeEvent*) {
    const QSize hint = branding_->sizeHint();
    branding_->setGeometry((width() - hint.width()) / 2, height() / 4, hint.width(), hint.height());
}

void ChatLoading::paintEvent(QPaintEvent*) {
    // The shimmer: a light band moving across the branding.
    QPainter painter(this);
    const QRect band = branding_->geometry();
    // The gradient is half the branding's width and ends at phase percent of it. At phase 0 it
    // lies wholly to the left, at 100 it covers the right half, and from 150 on it is past the
    // right edge, which leaves a short pause before the next sweep.
    QLinearGradient g(band.left() + band.width() * (phase_ - 50) / 100.0, 0,
                      band.left() + band.width() * phase_ / 100.0, 0);
    const CVThemeData& theme = cvThemeOf(this);
    g.setColorAt(0, Qt::transparent);
    g.setColorAt(0.5, chatHalfOf(theme.highlight));
    g.setColorAt(1, Qt::transparent);
    painter.fillRect(band, g);
}

ChatIndexingIndicator::ChatIndexingIndicator(const SmartChatScreenServices& services,
                                             QString driveId, QMargins margin, QWidget* parent)
    : QWidget(parent),
      services_(services),
      driveId_(std::move(driveId)),
      next_(services.clock.createTimer()) {
    setObjectName(QStringLiteral("chatIndexingIndicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(margin);
    row->addStretch();
    label_ = new QLabel(corvanta::tr("search.indexing"), this);
    label_->setTextFormat(Qt::PlainText);
    QFont small = font();
    small.setPointSize(10);
    label_->setFont(small);
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, cvThemeOf(this).hint);
    label_->setPalette(p);
    auto* info = new QLabel(QString(QChar(chat_glyphs::info)), this);
    QFont icons(QStringLiteral("Material Icons"));
    icons.setPixelSize(12);
    info->setFont(icons);
    info->setPalette(p);
    row->addWidget(label_);
    row->addWidget(info);
    row->addStretch();
    setAccessibleName(label_->text());
    // Has to come before check(): a QCoro task runs at once up to its first suspension, so hiding
    // afterwards could undo an answer that was there immediately.
    setVisible(false);
    check();
}

// Defined here because the header only forward-declares Timer, and destroying the unique_ptr needs
// the complete type.
ChatIndexingIndicator::~ChatIndexingIndicator() = default;

// One round of the polling. With no indexingLibraries callback, or after an exception, the result
// stays false: the banner hides, but the next round is still scheduled.
QCoro::Task<void> ChatIndexingIndicator::check() {
    QPointer<ChatIndexingIndicator> self(this);
    bool indexing = false;
    try {
        if (services_.indexingLibraries) {
            QStringList ids{driveId_};
            const QStringList answer = co_await services_.indexingLibraries(ids);
            // Any entry in the answer counts as indexing; the ids are not compared, since only
            // this drive was asked about.
            indexing = !answer.isEmpty();
        }
    } catch (const std::exception& e) {
        logger().e(QStringLiteral("Error while checking indexing status: ") +
                   QString::fromUtf8(e.what()));
    }
    // The widget may be deleted during the wait, for example when another drive is selected. Until
    // this test, only locals may be touched after the co_await.
    if (!self) co_return;
    indexing_ = indexing;
    setVisible(indexing);
    // Armed only once an answer is in, so rounds never overlap and a slow answer delays the next
    // one.
    next_->start(std::chrono::seconds(20), false, [self] {
        if (self) self->check();
    });
}

ExampleMessagesItem::ExampleMessagesItem(QString prompt, QString label, int width, int position,
                                         Clock& clock, QWidget* parent)
    : CVButton(CVButtonVariant::outlined, parent, &clock),
      prompt_(std::move(prompt)),
      label_(std::move(label)) {
    setObjectName(QStringLiteral("examplePrompt%1").arg(position));
    setAccessibleName(label_ + QStringLiteral(": ") + prompt_);
    setToolTip(prompt_);
    // The height of 58 is repeated in ExampleMessages, whose row steps and minimum heights rely on
    // it; change them together. The width is provisional, as place() sets it again.
    setFixedSize(width, 58);
    connect(this, &CVButton::hoverChanged, this, [this](bool hovered) {
        setVariant(hovered ? CVButtonVariant::soft : CVButtonVariant::outlined);
        setTrailingGlyph(hovered ? std::optional<char16_t>(chat_glyphs::send) : std::nullopt);
    });
}

// The base class paints first, so the two text lines land on top of the button's background.
void ExampleMessagesItem::paintEvent(QPaintEvent* event) {
    CVButton::paintEvent(event);
    QPainter painter(this);
    const CVThemeData& theme = cvThemeOf(this);
    // A card 300 wide leaves 252 by 42 for text, split into two lines of 21. The wider right inset
    // keeps the text away from the trailing side, where the send glyph is set on hover.
    const QRect inner = rect().adjusted(14, 8, -34, -8);
    QFont labelFont = font();
    painter.setFont(labelFont);
    painter.setPen(hovered() ? look().foreground : theme.onSurface());
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), inner.height() / 2),
                     Qt::AlignLeft | Qt::AlignVCenter, label_);
    QFont small = labelFont;
    chatScaleFont(small, 0.85);
    painter.setFont(small);
    painter.setPen(theme.hint);
    // Measured with the same small font it is drawn in, otherwise the cut would be misplaced. The
    // tooltip still holds the whole prompt.
    const QString line = QFontMetrics(small).elidedText(prompt_, Qt::ElideRight, inner.width());
    painter.drawText(QRect(inner.left(), inner.center().y(), inner.width(), inner.height() / 2),
                     Qt::AlignLeft | Qt::AlignVCenter, line);
}

ExampleMessages::ExampleMessages(SmartChatCubit& cubit, Clock& clock, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("exampleMessages"));
    int position = 0;
    for (const ChatExamplePrompt& e : kExamplePrompts) {
        auto* item = new ExampleMessagesItem(
            QString::fromUtf8(e.prompt), QString::fromUtf8(e.label), 300, position++, clock, this);
        const QString prompt = item->prompt();
        // Using this widget as the context drops the connection when it is destroyed; the prompt
        // is captured by value.
        connect(item, &QAbstractButton::clicked, this,
                [&cubit, prompt] { cubit.sendMessage(prompt); });
        items_ << item;
    }
    setMinimumHeight(2 * 58 + 16);
}

void ExampleMessages::resizeEvent(QResizeEvent*) {
    place();
}

// Lays the cards out row by row. In two columns an even index only moves x, and an odd one starts
// the next row 74 lower.
void ExampleMessages::place() {
    const int cardWidth = std::max(120, exampleCardWidth(width()));
    const bool two = width() >= 650;
    int x = 8;
    int y = 0;
    for (int i = 0; i < items_.size(); ++i) {
        items_[i]->setFixedWidth(cardWidth);
        items_[i]->move(x, y);
        if (two && i % 2 == 0) {
            x += cardWidth + 16;
        } else {
            x = 8;
            y += 58 + 16;
        }
    }
    // For four cards y ends at 148 in two columns and 296 in one, including a trailing gap. With
    // an odd count in two columns the last row has not advanced y yet, so its 58 is added: three
    // cards give 74 + 58 = 132.
    setMinimumHeight(y + (two && items_.size() % 2 ? 58 : 0));
}

EmptyChat::EmptyChat(const SmartChatScreenServices& services, bool mobile, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("emptyChat"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; the scroll area or the column layout takes ownership of it below.
    auto* main = new QWidget;
    auto* inner = new QVBoxLayout(main);
    inner->addStretch(1);
    inner->addWidget(new SmartChatBranding(main));
    inner->addSpacing(24);
    hint_ = new QLabel(corvanta::tr("alerts.smart_chat_no_drives"), main);
    hint_->setObjectName(QStringLiteral("noDrivesHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    QPalette p = hint_->palette();
    p.setColor(QPalette::WindowText, cvThemeOf(this).hint);
    hint_->setPalette(p);
    inner->addWidget(hint_);
    if (!services.serviceConfigured) {
        auto* missing = new QLabel(corvanta::tr("smart_chat.no_service"), main);
        missing->setObjectName(QStringLiteral("noServiceHint"));
        missing->setTextFormat(Qt::PlainText);
        missing->setAlignment(Qt::AlignCenter);
        missing->setWordWrap(true);
        missing->setPalette(p);
        inner->addWidget(missing);
    }
    examples_ = new ExampleMessages(services.cubit, services.clock, main);
    inner->addWidget(examples_);
    // Against the stretch of 1 on top, this puts a quarter of the spare height above the branding
    // and the rest below the cards.
    inner->addStretch(3);
    if (mobile) {
        auto* scroll = new QScrollArea(this);
        // Lets the content follow the viewport's width, which is what makes the cards choose
        // between one and two columns.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(main);
        column->addWidget(scroll, 1);
    } else {
        column->addWidget(main, 1);
    }
    // Sits outside the scroll area, so the banner stays at the bottom while the content scrolls.
    bannerHolder_ = new QWidget(this);
    bannerHolder_->setLayout(new QVBoxLayout);
    bannerHolder_->layout()->setContentsMargins(0, 0, 0, 8);
    column->addWidget(bannerHolder_);
    // Bound after the widgets exist, because the callbacks use them. Hint and cards are never both
    // switched on.
    cv::bindField(services.cubit, this, &SmartChatState::noDrives, [this](bool none) {
        hint_->setVisible(none);
        examples_->setVisible(!none);
    });
    cv::bindField(services.cubit, this, &SmartChatState::selectedDriveId,
                  [this](const std::optional<QString>& drive) {
                      // takeAt() hands over the layout item but does not delete its widget, so
                      // both are deleted here; it returns null once the holder is empty. Deleting
                      // the old banner also ends its polling, through the guard in check().
                      while (auto* item = bannerHolder_->layout()->takeAt(0)) {
                          delete item->widget();
                          delete item;
                      }
                      if (drive)
                          bannerHolder_->layout()->addWidget(
                              new ChatIndexingIndicator(services_, *drive, {}, bannerHolder_));
                  });
}

}  // namespace corvanta
