#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "corvanta_ui/template_controller.h"

namespace corvanta {

// One entry of the template field's panel: a heading (no value) or an insertable field
// (its id text, or "/" for a folder level).
struct TemplateTextfieldOption {
    QString label;
    std::optional<QString> value;
};

// A text field for naming and path templates: placeholders "[[!<id>]]" show as chips with the
// field's name, folder separators as arrow chips. While it has focus a panel above it lists
// the fields to insert at the caret.
class TemplateTextField : public QLineEdit {
    Q_OBJECT
public:
    struct Options {
        std::vector<TemplateTextfieldOption> options;
        std::function<QString(const QString& id)> fallbackLabel;
        QString initialText;
        bool readOnly = false;
        bool allowFolders = false;
        bool showRequiredHint = false;
        // Extra actions of the panel's bottom row, given the insert callback.
        std::function<QWidget*(QWidget* parent,
                               std::function<void(const TemplateTextfieldOption&)> insert)>
            extraActions;
    };
    explicit TemplateTextField(Options options, QWidget* parent = nullptr);
    ~TemplateTextField() override;

    TemplateEditingController& controller() { return controller_; }
    // The panel while it is shown.
    QWidget* panel() const { return panel_; }
    // Inserts an option's placeholder (or separator) at the caret; the panel stays open.
    void insertOption(const TemplateTextfieldOption& option);
    // The label a placeholder shows, and whether it matched no option.
    std::pair<QString, bool> labelFor(const QString& id) const;

Q_SIGNALS:
    // The text after each edit, and once more after editing ends.
    void templateChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void refresh();
    void edited(const QString& text);
    void caretMoved(int newPos);
    void showPanel();
    void removePanel();
    void placePanel();
    Options options_;
    TemplateEditingController controller_;
    QPointer<QWidget> panel_;
    bool applying_ = false;
};

}  // namespace corvanta
