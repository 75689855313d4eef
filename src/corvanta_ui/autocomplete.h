#pragma once

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

#include <qcoro/qcorotask.h>

class QLineEdit;

namespace corvanta {

// The highlighted row after a move: wraps both ways, 0 when there are no options.
int wrapHighlight(int index, int count);

// Suggestions for a text field: asks its source for every change of the text or caret, keeps
// the highlighted option, and shows a panel of options below the field while the field has
// focus, nothing is chosen and the user has not hidden it (Escape). Up and Down move the
// highlight, Enter chooses it, a click on a row chooses that row without taking the focus.
// Each answer belongs to the text it was asked for: an answer that lands after the answer to a
// newer text is dropped.
class CvAutocomplete : public QObject {
    Q_OBJECT
public:
    // The options for the text and caret, possibly later; a failure keeps the previous options.
    using Source = std::function<QCoro::Task<QVariantList>(QString text, int caret)>;
    using Label = std::function<QString(const QVariant& option)>;
    // What a choice does to the text; none: the text becomes the option's label.
    using Writer = std::function<void(const QVariant& option)>;

    CvAutocomplete(QLineEdit* field, Source source, Label label, QObject* parent = nullptr);
    ~CvAutocomplete() override;

    void setWriter(Writer writer) { writer_ = std::move(writer); }
    // The text a choice leaves in the field when the writer shows it only later: the choice
    // holds (and the panel stays closed) while the field keeps its text or shows this one.
    void setChoiceText(Label choiceText) { choiceText_ = std::move(choiceText); }
    void setMaxPanelHeight(int height) { maxPanelHeight_ = height; }
    void setRowHeight(int height) { rowHeight_ = height; }

    QVariantList options() const { return options_; }
    int highlighted() const { return highlight_; }
    bool hiddenByUser() const { return hiddenByUser_; }
    bool hasSelection() const { return selection_.isValid(); }
    bool panelShown() const;
    QListWidget* panel() const { return panel_; }
    // Asks the source again for the field's current text.
    void refresh();
    // Takes a copy: the writer may replace the options the choice came from.
    void select(QVariant option);

Q_SIGNALS:
    void optionSelected(const QVariant& option);
    void optionsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> ask(QString text, int caret);
    void textOrCaretChanged();
    QString choiceTextOf(const QVariant& option) const;
    void setHighlight(int index);
    bool shouldShow() const;
    void updatePanel();
    bool submit();

    QPointer<QLineEdit> field_;
    Source source_;
    Label label_;
    Writer writer_;
    Label choiceText_;
    QVariantList options_;
    QVariant selection_;
    bool hiddenByUser_ = false;
    QString lastText_;
    QString askedText_;
    int askedCaret_ = -1;
    int highlight_ = 0;
    quint64 generation_ = 0;
    int maxPanelHeight_ = 400;
    int rowHeight_ = 50;
    QPointer<QListWidget> panel_;
};

}  // namespace corvanta
