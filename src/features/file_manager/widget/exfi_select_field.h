#pragma once

#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;

namespace corvanta {

class CvAutocomplete;

// One EXIF tag a custom field can be filled from: its key ("Image Make", "EXIF FNumber") and its
// labels by language code ("de", "en").
struct ExifOption {
    QString key;
    QMap<QString, QString> labels;
};

// The fixed list of 44 EXIF tags offered for autofill, in their order.
const std::vector<ExifOption>& exifList();
// The options for a typed text: all for an empty text, else those whose key or label in
// `language` contains it, without regard to case.
std::vector<ExifOption> exifOptionsFor(const QString& text, const QString& language);

// The EXIF tag of a field: a text field that offers matching tags below it. Every edit reports
// the text as typed (any key may be entered); a chosen tag reports its key.
class ExfiSelectField : public QWidget {
    Q_OBJECT
public:
    ExfiSelectField(std::function<void(const QString&)> onChanged, const QString& value,
                    QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    CvAutocomplete* options() const { return options_; }

private:
    std::function<void(const QString&)> onChanged_;
    QLineEdit* edit_;
    CvAutocomplete* options_;
};

}  // namespace corvanta
