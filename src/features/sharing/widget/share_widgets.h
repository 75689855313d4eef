#pragma once

#include <QLayout>
#include <QList>
#include <QString>

#include "corvanta_branding/cv_theme.h"

class QLabel;
class QWidget;

namespace corvanta {

// A label of outside or translated text, shown as plain text in a kit type style.
QLabel* shareText(const QString& text, CVTextStyle style, QWidget* parent);
// A bold section title.
QLabel* sectionTitle(const QString& text, QWidget* parent);
// A framed row box of the sharing lists.
QWidget* framedRow(QWidget* parent);

// Lays its items out in lines, wrapping to the next line when one is full.
class ShareFlowLayout : public QLayout {
public:
    explicit ShareFlowLayout(int spacing, QWidget* parent = nullptr);
    ~ShareFlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int place(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace corvanta
